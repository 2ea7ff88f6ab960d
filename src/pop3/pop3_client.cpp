#include "pop3/pop3_client.h"

#include "platform/convert.h"
#include "platform/text.h"
#include "pop3/busy_scope.h"
#include "pop3/extensions.h"
#include "pop3/pop3_error.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skywren {

namespace {

const char* const kConnectionClosed = "Connection closed";
constexpr int kImplicitTlsPort = 995;
// More capability lines than any server sends: a reply that goes on is not a capability list.
constexpr size_t kMaxCapabilities = 1000;

// A text that goes into a command must not hold a line end (it would end the command early
// and make the rest a command of its own) nor a zero byte (the transport sends only up to it,
// so the command would go out without its line end).
bool FitsInACommand(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

void CheckFitsInACommand(const std::string& text, const char* what)
{
    if (!FitsInACommand(text))
        throw EPop3Error(std::string("The ") + what + " contains a line break or a zero byte; nothing was sent",
                         TPop3ErrorKind::UnsafeText);
}

// A reply without its line end (CR LF, or a lone LF).
std::string_view Trimmed(std::string_view reply)
{
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.remove_suffix(1);
    return reply;
}

// The message count of a STAT reply: "+OK", the number of messages and the size of the
// maildrop, both decimal (RFC 1939 section 5); text after them is allowed. False when either
// is missing, not a number, or beyond what the program counts (a count of 2^31 messages and
// more, a size of 2^63 bytes and more).
bool StatCount(const std::string& reply, int& count)
{
    std::vector<std::string_view> fields;
    std::string_view rest = Trimmed(reply);
    while (fields.size() < 3) {
        const size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (fields.size() < 3)
        return false;
    auto number = [](std::string_view digits, std::uint64_t most, std::uint64_t& value) {
        if (digits.empty() || digits.size() > 19)
            return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value <= most;
    };
    std::uint64_t messages = 0;
    std::uint64_t size = 0;
    if (!number(fields[1], static_cast<std::uint64_t>(INT32_MAX), messages) ||
        !number(fields[2], static_cast<std::uint64_t>(INT64_MAX), size))
        return false;
    count = static_cast<int>(messages);
    return true;
}

}  // namespace

TNMPOP3::TNMPOP3(QObject* AOwner)
    : TPowersock(AOwner), summary_(std::make_unique<TSummary>()), mailMessage_(std::make_unique<TMailMessage>())
{
    Port = 110;
}

TNMPOP3::~TNMPOP3()
{
    summary_.reset();
    mailMessage_.reset();
}

void TNMPOP3::SetAttachFilePath(const std::string& path)
{
    attachFilePath_ = path;
    if (!attachFilePath_.empty() && attachFilePath_.back() != '/')
        attachFilePath_ += '/';
}

void TNMPOP3::CheckAccepted(const std::string& reply)
{
    if (!IsAcceptance(reply))
        throw EPop3Error::Refusal(reply);
}

std::string TNMPOP3::Exchange(const std::string& line, const char* what)
{
    CheckFitsInACommand(line, what);
    const std::string reply = Transaction(line);
    // The empty text is no reply at all: the connection has been closed.
    if (reply.empty())
        throw ESockError(kConnectionClosed, TSockErrorKind::Closed);
    return reply;
}

std::string TNMPOP3::Command(const std::string& command)
{
    return Exchange(command, "command");
}

std::string TNMPOP3::Respond(const std::string& line)
{
    return Exchange(line, "response");
}

void TNMPOP3::CheckAccountTexts() const
{
    CheckFitsInACommand(UserID, "user name");
    CheckFitsInACommand(Password, "password");
    CheckFitsInACommand(Host, "server name");
}

void TNMPOP3::Connect()
{
    // Credentials; nothing is opened or sent before they are there.
    bool asked = false;
    while ((Password.empty() || UserID.empty()) && !asked) {
        if (!OnAuthenticationNeeded)
            throw EPop3Error::AuthenticationFailed();
        bool handled = false;
        OnAuthenticationNeeded(handled);
        asked = true;
        if (!handled)
            throw EPop3Error::AuthenticationFailed();
    }

    CheckAccountTexts();
    Session([this] { LogInAsUser(); });
}

void TNMPOP3::Connect(TLoginMethod& method)
{
    CheckAccountTexts();
    Session([this, &method] { LogIn(method); });
}

void TNMPOP3::Session(const std::function<void()>& logIn)
{
    const bool wasBusy = busy_;
    busy_ = true;
    bool loggedIn = false;
    auto finish = [&] {
        if (!wasBusy)
            busy_ = false;
        if (loggedIn && OnConnect)
            OnConnect(this);
    };

    try {
        Open();
    } catch (...) {
        finish();
        throw;
    }

    try {
        try {
            ReadGreeting();
            Secure();
            logIn();
            loggedIn = true;
            Stat();
        } catch (...) {
            // Log out where the connection allows it. The first failure is the one that goes
            // on: a server that refuses and closes leaves no room for QUIT, and the log-out's
            // "Connection closed" would hide the server's own words.
            try {
                Disconnect();
            } catch (const std::exception&) {
                // Disconnect has closed the socket; the first failure says what went wrong.
            }
            throw;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TNMPOP3::LogInAsUser()
{
    for (int attempt = 0;; ++attempt) {
        TUserPassLogin method(UserID, Password);
        try {
            LogIn(method);
            return;
        } catch (const EPop3Error& error) {
            if (error.Kind() != TPop3ErrorKind::Authentication || attempt > 0 || !OnAuthenticationFailed)
                throw;
            bool handled = false;
            OnAuthenticationFailed(handled);
            if (!handled)
                throw;
        }
    }
}

void TNMPOP3::EndStage(TLoginStage stage)
{
    if (OnLoginStageDone)
        OnLoginStageDone(stage);
}

bool TNMPOP3::TlsFromFirstByte() const
{
    return Security == TSecurityMode::Tls ||
           (Security == TSecurityMode::Automatic && (Port & 0xFFFF) == kImplicitTlsPort);
}

void TNMPOP3::Open()
{
    capabilities_.clear();
    capaAnswered_ = false;
    BeginStage(TLoginStage::Connection);
    TPowersock::Connect();
    EndStage(TLoginStage::Connection);
    if (TlsFromFirstByte()) {
        BeginStage(TLoginStage::Tls);
        StartTls();
        EndStage(TLoginStage::Tls);
    }
}

std::string TNMPOP3::ReadGreeting()
{
    BeginStage(TLoginStage::Greeting);
    const std::string greeting = ReadLn();
    if (greeting.empty())
        throw ESockError(kConnectionClosed, TSockErrorKind::Closed);
    CheckAccepted(greeting);
    EndStage(TLoginStage::Greeting);
    return greeting;
}

void TNMPOP3::Secure()
{
    const auto port = static_cast<uint16_t>(Port & 0xFFFF);
    if (Security == TSecurityMode::None) {
        // Plain text as asked: no CAPA, no STLS.
    } else if (Encrypted()) {
        CapabilitiesStage();  // encrypted from the first byte: the one list this connection gets
    } else if (Security == TSecurityMode::Stls) {
        StartStls();
    } else {
        CapabilitiesStage();
        if (HasCapability("STLS")) {
            try {
                KnownServers->RememberStls(Host, port);
            } catch (const Exception&) {
                // An unwritable settings store: this session is encrypted all the same.
            }
            StartStls();
        }
    }
    if (Encrypted())
        return;
    BeginStage(TLoginStage::Encryption);
    // Somebody on the way may have taken STLS out of the list: the password stays here.
    if (Security == TSecurityMode::Automatic && KnownServers->OffersStls(Host, port))
        throw ESockError(Host + " no longer offers encryption; the password was not sent",
                         TSockErrorKind::EncryptionUnavailable);
    if (OnPlainTextLogin)
        OnPlainTextLogin(this);
    EndStage(TLoginStage::Encryption);
}

void TNMPOP3::StartStls()
{
    BeginStage(TLoginStage::Stls);
    const std::string reply = Command("STLS");
    if (!IsAcceptance(reply))
        throw ESockError(Host + " refused to encrypt the connection: " + WithoutLineEnd(reply),
                         TSockErrorKind::EncryptionUnavailable);
    EndStage(TLoginStage::Stls);
    BeginStage(TLoginStage::Tls);
    StartTls();
    EndStage(TLoginStage::Tls);
    CapabilitiesStage();
}

void TNMPOP3::CapabilitiesStage()
{
    BeginStage(TLoginStage::Capabilities);
    Capa();
    EndStage(TLoginStage::Capabilities);
}

void TNMPOP3::LogIn(TLoginMethod& method)
{
    BeginStage(TLoginStage::Credentials);
    method.LogIn(*this);
    EndStage(TLoginStage::Credentials);
}

std::string TNMPOP3::Stat()
{
    BeginStage(TLoginStage::Stat);
    messageCount_ = 0;
    const std::string reply = Command("STAT");
    CheckAccepted(reply);
    int count = 0;
    // A count the program cannot read must not pass for an empty mailbox.
    if (!StatCount(reply, count))
        throw ESockError(std::string("The server's answer to STAT is not a message count: ").append(Trimmed(reply)),
                         TSockErrorKind::Protocol);
    messageCount_ = count;
    EndStage(TLoginStage::Stat);
    return reply;
}

bool TNMPOP3::Capa()
{
    capabilities_.clear();
    capaAnswered_ = false;
    const std::string reply = Command("CAPA");
    if (!IsAcceptance(reply))
        return false;
    for (;;) {
        const std::string received = ReadLn();
        if (received.empty()) {
            capabilities_.clear();
            throw ESockError(kConnectionClosed, TSockErrorKind::Closed);
        }
        std::string line = WithoutLineEnd(received);
        if (line == ".") {
            capaAnswered_ = true;
            return true;
        }
        if (capabilities_.size() >= kMaxCapabilities) {
            capabilities_.clear();
            throw ESockError("The capability list of " + Host + " does not end", TSockErrorKind::Protocol);
        }
        if (line.starts_with(".."))
            line.erase(0, 1);  // byte-stuffed (RFC 1939)
        capabilities_.push_back(std::move(line));
    }
}

bool TNMPOP3::HasCapability(const std::string& name) const
{
    return ListsCapability(capabilities_, name);
}

void TNMPOP3::Disconnect()
{
    if (!Connected())
        return;
    try {
        CheckAccepted(Command("QUIT"));
    } catch (...) {
        TPowersock::Disconnect();
        throw;
    }
    TPowersock::Disconnect();
}

void TNMPOP3::Abort()
{
    Cancel();
    if (Connected()) {
        TPowersock::Disconnect();
        ClearInput();
    }
}

void TNMPOP3::DeleteMessage(int MsgNum)
{
    if (busy_)
        return;
    bool accepted = false;
    {
        TBusyScope busy(busy_);
        CheckConnection();
        const std::string reply = Command("DELE " + std::to_string(MsgNum));
        if (IsRefusal(reply)) {
            if (OnFailure)
                OnFailure(this);
            throw EPop3Error::Refusal(reply);
        }
        accepted = true;
    }
    if (accepted && OnSuccess)
        OnSuccess(this);
}

void TNMPOP3::RetrieveSummary(int MsgNum)
{
    if (busy_)
        return;
    TBusyScope busy(busy_);
    ExchangeSummary(MsgNum);
}

bool TNMPOP3::RetrieveUniqueIds(std::vector<std::pair<int, std::string>>& ids)
{
    ids.clear();
    if (busy_)
        return false;
    TBusyScope busy(busy_);
    CheckConnection();
    // Any answer but acceptance (also a bare "-ERR" line) means the server has no ids.
    const std::string reply = Command("UIDL");
    if (!IsAcceptance(reply))
        return false;
    for (;;) {
        const std::string raw = ReadLn();
        if (raw.empty())
            throw ESockError("Connection closed while reading the unique-id listing", TSockErrorKind::Closed);
        const std::string line = WithoutLineEnd(raw);
        if (line == ".")
            break;
        // "n id": the number, one blank, the id. A line whose number is unusable is no message.
        const size_t blank = line.find(' ');
        int32_t number = 0;
        if (blank == std::string::npos || !TryStrToInt(line.substr(0, blank), number) || number < 1)
            continue;
        std::string id = line.substr(blank + 1);
        bool valid = !id.empty() && id.size() <= 70;
        for (const char c : id)
            valid = valid && static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) <= 0x7E;
        ids.emplace_back(number, valid ? id : std::string());
    }
    return true;
}

}  // namespace skywren
