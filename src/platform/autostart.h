#pragma once
// Starting at log-in: an XDG autostart entry, "$XDG_CONFIG_HOME/autostart/org.skywren.Skywren.desktop"
// (default ~/.config), which every desktop that follows the freedesktop autostart rules (GNOME,
// KDE, Xfce, LXQt, and systemd's generator for the others) runs when the user logs in. It
// starts the program with --minimized and the arguments it is given (the accounts file).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace skywren {

inline constexpr const char* kAutostartOption = "--minimized";

// Where the entry lives.
QString AutostartFileName();

// The entry's text: runs `program --minimized arguments...`. The program is written as a bare
// name when `program` is what that name finds on PATH, else as its full path; every argument
// is quoted where the desktop's rules ask for it. Raises an Exception when an argument holds a
// line break, which no entry can carry.
QByteArray AutostartEntry(const QString& program, const QStringList& arguments = {});

// True when the entry is there and not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, as desktops' own settings write it).
bool AutostartEnabled();

// Writes the entry for `program` with `arguments` (replacing one there) or removes it. Raises
// an Exception that names the file when it cannot be written or removed.
void SetAutostart(bool on, const QString& program, const QStringList& arguments = {});

// The running program's own executable, for the entry.
QString RunningProgramPath();

}  // namespace skywren
