/*
 * Turns the window program's argument list into one TCommandLine. A leading -u or -U returns at
 * once. Otherwise each argument is read once: help, version, autostart and the accounts file are
 * recorded, and the toolkit's own options (with the value after those that take one) are let
 * through. Any other dash-word ends the scan with a usage error. After the scan the action is
 * chosen by precedence, and the help and version texts are built here as well.
 */
#include "app/command_line.h"

#include "platform/translations.h"

#include <QCoreApplication>
#include <array>

namespace skywren {

namespace {

// The toolkit's options that take a value (as "-name value" or "-name=value"), and those
// that stand alone; one or two dashes, as the toolkit reads them.
constexpr std::array kToolkitValueOptions = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry",
    "qwindowicon", "qwindowtitle",       "title",         "session", "display",         "name",
    "style",       "stylesheet"};
// This name is matched whole, with no '=' split, so "-reverse=1" counts as an unknown option.
constexpr std::array kToolkitFlags = {"reverse"};

// The option's name without its dashes; empty for something that is no option.
QString OptionName(const QString& argument)
{
    // A lone "-" or a word without a leading dash gives an empty name, which the caller ignores;
    // "--style=x" gives "style=x" and "-style" gives "style".
    if (argument.size() < 2 || !argument.startsWith(u'-'))
        return {};
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
}

// The array size is a template parameter, so both option lists of different lengths share this
// linear search.
template <std::size_t N>
bool OneOf(const QString& name, const std::array<const char*, N>& names)
{
    for (const char* known : names) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

// The text in the user's language with %1 filled in.
std::string Filled(const char* text, const QString& value)
{
    // The texts arrive marked with QT_TRANSLATE_NOOP so they can be extracted; the lookup happens
    // here in the same "skywren" context, before %1 is filled.
    return QCoreApplication::translate("skywren", text).arg(value).toStdString();
}

TCommandLine UsageError(const std::string& text)
{
    TCommandLine line;
    line.Action = TCommandLine::TAction::UsageError;
    line.Error = text;
    return line;
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    // Only arguments[1] is looked at, and the return skips the scan, so nothing after it is
    // checked; a later -u is refused below.
    if (arguments.size() >= 2 && (arguments[1] == QLatin1String("-u") || arguments[1] == QLatin1String("-U"))) {
        line.Action = TCommandLine::TAction::Uninstall;
        return line;
    }
    bool help = false;
    bool version = false;
    bool autostart = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Nothing after "--" is read, not even --help.
        if (argument == QLatin1String("--"))
            break;
        // Help and version only set flags, so a later bad option still wins: "--help --bogus"
        // gives UsageError.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--minimized")) {
            line.Minimized = true;
        } else if (argument == QLatin1String("--autostart") || argument.startsWith(QLatin1String("--autostart="))) {
            QString value;
            if (argument.contains(u'=')) {
                // The value is everything after the first '=', so "--autostart=on=x" yields "on=x"
                // and is refused.
                value = argument.mid(argument.indexOf(u'=') + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return UsageError(TrText("skywren", "--autostart needs on or off"));
            }
            if (value != QLatin1String("on") && value != QLatin1String("off"))
                return UsageError(Filled(QT_TRANSLATE_NOOP("skywren", "--autostart needs on or off, not '%1'"), value));
            autostart = true;
            // If the option is given twice, the last value wins.
            line.AutostartOn = value == QLatin1String("on");
        } else if (argument == QLatin1String("--accounts") || argument.startsWith(QLatin1String("--accounts="))) {
            QString file;
            if (argument.contains(u'=')) {
                file = argument.mid(argument.indexOf(u'=') + 1);
            } else if (i + 1 < arguments.size()) {
                file = arguments[++i];
            }
            // "--accounts=" and a trailing "--accounts" both end up with an empty name and give
            // this error.
            if (file.isEmpty())
                return UsageError(TrText("skywren", "--accounts needs the name of an accounts file"));
            line.AccountsFile = file;
        } else if (argument == QLatin1String("-u") || argument == QLatin1String("-U")) {
            // Past the first place, -u is refused rather than ignored.
            return UsageError(Filled(QT_TRANSLATE_NOOP("skywren", "%1 must be the first argument"), argument));
        } else if (const QString name = OptionName(argument); !name.isEmpty()) {
            // A value option written "-style=fusion" carries its value, so it needs no following
            // argument.
            const QString bare = name.section(u'=', 0, 0);
            if (OneOf(bare, kToolkitValueOptions)) {
                if (!name.contains(u'=')) {
                    // A value option given last has nothing to skip; otherwise the next argument
                    // is passed over unchecked.
                    if (i + 1 >= arguments.size())
                        return UsageError(Filled(QT_TRANSLATE_NOOP("skywren", "%1 needs a value"), argument));
                    ++i;
                }
            } else if (!OneOf(name, kToolkitFlags)) {
                return UsageError(Filled(QT_TRANSLATE_NOOP("skywren", "unknown option '%1'"), argument));
            }
        }
        // Anything else is no option and changes nothing.
    }
    // Help beats version, which beats autostart; Minimized and AccountsFile stay set whatever the
    // action.
    if (help)
        line.Action = TCommandLine::TAction::Help;
    else if (version)
        line.Action = TCommandLine::TAction::Version;
    else if (autostart)
        line.Action = TCommandLine::TAction::Autostart;
    return line;
}

std::string UsageText()
{
    return TrText("skywren", "Usage: skywren [--minimized] [--accounts FILE]\n"
                             "       skywren --autostart on|off [--accounts FILE]\n"
                             "       skywren -u | -U\n"
                             "       skywren --help | --version\n"
                             "\n"
                             "Skywren, a POP3 mail checker for the notification area. Its accounts file is\n"
                             "Ferrolin.dat in the folder it is started in when there is one there, else\n"
                             "$XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).\n"
                             "\n"
                             "  --accounts FILE    work on this accounts file\n"
                             "  --minimized        start with the window hidden: only the icon in the notification\n"
                             "                     area (where the desktop has none, the window starts minimised)\n"
                             "  --autostart on     start Skywren at log-in, minimised, with this accounts file\n"
                             "  --autostart off    no longer start it at log-in\n"
                             "  -u, -U             remove the stored settings (not the accounts file) and end\n"
                             "  -h, --help         show this text and end\n"
                             "  --version          show the version and end\n"
                             "\n"
                             "When Skywren already runs in this session, starting it again shows its window.\n"
                             "Exit status: 0 success, 1 failure, 2 wrong usage.\n");
}

std::string VersionText()
{
    // SKYWREN_VERSION must expand to a string literal, so that it joins the adjacent literals at
    // compile time.
    return "Skywren " SKYWREN_VERSION "\n";
}

}  // namespace skywren
