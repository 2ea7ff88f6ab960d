#include "pop3/pop3_client.h"

#include "platform/convert.h"
#include "platform/text.h"
#include "pop3/busy_scope.h"
#include "pop3/extensions.h"
#include "pop3/pop3_error.h"

#include <algorithm>
#include <cctype>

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

}  // namespace

TNMPOP3::TNMPOP3(QObject* AOwner)
    : TPowersock(AOwner), summary_(std::make_unique<TSummary>()), mailMessage_(std::make_unique<TMailMessage>()),
      decoder_(std::make_unique<TNMUUProcessor>())
{
    Port = 110;
}

TNMPOP3::~TNMPOP3()
{
    summary_.reset();
    mailMessage_.reset();
    decoder_.reset();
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

std::string TNMPOP3::Command(const std::string& command)
{
    CheckFitsInACommand(command, "command");
    const std::string reply = Transaction(command);
    // The empty text is no reply at all: the connection has been closed.
    if (reply.empty())
        throw ESockError(kConnectionClosed, TSockErrorKind::Closed);
    return reply;
}

void TNMPOP3::CheckAccountTexts() const
{
    CheckFitsInACommand(UserID, "user name");
    CheckFitsInACommand(Password, "password");
    CheckFitsInACommand(Host, "server name");
}

bool TNMPOP3::SendCredential(const std::string& command, int retries)
{
    const std::string reply = Command(command);
    if (IsAcceptance(reply))
        return true;
    if (retries > 0 || !OnAuthenticationFailed)
        throw EPop3Error::AuthenticationFailed(reply);
    bool handled = false;
    OnAuthenticationFailed(handled);
    if (!handled)
        throw EPop3Error::AuthenticationFailed(reply);
    return false;
}

void TNMPOP3::Connect()
{
    // 1. Credentials; nothing is opened or sent before they are there.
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
        TPowersock::Connect();
        SecureBeforeGreeting();
    } catch (...) {
        finish();
        throw;
    }

    try {
        try {
            const std::string greeting = ReadLn();
            if (greeting.empty())
                throw ESockError(kConnectionClosed, TSockErrorKind::Closed);
            CheckAccepted(greeting);
            SecureAfterGreeting();
            int retries = 0;
            for (;;) {
                const bool userAccepted = SendCredential("USER " + UserID, retries);
                const bool passAccepted = userAccepted && SendCredential("PASS " + Password, retries);
                ++retries;
                if (passAccepted)
                    break;
            }
            loggedIn = true;
            const std::string stat = Command("STAT");
            CheckAccepted(stat);
            int32_t count = 0;
            messageCount_ = TryStrToInt(NthField(stat, ' ', 2), count) ? count : 0;
        } catch (...) {
            // Log out where the connection allows it; an error of the log-out wins.
            Disconnect();
            throw;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TNMPOP3::SecureBeforeGreeting()
{
    capabilities_.clear();
    if (Security == TSecurityMode::Tls || (Security == TSecurityMode::Automatic && (Port & 0xFFFF) == kImplicitTlsPort))
        StartTls();
}

void TNMPOP3::SecureAfterGreeting()
{
    const auto port = static_cast<uint16_t>(Port & 0xFFFF);
    if (Security == TSecurityMode::Stls) {
        SendStls();
    } else if (Security == TSecurityMode::Automatic && !Encrypted()) {
        Capa();
        if (HasCapability("STLS")) {
            try {
                KnownServers->RememberStls(Host, port);
            } catch (const Exception&) {
                // An unwritable settings store: this session is encrypted all the same.
            }
            SendStls();
        } else if (KnownServers->OffersStls(Host, port)) {
            // Somebody on the way may have taken STLS out of the list: the password stays here.
            throw ESockError(Host + " no longer offers encryption; the password was not sent",
                             TSockErrorKind::EncryptionUnavailable);
        }
    } else if (Security != TSecurityMode::None) {
        Capa();  // encrypted from the first byte: the one list this connection gets
    }
    if (!Encrypted() && OnPlainTextLogin)
        OnPlainTextLogin(this);
}

void TNMPOP3::SendStls()
{
    const std::string reply = Command("STLS");
    if (!IsAcceptance(reply))
        throw ESockError(Host + " refused to encrypt the connection: " + WithoutLineEnd(reply),
                         TSockErrorKind::EncryptionUnavailable);
    StartTls();
    Capa();  // RFC 2595: what the server said before TLS is forgotten
}

bool TNMPOP3::Capa()
{
    capabilities_.clear();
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
        if (line == ".")
            return true;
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
