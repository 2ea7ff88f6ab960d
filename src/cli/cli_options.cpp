#include "cli/cli_options.h"

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"

#include <iostream>

namespace skywren::cli {

namespace {

// The longest time-out --timeout takes: one day.
constexpr int kMostTimeOutSeconds = 86400;

TOptionMatch BadTimeOut(const std::string& why)
{
    std::cerr << "skywren-cli: " << why << '\n';
    return TOptionMatch::Bad;
}

}  // namespace

TOptionMatch TakeTimeOut(const QStringList& args, qsizetype& i, std::int32_t& timeOutMs)
{
    const QString& arg = args[i];
    const bool joined = arg.startsWith(QLatin1String("--timeout="));
    if (!joined && arg != QLatin1String("--timeout"))
        return TOptionMatch::NotThis;
    if (!joined && ++i >= args.size())
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout needs a number of seconds (1 to %1)"),
                               {std::to_string(kMostTimeOutSeconds)}));
    const QString text = joined ? arg.mid(10) : args[i];
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || text.isEmpty() || !text.front().isDigit())
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout takes a whole number of seconds, not \"%1\""),
                               {ConsoleText(text.toStdString())}));
    if (seconds < 1 || seconds > kMostTimeOutSeconds)
        return BadTimeOut(Said(QT_TRANSLATE_NOOP("cli", "--timeout takes 1 to %1 seconds, not %2"),
                               {std::to_string(kMostTimeOutSeconds), std::to_string(seconds)}));
    timeOutMs = seconds * 1000;
    return TOptionMatch::Taken;
}

}  // namespace skywren::cli
