#pragma once
// THostLookup: turns a host text into an IPv4 address: a dotted address at once, a name by an
// asynchronous look-up whose answer arrives on the GUI thread's event loop.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QHostInfo;

namespace skywren {

class THostLookup {
public:
    // The longest host text that is looked up at all.
    static constexpr size_t kMaxHostLength = 65536;

    ~THostLookup() { Abandon(); }

    // The address (network byte order) of a dotted IPv4 text as inet_addr reads it, or none
    // when the text is not one (255.255.255.255 included: it goes to the look-up as a name).
    static std::optional<uint32_t> Dotted(const std::string& host);
    // A text that can be no host name: one with a zero byte or longer than kMaxHostLength.
    static bool Unusable(const std::string& host);

    // Starts looking up a name; onDone runs from the event loop when the answer is in, unless
    // the look-up was abandoned first. An earlier look-up is abandoned.
    void Start(const std::string& host, QObject* context, std::function<void()> onDone);
    // Forgets a look-up that is still running; its answer, if it comes, is ignored.
    void Abandon();

    bool Done() const { return state_ == TState::Found || state_ == TState::Failed; }
    bool Found() const { return state_ == TState::Found; }
    uint32_t Address() const { return address_; }
    // The socket error number of a failed look-up (11001 host not found, 11003 other).
    int ErrorCode() const { return errorCode_; }

private:
    enum class TState { Idle, Running, Found, Failed };
    void Finished(const QHostInfo& info);

    TState state_ = TState::Idle;
    int id_ = -1;
    uint32_t address_ = 0;
    int errorCode_ = 0;
    std::function<void()> onDone_;
};

}  // namespace skywren
