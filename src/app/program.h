#pragma once
// The program's start: the one command-line option, then the three windows and the loop.

#include <QStringList>
#include <memory>

class QDialog;

namespace skywren {

class TfrmMain;
class TfrmSummary;

// "-u" or "-U" as the first argument (exactly): says "Uninstalling", removes the key
// "Software\Skywren" with everything beneath it, and returns true. Otherwise false.
bool UninstallIfAsked(const QStringList& arguments);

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

TProgramWindows CreateProgramWindows();

// The whole program: options, windows, message loop. Returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace skywren
