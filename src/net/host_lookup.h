#pragma once
// THostLookup: turns a host text into the addresses to connect to: an IPv4 or IPv6 address
// written out at once, a name by an asynchronous look-up whose answer arrives on the GUI
// thread's event loop, with every address (IPv4 and IPv6) the name service gives, in its order.

#include "net/socket_address.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHostInfo;

namespace skywren {

class THostLookup {
public:
    // The longest host text that is looked up at all.
    static constexpr size_t kMaxHostLength = 65536;

    ~THostLookup() { Abandon(); }

    // The address of a host text that is one: dotted IPv4 as inet_addr reads it (except
    // 255.255.255.255, which goes to the look-up as a name), or IPv6, bare or in brackets.
    static std::optional<TSocketAddress> Literal(const std::string& host) { return TSocketAddress::FromLiteral(host); }
    // A text that can be no host name: one with a zero byte or longer than kMaxHostLength.
    static bool Unusable(const std::string& host);
    // Names answered from this table, asynchronously as the name service answers, instead of
    // by the name service: for tests that need a name with several addresses, or an IPv6 one,
    // on a machine whose name service has none. An empty list answers "host not found".
    static void SetFixedAnswers(std::map<std::string, std::vector<TSocketAddress>> answers);

    // Starts looking up a name; onDone runs from the event loop when the answer is in, unless
    // the look-up was abandoned first. An earlier look-up is abandoned.
    void Start(const std::string& host, QObject* context, std::function<void()> onDone);
    // Forgets a look-up that is still running; its answer, if it comes, is ignored.
    void Abandon();

    bool Done() const { return state_ == TState::Found || state_ == TState::Failed; }
    bool Found() const { return state_ == TState::Found; }
    // The name's addresses, none twice and none null, in the name service's order.
    const std::vector<TSocketAddress>& Addresses() const { return addresses_; }
    // The socket error number of a failed look-up (11001 host not found, 11003 other).
    int ErrorCode() const { return errorCode_; }

private:
    enum class TState { Idle, Running, Found, Failed };
    void Finished(const QHostInfo& info);
    void Answer(std::vector<TSocketAddress> addresses, int errorCode);

    TState state_ = TState::Idle;
    int id_ = -1;
    // Tells a fixed answer that is still queued for an abandoned look-up from the current one.
    std::shared_ptr<int> fixedTicket_;
    std::vector<TSocketAddress> addresses_;
    int errorCode_ = 0;
    std::function<void()> onDone_;
};

}  // namespace skywren
