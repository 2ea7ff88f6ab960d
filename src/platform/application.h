#pragma once
// The application object: sets the title, reports errors that escape event handlers, and
// ends the message loop on request.

#include "platform/messages.h"

#include <QApplication>

namespace skywren {

class TApplication : public QApplication {
public:
    // Installs the message-box error report for as long as the application lives.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Asks the application to end: the message loop stops when it reaches the request,
    // and a loop that has not started yet does not start (see Terminated).
    void Terminate();
    bool Terminated() const { return terminated_; }
    // For tests that run several start-ups in one process.
    void ClearTerminated() { terminated_ = false; }

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* Instance();

private:
    bool terminated_ = false;
    TMessageBoxErrorReporter errorReporter_;
};

}  // namespace skywren
