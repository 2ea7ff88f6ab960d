#include "net/host_lookup.h"

#include "net/socket_errors.h"

#include <QHostAddress>
#include <QHostInfo>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace skywren {

std::optional<uint32_t> THostLookup::Dotted(const std::string& host)
{
    const in_addr_t address = ::inet_addr(host.c_str());
    if (address == INADDR_NONE)
        return std::nullopt;
    return address;
}

bool THostLookup::Unusable(const std::string& host)
{
    return host.size() > kMaxHostLength || host.find('\0') != std::string::npos;
}

void THostLookup::Start(const std::string& host, QObject* context, std::function<void()> onDone)
{
    Abandon();
    state_ = TState::Running;
    address_ = 0;
    errorCode_ = 0;
    onDone_ = std::move(onDone);
    id_ = QHostInfo::lookupHost(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())), context,
                                [this](const QHostInfo& info) { Finished(info); });
}

void THostLookup::Abandon()
{
    if (state_ == TState::Running) {
        QHostInfo::abortHostLookup(id_);
        state_ = TState::Idle;
    }
    id_ = -1;
}

void THostLookup::Finished(const QHostInfo& info)
{
    if (state_ != TState::Running || info.lookupId() != id_)
        return;  // an abandoned look-up
    id_ = -1;
    address_ = 0;
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                address_ = htonl(address.toIPv4Address());
                break;
            }
        }
    }
    if (address_ != 0) {
        state_ = TState::Found;
    } else {
        state_ = TState::Failed;
        errorCode_ = info.error() == QHostInfo::UnknownError ? kWsaNoRecovery : kWsaHostNotFound;
    }
    if (onDone_)
        onDone_();
}

}  // namespace skywren
