#pragma once
// Every message box and question goes through one replaceable service, so that tests can
// read what the user would have been shown and answer without a modal loop.

#include <exception>
#include <string>

namespace skywren {

// The application's title: the caption of every plain message box.
inline constexpr const char* kApplicationTitle = "Skywren";

class TMessageService {
public:
    virtual ~TMessageService() = default;
    // A plain message box with the application's title and one OK button.
    virtual void ShowMessage(const std::string& text);
    // The one question: a warning with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text);
    // The modal password prompt; an empty text means no answer (Cancel, Esc, close box).
    virtual std::string AskPassword(const std::string& prompt);
};

// The service in use; the default shows real message boxes.
TMessageService& Messages();
// Installs a service (not owned); nullptr restores the default.
void SetMessageService(TMessageService* service);

inline void ShowMessage(const std::string& text) { Messages().ShowMessage(text); }
inline std::string AskPassword(const std::string& prompt) { return Messages().AskPassword(prompt); }

// The general error report for an error that escaped a handler: its text in a message box.
void ReportException(const std::exception& error);
void ReportUnknownException();

// Runs an event handler and sends any error it raises to the general error report.
// Handlers connected to Qt signals go through this, so that no exception unwinds through
// Qt's own event delivery (which is not written to survive it).
template <typename Handler>
void Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
}

}  // namespace skywren
