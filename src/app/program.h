#pragma once
// The program's start: the command line, one Skywren per session, then the three windows and
// the loop.

#include "app/command_line.h"

#include <QDBusConnection>
#include <QStringList>
#include <memory>
#include <optional>

class QDialog;

namespace skywren {

class TApplication;
class TfrmMain;
class TfrmSummary;

// The exit code of an uninstall whose settings store could not be written.
inline constexpr int kExitUninstallFailed = 1;
// The exit code of a start that cannot run: no display, or a running Skywren that does not
// answer.
inline constexpr int kExitCannotStart = 1;
// The exit code of a wrong option, such as "--accounts" with no file name.
inline constexpr int kExitBadOption = kExitUsage;

// "-u" or "-U" as the first argument (exactly): says "Uninstalling", removes the key
// "Software\Skywren" with everything beneath it, and gives the program's exit code: 0, or
// kExitUninstallFailed when the store cannot be written (the error is reported first).
// None when the first argument asks for no uninstall.
std::optional<int> UninstallIfAsked(const QStringList& arguments);

// The access password of a protected accounts file, asked before any window is made: true
// when the program may go on (no password, or the right one). No answer or a wrong one
// ("Invalid password") ends the start. A damaged file is reported and the start goes on.
bool PassAccessGate();

// The windows that live as long as the program, created in this order.
struct TProgramWindows {
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TfrmSummary> frmSummary;
    std::unique_ptr<QDialog> frmAbout;
    TProgramWindows();
    ~TProgramWindows();
    TProgramWindows(TProgramWindows&&) noexcept;
    TProgramWindows& operator=(TProgramWindows&&) noexcept;
};

// startMinimized: only the icon at first (--minimized).
TProgramWindows CreateProgramWindows(bool startMinimized = false);

// The whole program: options, windows, message loop. Returns the exit code. --help,
// --version, --autostart and -u need no display; they run before any application object.
int RunProgram(int argc, char** argv);
// The same inside an application object that exists already, with the given arguments and
// the bus on which one Skywren per session is kept.
int RunProgram(TApplication& app, const QStringList& arguments, QDBusConnection bus = QDBusConnection::sessionBus());

// The start after its command line was read: hands over to a running Skywren, or asks the
// access password, makes the windows and runs the loop.
int RunWindows(TApplication& app, const TCommandLine& line, QDBusConnection bus);

// --autostart on|off: writes or removes the start-up entry and says so on standard output.
// The entry names the accounts file this program works on.
int SwitchAutostart(bool on);
// The arguments the start-up entry gives the program besides --minimized: the accounts file
// this program works on, so that a start at log-in uses it whatever its working folder.
QStringList AutostartArguments();

}  // namespace skywren
