/*
 * Turns logind's sleep and wake signals and changes of network reachability into calls of OnSleep
 * and one delayed OnWake. Waking and the network's return both restart the same single-shot timer,
 * so several such events close together end in one OnWake after the settle delay. Going to sleep
 * stops that timer, so a pending check does not fire. Every handler runs inside Guarded.
 */
#include "app/wake_watcher.h"

#include "platform/error_report.h"

#include <QDBusConnection>

namespace skywren {

namespace {

// The default settle delay; SetDelay replaces it.
constexpr int kSettleMs = 5000;

}  // namespace

TWakeWatcher::TWakeWatcher(QObject* parent) : QObject(parent)
{
    setObjectName("WakeWatcher");
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setInterval(kSettleMs);
    connect(&wakeTimer_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (OnWake)
                OnWake();
        });
    });

    // Without a system bus (a container, a minimal session) the program still runs; the
    // network's return and the timer still start checks.
    QDBusConnection bus = QDBusConnection::systemBus();
    // True only when the system bus is connected and connecting to the signal succeeded.
    followsSleep_ = bus.isConnected() &&
                    bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));

    // Qt picks the desktop's backend (NetworkManager); none may be available.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* network = QNetworkInformation::instance();
        // Starting from the current reachability means only a later move to Online counts as a
        // return.
        reachability_ = network->reachability();
        connect(network, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    Guarded([this, reachability] { NetworkReachabilityChanged(reachability); });
                });
    }
}

void TWakeWatcher::PrepareForSleep(bool sleeping)
{
    Guarded([this, sleeping] {
        if (sleeping) {
            wakeTimer_.stop();
            if (OnSleep)
                OnSleep();
        } else {
            wakeTimer_.start();
        }
    });
}

void TWakeWatcher::NetworkReachabilityChanged(QNetworkInformation::Reachability reachability)
{
    // Only a move into Online counts: Online to Online, or Disconnected to Local, starts nothing.
    const bool cameBack = reachability == QNetworkInformation::Reachability::Online &&
                          reachability_ != QNetworkInformation::Reachability::Online;
    reachability_ = reachability;
    if (cameBack)
        wakeTimer_.start();
}

}  // namespace skywren
