#include "cli/cli_options.h"

namespace skywren::cli {

namespace {

// The longest time-out --timeout takes: one day.
constexpr int kMostTimeOutSeconds = 86400;

}  // namespace

TOptionMatch TakeTimeOut(const QStringList& args, qsizetype& i, std::int32_t& timeOutMs)
{
    const QString& arg = args[i];
    const bool joined = arg.startsWith(QLatin1String("--timeout="));
    if (!joined && arg != QLatin1String("--timeout"))
        return TOptionMatch::NotThis;
    if (!joined && ++i >= args.size())
        return TOptionMatch::Bad;
    const QString text = joined ? arg.mid(10) : args[i];
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMostTimeOutSeconds || !text.front().isDigit())
        return TOptionMatch::Bad;
    timeOutMs = seconds * 1000;
    return TOptionMatch::Taken;
}

}  // namespace skywren::cli
