#include "app/status_service.h"

#include "app/main_window.h"
#include "app/tray_integration.h"
#include "platform/error_report.h"
#include "status/status_bus.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <iostream>

namespace skywren {

TApplicationAdaptor::TApplicationAdaptor(QObject* parent, std::function<void()> activate)
    : QDBusAbstractAdaptor(parent), activate_(std::move(activate))
{}

void TApplicationAdaptor::Activate(const QVariantMap&)
{
    Guarded([this] {
        if (activate_)
            activate_();
    });
}

void TApplicationAdaptor::Open(const QStringList&, const QVariantMap& platformData)
{
    Activate(platformData);
}

void TApplicationAdaptor::ActivateAction(const QString&, const QVariantList&, const QVariantMap& platformData)
{
    Activate(platformData);
}

TStatusService::TStatusService(TfrmMain& window, QDBusConnection bus) : window_(window), bus_(std::move(bus))
{
    new TApplicationAdaptor(this, [this] { window_.Tray->mnuShowClick(); });
    last_ = ReadStatusState(window_.Rows());  // before the first check
    window_.CheckEnded = [this](const TCheckResult& result) { CheckEnded(result); };

    RegisterStatusBusTypes();
    if (!bus_.isConnected())
        return;
    // The object first, then the name: whoever sees the name finds the object behind it.
    if (!bus_.registerObject(kStatusPath, this,
                             QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                                 QDBusConnection::ExportAdaptors)) {
        std::cerr << "skywren: the status object " << kStatusPath << " is taken on the session bus\n";
        return;
    }
    if (!bus_.registerService(kStatusService)) {
        // Another Skywren runs in this session and answers for it; this one works without.
        std::cerr << "skywren: " << kStatusService
                  << " is taken on the session bus: " << bus_.lastError().message().toStdString() << '\n';
        bus_.unregisterObject(kStatusPath);
        return;
    }
    registered_ = true;
}

TStatusService::~TStatusService()
{
    window_.CheckEnded = nullptr;
    if (registered_) {
        bus_.unregisterService(kStatusService);
        bus_.unregisterObject(kStatusPath);
    }
}

bool TStatusService::Busy() const
{
    // A modal window (a question, the settings) keeps Receive from being pressed: the bus
    // waits as the user would.
    return checkAsked_ || !window_.Idle() || QApplication::activeModalWidget() != nullptr;
}

TStatusState TStatusService::State() const
{
    TStatusState state = last_;
    state.Checking = checkAsked_ || !window_.Idle();
    return state;
}

QVariantMap TStatusService::GetState()
{
    return StatusToBus(State());
}

void TStatusService::Check()
{
    if (Busy()) {
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(kStatusBusyError),
                           QStringLiteral("A check or another mail operation is running"));
        return;
    }
    // The caller gets its answer at once; the check starts from the event loop, through the
    // Receive button, as if the user had pressed it.
    checkAsked_ = true;
    QTimer::singleShot(0, this, [this] {
        checkAsked_ = false;
        const int endedBefore = checksEnded_;
        // Asked by a program, not by the user: within a server's log-in delay its account
        // is not logged in to.
        if (QApplication::activeModalWidget() == nullptr && window_.Idle())
            Guarded([this] { window_.Receive(TCheckKind::Automatic); });
        // Something else started meanwhile and the button did nothing: say so, so that no
        // one waits for a check that will not come.
        if (checksEnded_ == endedBefore)
            emit StateChanged(StatusToBus(State()));
    });
}

void TStatusService::CheckEnded(const TCheckResult& result)
{
    ++checksEnded_;
    last_ = StatusStateOf(result);
    emit StateChanged(StatusToBus(State()));
}

}  // namespace skywren
