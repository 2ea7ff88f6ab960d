// skywren-cli fetch ADDRESS NUMBER [--dir DIR]: one message whole, as the window's Open gets
// it. The mail file "tmpmsg.eml" and the attachment files go into DIR (by default the private
// temporary folder); their full paths are printed, the mail file first, one per line.

#include "cli/cli_commands.h"
#include "mail/message_fetch.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QDir>
#include <QFileInfo>
#include <iostream>

namespace skywren::cli {

namespace {

constexpr const char* kFetchUsage = "usage: skywren-cli fetch ADDRESS NUMBER [--dir DIR]\n";
// Each wait for the server (connect, every line) ends after this long.
constexpr int32_t kTimeOutMs = 60000;

// The reason may repeat a server's reply: it goes on one line of standard error, and no control
// character reaches the terminal.
void Fail(const std::string& reason)
{
    std::cerr << "skywren-cli: " << OneSafeLine(reason) << '\n';
}

}  // namespace

int FetchCommand(const QStringList& args)
{
    QStringList positional;
    QString dir;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size() && dir.isNull()) {
            dir = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            std::cerr << kFetchUsage;
            return kExitUsage;
        } else {
            positional << args[i];
        }
    }
    bool numeric = false;
    const int number = positional.size() == 2 ? positional[1].toInt(&numeric, 10) : 0;
    if (positional.size() != 2 || !numeric || number < 1 || dir.isEmpty() != dir.isNull()) {
        std::cerr << kFetchUsage;
        return kExitUsage;
    }

    std::string folder;
    if (!dir.isNull()) {
        const QFileInfo info(dir);
        if (!info.isDir()) {
            Fail("not a folder: " + dir.toStdString());
            return kExitUsage;
        }
        folder = QDir::cleanPath(info.absoluteFilePath()).toLocal8Bit().toStdString();
    }

    Account account;
    account.Address = positional[0].toStdString();
    try {
        if (FindAccount(account.Address, account.AccountName, account.Port, account.Password, account.Server) !=
            frFound) {
            Fail(kMsgAccountInfoError);
            return kExitAccountsFile;
        }
    } catch (const std::exception& error) {  // a damaged file: shorter than its records
        Fail(std::string(kMsgAccountInfoError) + " " + error.what());
        return kExitAccountsFile;
    }

    try {
        if (folder.empty())
            folder = PrivateTempFolder();
        TNMPOP3 pop3;
        pop3.TimeOut = kTimeOutMs;
        const TFetchedMessage fetched = FetchMessage(pop3, account, number, folder);
        std::cout << fetched.MailFile << '\n';
        for (const std::string& file : fetched.Attachments)
            std::cout << file << '\n';
        std::cout << std::flush;
    } catch (const std::exception& error) {
        Fail(error.what());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace skywren::cli
