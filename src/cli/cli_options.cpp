/*
 * Reads the shared --timeout option and lays out a command's usage text with "usage:" translated.
 * TakeTimeOut checks args[i] and, on a match, moves i past a separate value and stores
 * milliseconds; callers loop over args and stop on Bad. BadTimeOut prints the reason before Bad
 * comes back.
 */
#include "cli/cli_options.h"

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "platform/translations.h"

#include <QString>
#include <iostream>

namespace skywren::cli {

namespace {

// The longest time-out --timeout takes: one day.
constexpr int kMostTimeOutSeconds = 86400;

// Prints the reason with the program's prefix and returns Bad, so a caller can return the result
// in one step.
TOptionMatch BadTimeOut(const std::string& why)
{
    std::cerr << "skywren-cli: " << why << '\n';
    return TOptionMatch::Bad;
}

}  // namespace

std::string UsageText(std::string_view usage)
{
    constexpr std::string_view kWord = "usage:";
    if (!usage.starts_with(kWord))
        return std::string(usage);
    const std::string word = TrText("cli", "usage:");
    // Columns, not bytes: the lines below line up under the first one's syntax.
    const qsizetype wider = QString::fromStdString(word).size() - static_cast<qsizetype>(kWord.size());
    std::string out = word;
    usage.remove_prefix(kWord.size());
    size_t start = 0;
    while (start < usage.size()) {
        size_t end = usage.find('\n', start);
        // The end includes the newline, so each line keeps its line end; a last line without one
        // runs to the end.
        end = end == std::string_view::npos ? usage.size() : end + 1;
        std::string_view line = usage.substr(start, end - start);
        if (start > 0) {
            if (wider > 0) {
                out.append(static_cast<size_t>(wider), ' ');
            } else {
                // Trimming stops at the first non-blank, so the syntax itself is never cut.
                for (qsizetype cut = -wider; cut > 0 && line.starts_with(' '); --cut)
                    line.remove_prefix(1);
            }
        }
        out.append(line);
        start = end;
    }
    return out;
}

TOptionMatch TakeTimeOut(const QStringList& args, qsizetype& i, std::int32_t& timeOutMs)
{
    const QString& arg = args[i];
    const bool joined = arg.startsWith(QLatin1String("--timeout="));
    if (!joined && arg != QLatin1String("--timeout"))
        return TOptionMatch::NotThis;
    // In the separate form, i moves onto the value; when no value follows, the option is Bad.
    if (!joined && ++i >= args.size())
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout needs a number of seconds (1 to %1)"),
                               {std::to_string(kMostTimeOutSeconds)}));
    // mid(10) skips the ten characters of "--timeout=".
    const QString text = joined ? arg.mid(10) : args[i];
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // The first character must be a digit, so a sign such as "+5" or "-1" is refused even when
    // toInt reads it.
    if (!ok || text.isEmpty() || !text.front().isDigit())
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout takes a whole number of seconds, not \"%1\""),
                               {ConsoleText(text.toStdString())}));
    if (seconds < 1 || seconds > kMostTimeOutSeconds)
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout takes 1 to %1 seconds, not %2"),
                               {std::to_string(kMostTimeOutSeconds), std::to_string(seconds)}));
    // The largest value, 86400 s, gives 86,400,000 ms, which fits in int32.
    timeOutMs = seconds * 1000;
    return TOptionMatch::Taken;
}

}  // namespace skywren::cli
