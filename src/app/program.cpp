#include "app/program.h"

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/status_service.h"
#include "app/summary_window.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"

#include <QDialog>

namespace skywren {

TProgramWindows::TProgramWindows() = default;
TProgramWindows::~TProgramWindows() = default;
TProgramWindows::TProgramWindows(TProgramWindows&&) noexcept = default;
TProgramWindows& TProgramWindows::operator=(TProgramWindows&&) noexcept = default;

std::optional<int> UninstallIfAsked(const QStringList& arguments)
{
    if (arguments.size() < 2 || (arguments[1] != "-u" && arguments[1] != "-U"))
        return std::nullopt;
    ShowMessage("Uninstalling");
    try {
        TRegistry registry;
        if (registry.OpenKey("Software", false))
            registry.DeleteKey("Skywren");
    } catch (const std::exception& error) {
        // The key is still there; say why and let the caller's exit code tell it too.
        ReportException(error);
        return kExitUninstallFailed;
    }
    return 0;
}

bool PassAccessGate()
{
    std::string stored;
    try {
        stored = ReadProtectionPassword();
    } catch (const std::exception& error) {
        // A damaged accounts file holds no password we could check; the windows report the
        // damage again where it matters (the check run, Settings).
        ReportException(error);
        return true;
    }
    if (stored.empty())
        return true;
    const std::string answer = AskPassword("Enter your password");
    if (answer.empty())
        return false;
    if (answer != UnscramblePassword(stored)) {
        ShowMessage("Invalid password");
        return false;
    }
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
    return RunProgram(app, app.arguments());
}

std::optional<QString> AccountsFileOption(const QStringList& arguments, bool& bad)
{
    bad = false;
    std::optional<QString> fileName;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.startsWith(QLatin1String("--accounts="))) {
            fileName = arg.mid(11);
        } else if (arg == QLatin1String("--accounts")) {
            if (i + 1 >= arguments.size()) {
                bad = true;
                return std::nullopt;
            }
            fileName = arguments[++i];
        }
    }
    if (fileName && fileName->isEmpty())
        bad = true;
    return bad ? std::nullopt : fileName;
}

int RunProgram(TApplication& app, const QStringList& arguments)
{
    if (const std::optional<int> code = UninstallIfAsked(arguments))
        return *code;
    bool bad = false;
    const std::optional<QString> accountsFile = AccountsFileOption(arguments, bad);
    if (bad) {
        ShowMessage("--accounts needs the name of an accounts file");
        return kExitBadOption;
    }
    // One accounts file for the whole run: the Settings dialog, the checks, Open, Delete and
    // the state on the session bus all work on it.
    const TAccountsFileChoice choice(accountsFile.value_or(QString()));
    // A refused or withheld access password is no successful run: scripts and session
    // managers that start the program see it from the status.
    if (!PassAccessGate())
        return 1;
    // Someone sits at this program: a locked keyring may show its own unlock prompt.
    SetKeyringMayPrompt(true);
    TProgramWindows windows = CreateProgramWindows();
    if (app.Terminated())
        return 0;
    const TStatusService status(*windows.frmMain);
    return app.exec();
}

}  // namespace skywren
