/*
 * Writes, reads and removes the XDG autostart desktop entry. AutostartEntry builds the text: each
 * Exec argument is quoted by the desktop-entry rules, then the whole value gets the general string
 * escapes. SetAutostart writes that text atomically with mode 0644, or deletes the file.
 * AutostartEnabled scans the file's [Desktop Entry] group for the keys that switch the entry off.
 */
#include "platform/autostart.h"

#include "platform/atomic_file.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace skywren {

namespace {

const char* const kEntryName = "org.skywren.Skywren.desktop";

// The general escapes of a string value in a desktop entry.
QString EscapeValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line: quoted when it holds a character the desktop's rules
// reserve, with '"', '`', '$' and '\' escaped inside the quotes; '%' doubled in any case.
QString ExecArgument(const QString& argument)
{
    // Example: "my file" holds a space, so it becomes "\"my file\"", while "50%" holds no reserved
    // character and stays bare as "50%%". An empty argument is quoted as "" so that it is not
    // lost.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        if (c == u'%')
            out += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += QStringLiteral("\\") + c;
        else
            out += c;
    }
    return quote ? u'"' + out + u'"' : out;
}

// A line break would end the Exec line and start a new key, so it is refused rather than escaped.
void RefuseLineBreaks(const QString& text)
{
    if (text.contains(u'\n') || text.contains(u'\r'))
        throw Exception("A name with a line break cannot go into a start-up entry: " + text.toStdString());
}

}  // namespace

QString AutostartFileName()
{
    // An unset or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + QLatin1String(kEntryName);
}

QByteArray AutostartEntry(const QString& program, const QStringList& arguments)
{
    RefuseLineBreaks(program);
    for (const QString& argument : arguments)
        RefuseLineBreaks(argument);
    QString command = program;
    const QString onPath = QStandardPaths::findExecutable(QFileInfo(program).fileName());
    // The bare name is used only when the PATH lookup resolves to the same canonical file, so a
    // different program of that name is never started instead. Example: /usr/bin/skywren found on
    // PATH gives "skywren --minimized".
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        command = QFileInfo(program).fileName();
    QString exec = ExecArgument(command) + u' ' + QLatin1String(kAutostartOption);
    for (const QString& argument : arguments)
        exec += u' ' + ExecArgument(argument);
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Skywren\n"
                                   "Comment=Checks the POP3 mailboxes from the notification area\n"
                                   "Icon=org.skywren.Skywren\n");
    // The general escapes apply after the Exec quoting, so a backslash is doubled twice: a\b with
    // a space becomes "a\\b c" in the argument and "a\\\\b c" in the file.
    entry += QStringLiteral("Exec=") + EscapeValue(exec) + u'\n';
    entry += QStringLiteral("Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n");
    return entry.toUtf8();
}

bool AutostartEnabled()
{
    QFile file(AutostartFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        // Lines are trimmed, and each group header switches whether its keys are read, so keys in
        // any group other than [Desktop Entry] are ignored.
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // A readable file with neither switch counts as enabled.
    return true;
}

void SetAutostart(bool on, const QString& program, const QStringList& arguments)
{
    const QString fileName = AutostartFileName();
    if (!on) {
        // isSymLink catches a dangling link, for which exists() reports false.
        if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()) {
            if (!QFile::remove(fileName))
                throw Exception("Cannot remove file " + fileName.toStdString());
        }
        return;
    }
    const QByteArray entry = AutostartEntry(program, arguments);
    // mkpath creates the autostart directory when it is not there yet.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()) || !WriteFileAtomically(fileName, entry, 0644))
        throw EFCreateError(fileName.toStdString());
}

QString RunningProgramPath()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Falls back to the bare name when /proc/self/exe cannot be resolved.
    return self.isEmpty() ? QStringLiteral("skywren") : self;
}

}  // namespace skywren
