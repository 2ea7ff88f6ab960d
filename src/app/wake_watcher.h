#pragma once
// TWakeWatcher: tells the window when checking should start again by itself. Timers do not run
// while the machine sleeps, and a connection made before a suspend or a network change is
// usually dead after it; so the watcher follows logind's PrepareForSleep signal on the system
// bus and the network's reachability (QNetworkInformation), and asks for a check a few seconds
// after the machine woke or the network came back, once things have settled.

#include <QNetworkInformation>
#include <QObject>
#include <QTimer>
#include <functional>

namespace skywren {

class TWakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit TWakeWatcher(QObject* parent = nullptr);

    // The machine is about to sleep.
    std::function<void()> OnSleep;
    // A check is due: DelayMs after the machine woke or the network came back (several such
    // events close together ask once).
    std::function<void()> OnWake;
    // How long to let the network settle after waking.
    void SetDelay(int ms) { wakeTimer_.setInterval(ms); }

    // Whether logind's signal is being followed (false without a system bus).
    bool FollowsSleep() const { return followsSleep_; }

    // The network's reachability changed (called by QNetworkInformation; public for tests).
    void NetworkReachabilityChanged(QNetworkInformation::Reachability reachability);

public slots:
    // logind: PrepareForSleep(true) before a suspend or hibernation, (false) after waking.
    void PrepareForSleep(bool sleeping);

private:
    QTimer wakeTimer_;
    bool followsSleep_ = false;
    QNetworkInformation::Reachability reachability_ = QNetworkInformation::Reachability::Unknown;
};

}  // namespace skywren
