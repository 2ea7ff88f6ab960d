/*
 * A Qt application that ties the message-box error reporter to its own lifetime and reports
 * exceptions escaping event handlers.
 */
#include "platform/application.h"

#include "platform/messages.h"

namespace skywren {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("skywren");
    setApplicationDisplayName(kApplicationTitle);
    setQuitOnLastWindowClosed(false);
    SetErrorReporter(&errorReporter_);
}

TApplication::~TApplication()
{
    // The reporter is a member, so it is withdrawn here before it is destroyed.
    SetErrorReporter(nullptr);
}

TApplication* TApplication::Instance()
{
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::quit();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
    // After a report the event counts as unhandled, and the message loop goes on.
    return false;
}

}  // namespace skywren
