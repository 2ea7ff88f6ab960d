#include "app/program.h"

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/password_prompt.h"
#include "app/summary_window.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/registry.h"

#include <QDialog>

namespace skywren {

namespace {

// The real message boxes, with the program's own password prompt.
class TProgramMessages : public TMessageService {
public:
    std::string AskPassword(const std::string& prompt) override { return AskPasswordDialog(prompt); }
};

}  // namespace

TProgramWindows::TProgramWindows() = default;
TProgramWindows::~TProgramWindows() = default;
TProgramWindows::TProgramWindows(TProgramWindows&&) noexcept = default;
TProgramWindows& TProgramWindows::operator=(TProgramWindows&&) noexcept = default;

bool UninstallIfAsked(const QStringList& arguments)
{
    if (arguments.size() < 2 || (arguments[1] != "-u" && arguments[1] != "-U"))
        return false;
    ShowMessage("Uninstalling");
    TRegistry registry;
    if (registry.OpenKey("Software", false))
        registry.DeleteKey("Skywren");
    return true;
}

TProgramWindows CreateProgramWindows()
{
    TProgramWindows windows;
    windows.frmMain = std::make_unique<TfrmMain>();
    windows.frmSummary = std::make_unique<TfrmSummary>();
    windows.frmMain->SetSummaryWindow(windows.frmSummary.get());
    windows.frmAbout = std::make_unique<TfrmAbout>(windows.frmMain->StatusText());
    windows.frmMain->SetAboutWindow(windows.frmAbout.get());
    return windows;
}

int RunProgram(int argc, char** argv)
{
    TApplication app(argc, argv);
    TProgramMessages messages;
    SetMessageService(&messages);
    int code = 0;
    if (!UninstallIfAsked(app.arguments())) {
        TProgramWindows windows = CreateProgramWindows();
        if (!app.Terminated())
            code = app.exec();
    }
    SetMessageService(nullptr);
    return code;
}

}  // namespace skywren
