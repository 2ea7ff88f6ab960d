#include "app/program.h"

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/status_service.h"
#include "app/summary_window.h"
#include "platform/application.h"
#include "platform/autostart.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/translations.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>

#include <iostream>

namespace skywren {

namespace {

// Messages on the terminal, for the commands that run without a display.
class TConsoleMessages : public TMessageService {
public:
    TConsoleMessages() { SetMessageService(this); }
    ~TConsoleMessages() override { SetMessageService(nullptr); }
    TConsoleMessages(const TConsoleMessages&) = delete;
    TConsoleMessages& operator=(const TConsoleMessages&) = delete;

    void ShowMessage(const std::string& text) override { std::cout << text << std::endl; }
    bool AskYesNo(const std::string&) override { return false; }
    std::string AskPassword(const std::string&) override { return {}; }
};

QStringList ArgumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

TProgramWindows::TProgramWindows() = default;
TProgramWindows::~TProgramWindows() = default;
TProgramWindows::TProgramWindows(TProgramWindows&&) noexcept = default;
TProgramWindows& TProgramWindows::operator=(TProgramWindows&&) noexcept = default;

std::optional<int> UninstallIfAsked(const QStringList& arguments)
{
    if (arguments.size() < 2 || (arguments[1] != "-u" && arguments[1] != "-U"))
        return std::nullopt;
    ShowMessage(TrText("skywren", "Uninstalling"));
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
    const std::string answer = AskPassword(TrText("skywren", "Enter your password"));
    if (answer.empty())
        return false;
    if (answer != UnscramblePassword(stored)) {
        ShowMessage(TrText("skywren", "Invalid password"));
        return false;
    }
    return true;
}

TProgramWindows CreateProgramWindows(bool startMinimized)
{
    TProgramWindows windows;
    windows.frmMain = std::make_unique<TfrmMain>(nullptr, startMinimized);
    windows.frmSummary = std::make_unique<TfrmSummary>();
    windows.frmMain->SetSummaryWindow(windows.frmSummary.get());
    windows.frmAbout = std::make_unique<TfrmAbout>(windows.frmMain->StatusText());
    windows.frmMain->SetAboutWindow(windows.frmAbout.get());
    return windows;
}

QStringList AutostartArguments()
{
    return {QStringLiteral("--accounts"), AccountsFileName()};
}

int SwitchAutostart(bool on)
{
    try {
        SetAutostart(on, RunningProgramPath(), AutostartArguments());
    } catch (const std::exception& error) {
        std::cerr << "skywren: " << error.what() << std::endl;
        return 1;
    }
    if (on)
        std::cout << QCoreApplication::translate("skywren", "Skywren starts at log-in, minimised, with the accounts "
                                                            "file %1 (%2)")
                         .arg(AccountsFileName(), AutostartFileName())
                         .toStdString()
                  << std::endl;
    else
        std::cout << TrText("skywren", "Skywren no longer starts at log-in") << std::endl;
    return 0;
}

namespace {

// The commands answered on the terminal, with no window; nullopt when the windows start.
std::optional<int> AnswerOnTerminal(const QStringList& arguments)
{
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.Action) {
    case TCommandLine::TAction::Help:
        std::cout << UsageText();
        return 0;
    case TCommandLine::TAction::Version:
        std::cout << VersionText();
        return 0;
    case TCommandLine::TAction::UsageError:
        std::cerr << "skywren: " << line.Error << "\n"
                  << TrText("skywren", "Try 'skywren --help' for more information.") << std::endl;
        return kExitUsage;
    case TCommandLine::TAction::Autostart: {
        // The entry names the accounts file this start would use.
        const TAccountsFileChoice choice(line.AccountsFile.value_or(QString()));
        return SwitchAutostart(line.AutostartOn);
    }
    case TCommandLine::TAction::Uninstall:
        if (!DisplayProblem(arguments).empty()) {
            // Without a display the message goes to the terminal.
            const TConsoleMessages console;
            return UninstallIfAsked(arguments).value_or(0);
        }
        break;
    case TCommandLine::TAction::Run:
        if (const std::string problem = DisplayProblem(arguments); !problem.empty()) {
            std::cerr << "skywren: "
                      << QCoreApplication::translate("skywren",
                                                     "no display to show the window on (%1); skywren-cli checks the "
                                                     "mail without one")
                             .arg(QString::fromStdString(problem))
                             .toStdString()
                      << std::endl;
            return kExitCannotStart;
        }
        break;
    }
    return std::nullopt;
}

}  // namespace

int RunProgram(int argc, char** argv)
{
    const QStringList arguments = ArgumentList(argc, argv);
    const TCommandLine line = ParseCommandLine(arguments);
    const bool windows =
        (line.Action == TCommandLine::TAction::Run || line.Action == TCommandLine::TAction::Uninstall) &&
        DisplayProblem(arguments).empty();
    if (!windows) {
        // The answers on the terminal, in the user's language.
        QCoreApplication core(argc, argv);
        InstallTranslations();
        return AnswerOnTerminal(arguments).value_or(kExitCannotStart);
    }
    TApplication app(argc, argv);
    InstallTranslations();
    return RunProgram(app, arguments);
}

int RunProgram(TApplication& app, const QStringList& arguments, QDBusConnection bus)
{
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.Action) {
    case TCommandLine::TAction::Uninstall:
        return UninstallIfAsked(arguments).value_or(0);
    case TCommandLine::TAction::UsageError:
        ShowMessage(line.Error);
        return kExitUsage;
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
    case TCommandLine::TAction::Autostart:
        // The form without an application object answers these (RunProgram(argc, argv)).
        return 0;
    case TCommandLine::TAction::Run:
        break;
    }
    // One accounts file for the whole run: the Settings dialog, the checks, Open, Delete and
    // the state on the session bus all work on it.
    const TAccountsFileChoice choice(line.AccountsFile.value_or(QString()));
    return RunWindows(app, line, bus);
}

int RunWindows(TApplication& app, const TCommandLine& line, QDBusConnection bus)
{
    // A Skywren of this session already runs: it shows its window, this start ends. A start
    // at log-in (--minimized) only leaves the running one alone.
    auto handOver = [&]() {
        if (line.Minimized)
            return 0;
        std::string error;
        if (ActivateRunningInstance(bus, error))
            return 0;
        std::cerr << "skywren: " << TrText("skywren", "Skywren already runs in this session but does not answer:")
                  << ' ' << error << std::endl;
        return kExitCannotStart;
    };
    if (InstanceRunning(bus))
        return handOver();
    // A refused or withheld access password is no successful run: scripts and session
    // managers that start the program see it from the status.
    if (!PassAccessGate())
        return 1;
    // Two starts at once: the one that claims the name first runs.
    if (ClaimInstanceName(bus) == TInstanceClaim::Taken)
        return handOver();
    // Someone sits at this program: a locked keyring may show its own unlock prompt.
    SetKeyringMayPrompt(true);
    TProgramWindows windows = CreateProgramWindows(line.Minimized);
    if (app.Terminated())
        return 0;
    const TStatusService status(*windows.frmMain, bus);
    return app.exec();
}

}  // namespace skywren
