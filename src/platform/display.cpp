/*
 * Decides, before the toolkit starts, whether any platform it would try can reach a display.
 * DisplayProblem takes the platform list from the -platform argument, else QT_QPA_PLATFORM, else
 * the session type. It probes each entry in order: xcb by really connecting to the X server,
 * Wayland by looking for its socket. The first entry that passes ends the search with an empty
 * answer; the reasons of the entries that failed are joined with "; ".
 */
#include "platform/display.h"

#include <QFileInfo>

#include <xcb/xcb.h>

namespace skywren {

namespace {

// The value of a toolkit option given as "-name value", "--name value" or "-name=value".
QString OptionValue(const QStringList& arguments, const QString& name)
{
    // Index 0 is skipped, as it holds the program's name; the first match wins, so a repeated
    // option gives its first value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const QString& form : {u'-' + name, QStringLiteral("--") + name}) {
            // A "-display" given as the last argument has no value and is passed over instead of
            // being read past the end.
            if (arguments[i] == form && i + 1 < arguments.size())
                return arguments[i + 1];
            if (arguments[i].startsWith(form + u'='))
                return arguments[i].mid(form.size() + 1);
        }
    }
    return {};
}

std::string X11Problem(const QString& displayOption)
{
    // An explicit -display argument wins over the DISPLAY variable.
    const QByteArray name = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption.toLocal8Bit();
    if (name.isEmpty())
        return "DISPLAY is not set";
    // xcb_connect hands back a connection object even when it fails, so the error is read from
    // that object and the object is disconnected in both cases.
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed ? "cannot connect to the X display " + name.toStdString() : std::string();
}

std::string WaylandProblem()
{
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (socket.isEmpty())
        return "WAYLAND_DISPLAY is not set";
    // A relative name such as "wayland-0" is a socket inside XDG_RUNTIME_DIR.
    if (!socket.startsWith(u'/'))
        socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + socket;
    return QFileInfo::exists(socket) ? std::string() : "no Wayland display at " + socket.toStdString();
}

}  // namespace

std::string DisplayProblem(const QStringList& arguments)
{
    QString platforms = OptionValue(arguments, QStringLiteral("platform"));
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        const QString session = qEnvironmentVariable("XDG_SESSION_TYPE");
        // Example: XDG_SESSION_TYPE=wayland gives "wayland;xcb", so Wayland is tried before X11;
        // any other session tries X11 alone.
        platforms = session == QLatin1String("wayland") ? QStringLiteral("wayland;xcb") : QStringLiteral("xcb");
    }
    std::string problems;
    for (const QString& entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        // "xcb:arg" keeps only the name before the colon. Names other than xcb and wayland* leave
        // problem empty and so pass.
        const QString name = entry.section(u':', 0, 0).trimmed();
        std::string problem;
        if (name == QLatin1String("xcb"))
            problem = X11Problem(OptionValue(arguments, QStringLiteral("display")));
        else if (name.startsWith(QLatin1String("wayland")))
            problem = WaylandProblem();
        if (problem.empty())
            return {};
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    // This text is reached only when the list has no entries, for example "-platform ;".
    return problems.empty() ? "no display platform named" : problems;
}

}  // namespace skywren
