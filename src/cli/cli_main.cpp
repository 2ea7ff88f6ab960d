// skywren-cli: Skywren's second face, for scripts and status bars. Every command runs the
// same code as the window and reads "Ferrolin.dat" in the working folder, like the window.
//
//   skywren-cli check            one line per waiting message on standard output:
//                                address, number, sender, subject, size (tab-separated);
//                                the run's log on standard error
//   skywren-cli check --count    only the number of waiting messages
//   skywren-cli fetch ADDRESS NUMBER [--dir DIR]
//                                message NUMBER of that account whole: the mail file and the
//                                attachment files in DIR (default: the private temporary
//                                folder); their full paths on standard output
//
// Exit status: 0 done, 1 the accounts file is missing or damaged, 2 a wrong command line.

#include "cli/cli_commands.h"
#include "platform/error_report.h"

#include <QCoreApplication>
#include <iostream>

using namespace skywren;

namespace {

struct TCommand {
    const char* Name;
    int (*Run)(const QStringList& args);
};

const TCommand kCommands[] = {
    {"check", cli::CheckCommand},
    {"fetch", cli::FetchCommand},
};

int Usage()
{
    std::cerr << "usage: skywren-cli check [--count]\n";
    std::cerr << "       skywren-cli fetch ADDRESS NUMBER [--dir DIR]\n";
    return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return Usage();
    for (const TCommand& command : kCommands)
        if (args[1] == QLatin1String(command.Name))
            return command.Run(args.mid(2));
    return Usage();
}
