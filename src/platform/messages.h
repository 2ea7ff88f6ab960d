#pragma once
// Every message box and question goes through one replaceable service, so that tests can
// read what the user would have been shown and answer without a modal loop.

#include "platform/error_report.h"

#include <string>

class QWidget;

namespace skywren {

// The application's title: the caption of every plain message box.
inline constexpr const char* kApplicationTitle = "Skywren";
// The caption of the question box.
inline constexpr const char* kWarningTitle = "Warning";

class TMessageService {
public:
    virtual ~TMessageService() = default;
    // A plain message box with the application's title and one OK button.
    virtual void ShowMessage(const std::string& text);
    // The one question: a warning (caption "Warning") with "&Yes" and "&No"; true for Yes.
    // Texts of both boxes are shown as plain text, cut when very long.
    virtual bool AskYesNo(const std::string& text);
    // The modal password prompt; an empty text means no answer (Cancel, Esc, close box).
    virtual std::string AskPassword(const std::string& prompt);
};

// The window a box or question belongs to: the modal dialog open now, else a visible window
// that stays on top of the others (the summary window during a check), else the active
// window, else any visible window; none when no window is visible.
QWidget* DialogParent();
// A dialog shown while a window that stays on top of the others is visible comes up above
// it too: a question must never open underneath the summary window.
void KeepAboveOnTopWindows(QWidget& dialog);

// The service in use; the default shows real message boxes.
TMessageService& Messages();
// Installs a service (not owned); nullptr restores the default.
void SetMessageService(TMessageService* service);

inline void ShowMessage(const std::string& text)
{
    Messages().ShowMessage(text);
}
inline std::string AskPassword(const std::string& prompt)
{
    return Messages().AskPassword(prompt);
}

// The window program's error report: an error's text in a plain message box, through the
// message service in use (so tests record it).
class TMessageBoxErrorReporter : public TErrorReporter {
public:
    void Report(const std::string& text) override { Messages().ShowMessage(text); }
};

}  // namespace skywren
