/*
 * Resolves a host text to the addresses to connect to, either from a test table of fixed answers
 * or through an asynchronous QHostInfo look-up. Both paths end in Answer, which drops null and
 * repeated addresses, sets Found or Failed and then runs the callback. Start abandons any earlier
 * look-up first, so only the latest one's answer takes effect.
 */
#include "net/host_lookup.h"

#include "net/socket_errors.h"

#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

namespace skywren {

namespace {

// A function-local static, so the table is shared by every THostLookup and exists before its first
// use.
std::map<std::string, std::vector<TSocketAddress>>& FixedAnswers()
{
    static std::map<std::string, std::vector<TSocketAddress>> answers;
    return answers;
}

std::optional<TSocketAddress> FromQt(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return TSocketAddress::IPv4(htonl(address.toIPv4Address()));
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    // An IPv4 address the name service gave in IPv6 form is connected to as IPv4.
    bool isIPv4 = false;
    // The flag is set for an IPv4-mapped IPv6 address (::ffff:a.b.c.d), which is then returned as
    // plain IPv4.
    const quint32 four = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return TSocketAddress::IPv4(htonl(four));
    TSocketAddress result;
    result.Family = AF_INET6;
    const Q_IPV6ADDR six = address.toIPv6Address();
    std::memcpy(result.Bytes.data(), six.c, 16);
    const QString scope = address.scopeId();
    // The scope may be a number or an interface name; an unknown name gives index 0.
    if (!scope.isEmpty()) {
        bool numeric = false;
        const uint index = scope.toUInt(&numeric);
        result.ScopeId = numeric ? index : if_nametoindex(scope.toLocal8Bit().constData());
    }
    return result;
}

}  // namespace

bool THostLookup::Unusable(const std::string& host)
{
    return host.size() > kMaxHostLength || host.find('\0') != std::string::npos;
}

void THostLookup::SetFixedAnswers(std::map<std::string, std::vector<TSocketAddress>> answers)
{
    FixedAnswers() = std::move(answers);
}

void THostLookup::Start(const std::string& host, QObject* context, std::function<void()> onDone)
{
    Abandon();
    state_ = TState::Running;
    addresses_.clear();
    errorCode_ = 0;
    onDone_ = std::move(onDone);
    const auto fixed = FixedAnswers().find(host);
    if (fixed != FixedAnswers().end()) {
        // Each fixed answer gets a new ticket, and Abandon or Answer resets it, so a queued call
        // left over from an abandoned look-up finds it expired and does nothing.
        fixedTicket_ = std::make_shared<int>(0);
        QMetaObject::invokeMethod(
            context,
            [this, ticket = std::weak_ptr<int>(fixedTicket_), addresses = fixed->second] {
                if (!ticket.expired())
                    Answer(addresses, addresses.empty() ? kWsaHostNotFound : 0);
            },
            Qt::QueuedConnection);
        return;
    }
    id_ = QHostInfo::lookupHost(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())), context,
                                [this](const QHostInfo& info) { Finished(info); });
}

void THostLookup::Abandon()
{
    if (state_ == TState::Running) {
        // id_ stays -1 on the fixed-answer path, where there is no Qt look-up to abort.
        if (id_ >= 0)
            QHostInfo::abortHostLookup(id_);
        state_ = TState::Idle;
    }
    id_ = -1;
    fixedTicket_.reset();
}

void THostLookup::Finished(const QHostInfo& info)
{
    // A late answer from an aborted or replaced look-up carries another id and is dropped.
    if (state_ != TState::Running || info.lookupId() != id_)
        return;  // an abandoned look-up
    id_ = -1;
    std::vector<TSocketAddress> addresses;
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& address : info.addresses()) {
            if (const auto converted = FromQt(address))
                addresses.push_back(*converted);
        }
    }
    // The error code counts only when no address is usable: UnknownError maps to 11003, and any
    // other error, or addresses that all fail to convert, to 11001.
    Answer(std::move(addresses), info.error() == QHostInfo::UnknownError ? kWsaNoRecovery : kWsaHostNotFound);
}

void THostLookup::Answer(std::vector<TSocketAddress> addresses, int errorCode)
{
    fixedTicket_.reset();
    addresses_.clear();
    for (const TSocketAddress& address : addresses) {
        if (!address.IsNull() && std::find(addresses_.begin(), addresses_.end(), address) == addresses_.end())
            addresses_.push_back(address);
    }
    if (!addresses_.empty()) {
        state_ = TState::Found;
    } else {
        state_ = TState::Failed;
        errorCode_ = errorCode == 0 ? kWsaHostNotFound : errorCode;
    }
    // The callback runs only after the state and addresses are set, so it can read them.
    if (onDone_)
        onDone_();
}

}  // namespace skywren
