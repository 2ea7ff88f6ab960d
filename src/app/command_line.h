#pragma once
// The window program's command line, read before any application object exists, so that
// --help, --version, -u and --autostart work without a display.

#include <QStringList>
#include <optional>
#include <string>

namespace skywren {

struct TCommandLine {
    enum class TAction {
        Run,        // start the program (the window, or only the icon with --minimized)
        Uninstall,  // "-u" or "-U" as the first argument
        Help,
        Version,
        Autostart,   // --autostart on|off
        UsageError,  // Error says what is wrong
    };
    TAction Action = TAction::Run;
    bool Minimized = false;    // --minimized: the icon only, the window hidden
    bool AutostartOn = false;  // with Action Autostart
    // --accounts FILE (or --accounts=FILE; the last one given): the accounts file of the run.
    std::optional<QString> AccountsFile;
    std::string Error;  // with Action UsageError
};

// arguments[0] is the program. "-u"/"-U" count only as the first argument, exactly. The
// toolkit's own options (-platform, -display, -style, -reverse, ...) are let through for it;
// any other option is a usage error. Words that are no options are ignored.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What --help prints.
std::string UsageText();
// What --version prints.
std::string VersionText();

// The exit status of a usage error.
inline constexpr int kExitUsage = 2;

}  // namespace skywren
