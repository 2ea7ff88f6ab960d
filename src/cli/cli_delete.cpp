// skywren-cli delete ADDRESS ID... [--timeout SECONDS]: deletes the messages with these unique ids (the sixth
// column of check) from the account's server, in one conversation. Ids, not numbers: a number
// from an earlier check may name another message by now, an id never does.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/message_actions.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <iostream>

namespace skywren::cli {

namespace {

constexpr const char* kDeleteUsage = "usage: skywren-cli delete ADDRESS ID... [--timeout SECONDS]\n";

// What RFC 1939 allows as a unique id: 1 to 70 characters of 0x21 to 0x7E.
bool IsUniqueId(const std::string& id)
{
    if (id.empty() || id.size() > 70)
        return false;
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

}  // namespace

int DeleteCommand(const QStringList& allArgs)
{
    // Each wait for the server (connect, every line) ends after this long.
    int32_t timeOut = kDefaultTimeOut;
    QStringList args;
    for (qsizetype i = 0; i < allArgs.size(); ++i) {
        if (const TOptionMatch match = TakeTimeOut(allArgs, i, timeOut); match == TOptionMatch::Bad) {
            std::cerr << UsageText(kDeleteUsage);
            return kExitUsage;
        } else if (match == TOptionMatch::NotThis) {
            args << allArgs[i];
        }
    }
    if (args.size() < 2) {
        std::cerr << UsageText(kDeleteUsage);
        return kExitUsage;
    }
    std::vector<TMessageRow> keys;
    const std::string address = args[0].toStdString();
    for (qsizetype i = 1; i < args.size(); ++i) {
        TMessageRow key;
        key.Account = address;
        key.UniqueId = args[i].toStdString();
        if (!IsUniqueId(key.UniqueId)) {
            std::cerr << "skywren-cli: "
                      << Said(QT_TRANSLATE_NOOP("cli", "not a unique id: %1"), {ConsoleText(key.UniqueId)}) << '\n'
                      << UsageText(kDeleteUsage);
            return kExitUsage;
        }
        keys.push_back(key);
    }

    TNMPOP3 pop3;
    pop3.TimeOut = timeOut;
    pop3.ReportLevel = 2;
    try {
        const TDeleteResult result = DeleteMessages(
            pop3, keys, TIdentityMode::IdOnly, [](const std::string& line) { std::cerr << OneSafeLine(line) << '\n'; });
        if (result == TDeleteResult::AccountNotFound)
            return NoSuchAccount(address);
    } catch (const std::exception& error) {
        std::cerr << "skywren-cli: " << OneSafeLine(ShownText(error)) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace skywren::cli
