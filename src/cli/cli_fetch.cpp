// skywren-cli fetch ADDRESS (NUMBER | --id ID) [--dir DIR] [--timeout SECONDS]: one message
// whole, as the window's Open gets it. The mail file "tmpmsg.eml" and the attachment files go
// into DIR (by default the private temporary folder); their full paths are printed, the mail
// file first, one per line. With --id the message is found again by its unique id, as Open
// finds a listed message, wherever the mailbox has moved it since the check. DIR is the
// user's: nothing in it is replaced (a mail file already there makes this one tmpmsg_1.eml,
// an attachment's name a numbered variant). A message whose attachments cannot be extracted
// is fetched all the same, with the reason on standard error.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/message_actions.h"
#include "mail/message_fetch.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace skywren::cli {

namespace {

constexpr const char* kFetchUsage = "usage: skywren-cli fetch ADDRESS NUMBER [--dir DIR] [--timeout SECONDS]\n"
                                    "       skywren-cli fetch ADDRESS --id ID [--dir DIR] [--timeout SECONDS]\n";

int UsageError()
{
    std::cerr << UsageText(kFetchUsage);
    return kExitUsage;
}

// The reason may repeat a server's reply: it goes on one line of standard error, and no control
// character reaches the terminal.
void Fail(const std::string& reason)
{
    std::cerr << "skywren-cli: " << OneSafeLine(reason) << '\n';
}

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

// The folder, made with every missing part for its owner only (mode 0700). Empty, after the
// reason, when it cannot be had.
std::string MadeFolder(const QString& dir)
{
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QString made;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(made);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            Fail(Said(QT_TRANSLATE_NOOP("cli", "cannot create the folder %1: %2"),
                      {made.toLocal8Bit().toStdString(), std::strerror(errno)}));
            return {};
        }
    }
    if (!QFileInfo(path).isDir()) {
        Fail(Said(QT_TRANSLATE_NOOP("cli", "not a folder: %1"), {path.toLocal8Bit().toStdString()}));
        return {};
    }
    return path.toLocal8Bit().toStdString();
}

}  // namespace

int FetchCommand(const QStringList& args)
{
    QStringList positional;
    QString dir;
    QString id;
    int32_t timeOut = kDefaultTimeOut;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (const TOptionMatch match = TakeTimeOut(args, i, timeOut); match != TOptionMatch::NotThis) {
            if (match == TOptionMatch::Bad)
                return UsageError();
        } else if (args[i] == QLatin1String("--dir") && i + 1 < args.size() && dir.isNull()) {
            dir = args[++i];
        } else if (args[i] == QLatin1String("--id") && i + 1 < args.size() && id.isNull()) {
            id = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return UsageError();
        } else {
            positional << args[i];
        }
    }
    const bool byId = !id.isNull();
    bool numeric = false;
    const int number = positional.size() == 2 ? positional[1].toInt(&numeric, 10) : 0;
    if (positional.isEmpty() || positional.size() != (byId ? 1 : 2) || (!byId && (!numeric || number < 1)) ||
        dir.isEmpty() != dir.isNull())
        return UsageError();
    // The message the user names: by its unique id (checked against the server's listing), or
    // by its number.
    TMessageRow key;
    key.Account = positional[0].toStdString();
    key.Number = byId ? 0 : number;
    key.UniqueId = id.toStdString();
    if (byId && !IsUniqueId(key.UniqueId)) {
        Fail(Said(QT_TRANSLATE_NOOP("cli", "not a unique id: %1"), {key.UniqueId}));
        return UsageError();
    }

    std::string damage;
    const std::optional<Account> account = LookUpAccount(key.Account, &damage);
    if (!account && damage.empty())
        return NoSuchAccount(key.Account);
    if (!account) {  // a damaged file: shorter than its records
        Fail(AccountsFileText() + ": " + damage);
        return kExitAccountsFile;
    }

    std::string folder;
    if (!dir.isNull()) {
        folder = MadeFolder(dir);
        if (folder.empty())
            return kExitUsage;
    }

    try {
        const TMailFileName naming = folder.empty() ? TMailFileName::Replace : TMailFileName::KeepExisting;
        if (folder.empty())
            folder = PrivateTempFolder();
        TNMPOP3 pop3;
        pop3.TimeOut = timeOut;
        // On a terminal the progress of a large message shows on one line of standard error,
        // written over as it grows; a script reading standard error gets none of it.
        TFetchProgress progress;
        bool progressShown = false;
        if (::isatty(STDERR_FILENO)) {
            progress = [&progressShown](const std::string& line) {
                std::cerr << '\r' << line << "\x1b[K" << std::flush;
                progressShown = true;
            };
        }
        std::optional<TFetchedMessage> fetched;
        try {
            fetched = FetchListedMessage(pop3, *account, key, TIdentityMode::IdOrNumber, folder, {}, naming, progress);
        } catch (...) {
            if (progressShown)
                std::cerr << '\n';
            throw;
        }
        if (progressShown)
            std::cerr << '\n' << std::flush;
        if (!fetched) {  // only an id can be gone
            Fail(Said(QT_TRANSLATE_NOOP("cli", "no message with the unique id %1 on the server of %2"),
                      {key.UniqueId, key.Account}));
            return kExitFailed;
        }
        if (!fetched->ExtractionError.empty())
            std::cerr << ConsoleText(kExtractionFailed + fetched->ExtractionError) << '\n';
        std::cout << fetched->MailFile << '\n';
        for (const std::string& file : fetched->Attachments)
            std::cout << file << '\n';
        std::cout << std::flush;
    } catch (const std::exception& error) {
        Fail(ShownText(error));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace skywren::cli
