/*
 * Sends a one-click unsubscribe request to an https address and reports how the host answered.
 * ParseHttpsAddress checks the address and splits it into host, port and target.
 * PostOneClickUnsubscribe then runs a TExchange, which asks each address in turn and follows
 * redirects up to kMostRedirects. Each request opens its own TLS connection, writes one HTTP/1.1
 * request, reads the status line and head, and closes it. Every failure becomes an EExchangeFailed
 * carrying the line that is logged and returned, and one single-shot timer bounds the whole
 * exchange by cancelling the socket.
 */
#include "mail/one_click_unsubscribe.h"

#include "net/known_servers.h"
#include "net/powersock.h"
#include "net/socket_errors.h"
#include "platform/translations.h"
#include "pop3/hidden_characters.h"

#include <QTimer>
#include <QUrl>

#include <cctype>

namespace skywren {

namespace {

// Longer addresses are refused by ParseHttpsAddress before any parsing.
constexpr std::size_t kMostUriBytes = 4096;
// An answer's head: at most this many lines, each at most the transport's line.
constexpr int kMostHeadLines = 100;
// The body a one-click unsubscribe POST carries (RFC 8058); its byte count goes in Content-Length.
constexpr const char* kBody = "List-Unsubscribe=One-Click";

// A line of the exchange in the user's language, %1 to %9 filled in.
std::string Said(const char* text, std::initializer_list<std::string_view> values = {})
{
    return TrFilled("mail", text, values);
}

std::string Lower(std::string_view text)
{
    // ASCII letters only, so header field names compare the same in any locale.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Trimmed(std::string_view text)
{
    // All blanks give an empty string; " 301 \r" gives "301".
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Text from the host, for a log line: hidden characters shown, at most 200 bytes.
std::string Shown(std::string_view text)
{
    // The 200-byte cut is made on the host's text before hidden characters are marked; newlines
    // and tabs become spaces so the log line stays one line.
    std::string shown = VisibleMarks(text.substr(0, 200));
    for (char& c : shown)
        if (c == '\n' || c == '\t')
            c = ' ';
    return shown;
}

// What one answer tells: status code, reason phrase and Location field; the body is never read.
struct TAnswer {
    int Status = 0;
    std::string Reason;
    std::string Location;  // empty without one
};

// A failure of the exchange, with the line that says why.
struct EExchangeFailed {
    // Already in the user's language, ready to be logged and returned as the result's Answer.
    std::string Why;
};

// One exchange may span several requests; they share the socket, the total timer and the recorded
// certificate problem.
class TExchange {
public:
    TExchange(const TUnsubscribeOptions& options, const TUnsubscribeLog& log) : log_(log)
    {
        sock_.TimeOut = options.TimeOut;
        sock_.ReportLevel = 0;
        sock_.KnownServers = &noServers_;
        // Never asked and never accepted: a certificate passes by the trust store or not at all.
        sock_.OnUntrustedCertificate = [this](const TCertificateInfo& info) {
            certificateProblem_ = info.Problem;
            return false;
        };
        // The timer runs from construction across all redirects; on expiry the read in progress is
        // cancelled, and totalExpired_ makes Failure say the time for unsubscribing ran out.
        total_.setSingleShot(true);
        QObject::connect(&total_, &QTimer::timeout, &sock_, [this] {
            totalExpired_ = true;
            sock_.Cancel();
        });
        total_.start(options.TotalTimeOut);
    }

    TUnsubscribeResult Run(THttpsAddress address)
    {
        TUnsubscribeResult result;
        // Starts as POST; once a redirect other than 307 or 308 turns it into GET, it stays GET.
        bool post = true;
        for (int redirects = 0;; ++redirects) {
            TAnswer answer;
            try {
                answer = Ask(address, post);
            } catch (const EExchangeFailed& failure) {
                result.Answer = failure.Why;
                Log(result.Answer);
                return result;
            }
            result.Status = answer.Status;
            const std::string answered =
                answer.Reason.empty()
                    ? Said(QT_TRANSLATE_NOOP("mail", "%1 answered %2"), {address.Host, std::to_string(answer.Status)})
                    : Said(QT_TRANSLATE_NOOP("mail", "%1 answered %2 %3"),
                           {address.Host, std::to_string(answer.Status), Shown(answer.Reason)});
            // A redirect without a Location falls through as a final answer, and is Refused since
            // it is not 2xx.
            const bool redirect = answer.Status == 301 || answer.Status == 302 || answer.Status == 303 ||
                                  answer.Status == 307 || answer.Status == 308;
            if (!redirect || answer.Location.empty()) {
                // Only 200 to 299 count as accepted: 204 is Accepted, while 404 or a 302 without
                // Location is Refused.
                result.Outcome = answer.Status >= 200 && answer.Status < 300 ? TUnsubscribeOutcome::Accepted
                                                                             : TUnsubscribeOutcome::Refused;
                result.Answer = answered;
                Log(result.Answer);
                return result;
            }
            // RFC 9110 section 15.4: relative to the address asked.
            const QUrl next = QUrl(QString::fromStdString(address.Text()))
                                  .resolved(QUrl(QString::fromStdString(answer.Location), QUrl::TolerantMode));
            // The resolved address is checked again like a first one, so a redirect to http or
            // with a user name is not followed.
            const std::string nextText = next.toString(QUrl::FullyEncoded).toStdString();
            Log(Said(QT_TRANSLATE_NOOP("mail", "%1, to %2"), {answered, Shown(nextText)}));
            std::string why;
            const std::optional<THttpsAddress> nextAddress = ParseHttpsAddress(nextText, why);
            if (!nextAddress) {
                result.Answer =
                    Said(QT_TRANSLATE_NOOP("mail", "%1 sent the request on to %2, which was not followed (%3)"),
                         {address.Host, Shown(nextText), why});
                Log(result.Answer);
                return result;
            }
            // With kMostRedirects followed, the next redirect is reported instead; it is checked
            // only after its address parses.
            if (redirects == kMostRedirects) {
                result.Answer = Said(QT_TRANSLATE_NOOP("mail", "More than %1 redirects; the last was not followed"),
                                     {std::to_string(kMostRedirects)});
                Log(result.Answer);
                return result;
            }
            // 307 and 308 repeat the request as it was; the others ask for the new address.
            post = post && (answer.Status == 307 || answer.Status == 308);
            address = *nextAddress;
        }
    }

private:
    void Log(const std::string& line)
    {
        if (log_)
            log_(line);
    }

    // Each request runs on a fresh connection that is closed whatever happens; every error leaves
    // as EExchangeFailed, so Run has one type to catch.
    TAnswer Ask(const THttpsAddress& address, bool post)
    {
        Log(std::string(post ? "POST " : "GET ") + address.Text());
        try {
            TAnswer answer = Exchange(address, post);
            Close();
            return answer;
        } catch (const EExchangeFailed&) {
            Close();
            throw;
        } catch (const EAbortError& error) {
            Close();
            // An abort, such as the total timer's cancel, is reported as no answer in time.
            throw EExchangeFailed{Failure(address, ShownText(error), true)};
        } catch (const ESockError& error) {
            Close();
            // A rejection by the certificate hook names the problem it recorded; other rejections
            // get the general failure text.
            if (error.Kind() == TSockErrorKind::CertificateRejected && !certificateProblem_.empty())
                throw EExchangeFailed{CertificateFailure(address, certificateProblem_)};
            const bool timedOut = error.Kind() == TSockErrorKind::TimedOut || error.Kind() == TSockErrorKind::Canceled;
            throw EExchangeFailed{Failure(address, ShownText(error), timedOut)};
        } catch (const std::exception& error) {
            Close();
            throw EExchangeFailed{Failure(address, ShownText(error), false)};
        }
    }

    std::string Failure(const THttpsAddress& address, const std::string& what, bool ended)
    {
        // The total timer is checked first because its cancel also shows up as a timeout or abort;
        // only then a plain timeout, else the error's own text.
        if (totalExpired_)
            return Said(QT_TRANSLATE_NOOP("mail", "No answer from %1: the time for unsubscribing ran out"),
                        {address.Host});
        if (ended)
            return Said(QT_TRANSLATE_NOOP("mail", "No answer from %1 in time"), {address.Host});
        return Said(QT_TRANSLATE_NOOP("mail", "No answer from %1: %2"), {address.Host, Shown(Trimmed(what))});
    }

    static std::string CertificateFailure(const THttpsAddress& address, const std::string& problem)
    {
        return Said(QT_TRANSLATE_NOOP("mail", "The certificate of %1 could not be verified (%2); nothing was sent"),
                    {address.Host, Shown(problem)});
    }

    // Errors on disconnect are swallowed so they never replace the answer or failure already in
    // hand.
    void Close()
    {
        try {
            if (sock_.Connected())
                sock_.Disconnect();
        } catch (const std::exception&) {
            // The exchange is over either way; what it learnt stands.
        }
    }

    TAnswer Exchange(const THttpsAddress& address, bool post)
    {
        // Cleared for each request so a problem recorded for an earlier host never explains this
        // one.
        certificateProblem_.clear();
        sock_.Host = address.Host;
        sock_.Port = address.Port;
        sock_.Connect();
        sock_.StartTls();
        // A certificate passes only by the trust store: one that the user accepted for a mail
        // server on this host and port is no proof for a web server (the socket is handed no
        // memory of them; this holds should it ever be).
        const std::string problem = sock_.TlsPeerCertificate().Problem;
        // A certificate with a problem ends the exchange before any request is written.
        if (!problem.empty())
            throw EExchangeFailed{CertificateFailure(address, problem)};
        std::string hostField = address.HostText();
        // The port is named only when it is not 443, e.g. "example.org:8443"; an IPv6 host comes
        // bracketed from HostText.
        if (address.Port != 443)
            hostField.append(":").append(std::to_string(address.Port));
        std::string request = std::string(post ? "POST " : "GET ") + address.Target + " HTTP/1.1\r\n" +
                              "Host: " + hostField + "\r\n" + "User-Agent: Skywren\r\n" + "Accept: */*\r\n" +
                              "Connection: close\r\n";
        // Content-Length is the body's byte count, 26 for kBody.
        if (post)
            request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(std::string_view(kBody).size()) + "\r\n\r\n" + kBody;
        else
            request += "\r\n";
        sock_.Write(request);
        return ReadAnswer(address);
    }

    TAnswer ReadAnswer(const THttpsAddress& address)
    {
        TAnswer answer;
        const std::string statusLine = ReadLine(address);
        // "HTTP/1.1 200 OK" (RFC 9112 section 4).
        if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ' ||
            !std::isdigit(static_cast<unsigned char>(statusLine[9])) ||
            !std::isdigit(static_cast<unsigned char>(statusLine[10])) ||
            !std::isdigit(static_cast<unsigned char>(statusLine[11])) ||
            (statusLine.size() > 12 && statusLine[12] != ' '))
            throw EExchangeFailed{
                Said(QT_TRANSLATE_NOOP("mail", "%1 did not answer in HTTP: %2"), {address.Host, Shown(statusLine)})};
        // After the checks, positions 9 to 11 are three digits, so stoi cannot fail; "HTTP/1.1 301
        // Moved" gives 301 with reason "Moved".
        answer.Status = std::stoi(statusLine.substr(9, 3));
        // "HTTP/1.1 204" with nothing after the code leaves the reason empty.
        answer.Reason = statusLine.size() > 13 ? Trimmed(statusLine.substr(13)) : std::string();
        for (int lines = 0;; ++lines) {
            // Checked before each read, so a head of 100 field lines already fails: the empty line
            // ending it would be the 101st.
            if (lines == kMostHeadLines)
                throw EExchangeFailed{
                    Said(QT_TRANSLATE_NOOP("mail", "%1 sent an answer with more than %2 header lines"),
                         {address.Host, std::to_string(kMostHeadLines)})};
            const std::string line = ReadLine(address);
            if (line.empty())
                break;
            const std::size_t colon = line.find(':');
            // Field names compare without case and around blanks; a later Location replaces an
            // earlier one.
            if (colon != std::string::npos && Lower(Trimmed(line.substr(0, colon))) == "location")
                answer.Location = Trimmed(line.substr(colon + 1));
        }
        return answer;
    }

    // The next line of the answer without its end; a closed connection before it is a failure.
    std::string ReadLine(const THttpsAddress& address)
    {
        std::string line;
        try {
            line = sock_.ReadLn();
        } catch (const ELineTooLong&) {
            throw EExchangeFailed{
                Said(QT_TRANSLATE_NOOP("mail", "%1 sent a line longer than 65,536 bytes"), {address.Host})};
        }
        // An empty read means the connection closed; otherwise the last character, the line's end,
        // is removed along with a CR before it.
        if (line.empty())
            throw EExchangeFailed{Said(
                QT_TRANSLATE_NOOP("mail", "%1 closed the connection before its answer was complete"), {address.Host})};
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // Nothing the mail connections remember counts here, and nothing is remembered.
    TMemoryKnownServers noServers_;
    TPowersock sock_;
    // Bounds the whole exchange, redirects included, not each request.
    QTimer total_;
    bool totalExpired_ = false;
    // Set by the certificate hook and read when the socket reports the certificate rejected.
    std::string certificateProblem_;
    const TUnsubscribeLog& log_;
};

}  // namespace

std::string THttpsAddress::HostText() const
{
    // RFC 3986 section 3.2.2: an IPv6 address goes in brackets.
    return Host.find(':') == std::string::npos ? Host : "[" + Host + "]";
}

std::string THttpsAddress::Text() const
{
    std::string text = "https://";
    text.append(HostText());
    if (Port != 443)
        text.append(":").append(std::to_string(Port));
    return text.append(Target);
}

std::optional<THttpsAddress> ParseHttpsAddress(std::string_view uri, std::string& why)
{
    if (uri.size() > kMostUriBytes) {
        why = TrText("mail", "the address is longer than 4,096 bytes");
        return std::nullopt;
    }
    // Every byte at or below space, and from 0x7F up, is refused, so the address must be plain
    // percent-encoded ASCII.
    for (const char c : uri)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
            why = TrText("mail", "the address holds blanks, control characters or characters outside ASCII");
            return std::nullopt;
        }
    const QUrl url(QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size())), QUrl::StrictMode);
    if (!url.isValid()) {
        why = TrText("mail", "not a valid address");
        return std::nullopt;
    }
    if (url.scheme() != QLatin1String("https")) {
        why = TrText("mail", "not an https address");
        return std::nullopt;
    }
    // An '@' in the encoded authority means user info is present, and such an address is refused.
    if (url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'))) {
        why = TrText("mail", "the address holds a user name or password");
        return std::nullopt;
    }
    // EncodeUnicode gives an internationalised host in its ASCII form.
    const QString host = url.host(QUrl::EncodeUnicode);
    if (host.isEmpty()) {
        why = TrText("mail", "the address names no host");
        return std::nullopt;
    }
    // An address without a port gets 443.
    const int port = url.port(443);
    if (port < 1 || port > 65535) {
        why = TrText("mail", "the port is out of range");
        return std::nullopt;
    }
    THttpsAddress address;
    address.Host = host.toStdString();
    address.Port = static_cast<uint16_t>(port);
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    address.Target = target.toStdString();
    return address;
}

TUnsubscribeResult PostOneClickUnsubscribe(const std::string& uri, const TUnsubscribeOptions& options,
                                           const TUnsubscribeLog& log)
{
    std::string why;
    const std::optional<THttpsAddress> address = ParseHttpsAddress(uri, why);
    // An unusable address is reported without any connection being made; Status and Outcome keep
    // the result's defaults.
    if (!address) {
        TUnsubscribeResult result;
        result.Answer = Said(QT_TRANSLATE_NOOP("mail", "Nothing was sent to %1: %2"), {Shown(uri), why});
        if (log)
            log(result.Answer);
        return result;
    }
    return TExchange(options, log).Run(*address);
}

}  // namespace skywren
