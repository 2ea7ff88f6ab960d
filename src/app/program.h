#pragma once
// The program's start: the command-line options, then the three windows and the loop.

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
// The exit code of a start with "--accounts" and no file name.
inline constexpr int kExitBadOption = 2;

// "-u" or "-U" as the first argument (exactly): says "Uninstalling", removes the key
// "Software\Skywren" with everything beneath it, and gives the program's exit code: 0, or
// kExitUninstallFailed when the store cannot be written (the error is reported first).
// None when the first argument asks for no uninstall.
std::optional<int> UninstallIfAsked(const QStringList& arguments);

// The access password of a protected accounts file, asked before any window is made: true
// when the program may go on (no password, or the right one). No answer or a wrong one
// ("Invalid password") ends the start. A damaged file is reported and the start goes on.
bool PassAccessGate();

// "--accounts FILE" or "--accounts=FILE" anywhere among the arguments: the accounts file to
// work on (the last one given). bad when the name is missing or empty.
std::optional<QString> AccountsFileOption(const QStringList& arguments, bool& bad);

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

TProgramWindows CreateProgramWindows();

// The whole program: options, windows, message loop. Returns the exit code.
int RunProgram(int argc, char** argv);
// The same inside an application object that exists already, with the given arguments.
int RunProgram(TApplication& app, const QStringList& arguments);

}  // namespace skywren
