#include "pop3/pop3_client.h"

#include "platform/convert.h"

#include <cctype>

namespace skywren {

namespace {

const char* const kAuthenticationFailed = "Authentication failed";
const char* const kConnectionClosed = "Connection closed";

// Clears the busy flag on every way out of an operation.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

std::string TrimmedField(const std::string& field)
{
    size_t first = 0;
    size_t last = field.size();
    while (first < last && static_cast<unsigned char>(field[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(field[last - 1]) <= ' ')
        --last;
    return field.substr(first, last - first);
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
    if (NthField(reply, ' ', 1).find("+OK") == std::string::npos)
        throw Exception(reply);
}

bool TNMPOP3::IsRefusal(const std::string& reply)
{
    return NthField(reply, ' ', 1) == "-ERR";
}

std::string TNMPOP3::Command(const std::string& command)
{
    const std::string reply = Transaction(command);
    // The empty text is no reply at all: the connection has been closed.
    if (reply.empty())
        throw ESockError(kConnectionClosed);
    return reply;
}

bool TNMPOP3::SendCredential(const std::string& command, int retries)
{
    const std::string reply = Command(command);
    if (NthField(reply, ' ', 1).find("+OK") != std::string::npos)
        return true;
    if (retries > 0 || !OnAuthenticationFailed)
        throw Exception(kAuthenticationFailed);
    bool handled = false;
    OnAuthenticationFailed(handled);
    if (!handled)
        throw Exception(kAuthenticationFailed);
    return false;
}

void TNMPOP3::Connect()
{
    // 1. Credentials; nothing is opened or sent before they are there.
    bool asked = false;
    while ((Password.empty() || UserID.empty()) && !asked) {
        if (!OnAuthenticationNeeded)
            throw Exception(kAuthenticationFailed);
        bool handled = false;
        OnAuthenticationNeeded(handled);
        asked = true;
        if (!handled)
            throw Exception(kAuthenticationFailed);
    }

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
    } catch (...) {
        finish();
        throw;
    }

    try {
        try {
            const std::string greeting = ReadLn();
            if (greeting.empty())
                throw ESockError(kConnectionClosed);
            CheckAccepted(greeting);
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
        BusyScope busy(busy_);
        CheckConnection();
        const std::string reply = Command("DELE " + std::to_string(MsgNum));
        if (IsRefusal(reply)) {
            if (OnFailure)
                OnFailure(this);
            throw Exception(reply);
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
    BusyScope busy(busy_);
    CheckConnection();
    if (OnRetrieveStart)
        OnRetrieveStart(this);

    const std::string number = std::to_string(MsgNum);
    CheckAccepted(Command("TOP " + number + " 0"));
    TSummary& summary = *summary_;
    summary.ClearHeader();
    for (;;) {
        const std::string line = ReadLn();
        // A connection that ends inside the response can never deliver the "." line.
        if (line.empty())
            throw ESockError("Connection closed while reading the message header");
        summary.AddHeaderLine(line);
        if (WithoutLineEnd(line) == ".")
            break;
    }

    const std::string size = TrimmedField(NthField(Command("LIST " + number), ' ', 3));
    summary.Bytes = StrToInt(size);
    StatusMessage(1, "Summary Retrieved");
    if (OnRetrieveEnd)
        OnRetrieveEnd(this);
}

bool TNMPOP3::RetrieveUniqueIds(std::vector<std::pair<int, std::string>>& ids)
{
    ids.clear();
    if (busy_)
        return false;
    BusyScope busy(busy_);
    CheckConnection();
    // Any answer but acceptance (also a bare "-ERR" line) means the server has no ids.
    const std::string reply = Command("UIDL");
    if (NthField(reply, ' ', 1).find("+OK") == std::string::npos)
        return false;
    for (;;) {
        const std::string raw = ReadLn();
        if (raw.empty())
            throw ESockError("Connection closed while reading the unique-id listing");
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
