// skywren-cli: Skywren's second face, for scripts and status bars. Every command runs the
// same code as the window and works on the same accounts file (settings/accounts_file.h:
// --accounts FILE, else Ferrolin.dat in the working folder when there is one, else the one in
// the configuration folder).
//
// Each command is one row of the table below: its name, its function, its usage lines and
// its help text; the overview (--help) and "help COMMAND" are made from the table. The exit
// statuses are in cli_commands.h; the manual page (data/man/skywren-cli.1) has a section per
// command as well.

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "oauth/oauth_tokens.h"
#include "platform/error_report.h"
#include "platform/translations.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>
#include <iostream>
#include <sstream>
#include <string_view>

#ifndef SKYWREN_VERSION
// Used when the build does not define SKYWREN_VERSION, so --version then prints "skywren-cli
// unknown". It must stay a string literal, because main joins it to other literals at compile
// time.
#define SKYWREN_VERSION "unknown"
#endif

using namespace skywren;

namespace {

// One row of the command table. main looks a row up by its exact name and hands it the rest of the
// command line. The overview and "help COMMAND" print its Usage and Help.
struct TCommand {
    const char* Name;
    // Receives the arguments after the command's name, with every --accounts option already taken
    // out; its return value becomes the process's exit status unchanged.
    int (*Run)(const QStringList& args);
    const char* Usage;  // one line per form, without the program's name
    const char* Help;   // what the command does, its options and output
};

// The order of the rows is the order of the overview's command list. FindCommand takes the first
// row whose name matches, so each name must appear once. QT_TRANSLATE_NOOP only marks the help
// texts for extraction: the table keeps the untranslated text, and TrMarked translates it when it
// is printed. The usage lines are not marked, so the command and option names stay the same in
// every language.
const TCommand kCommands[] = {
    {"check", cli::CheckCommand, "check [--count | --format tsv|json] [--raw] [--timeout SECONDS] [-q | -v]",
     QT_TRANSLATE_NOOP("cli",
                       "Checks every account of the accounts file, as the window's Receive does, and prints one\n"
                       "line per waiting message: account, number, sender, subject, size, unique id (empty\n"
                       "when the server has none) and the sender warnings, separated by tabs. The warnings are\n"
                       "names joined by commas, empty when the header gives no cause for doubt: dmarc-fail,\n"
                       "spf-fail, dkim-fail (the receiving provider's topmost Authentication-Results),\n"
                       "display-name-address, reply-to-domain, punycode-domain, mixed-script-domain,\n"
                       "bidi-controls, invisible-characters.\n"
                       "Standard error gets one line per account: how many messages it holds, or why it could\n"
                       "not be checked; a failed account is skipped. Control characters from a server are never\n"
                       "printed.\n"
                       "\n"
                       "  --count             print only the number of waiting messages\n"
                       "  --format json       print the messages as one JSON array instead: \"account\",\n"
                       "                      \"number\", \"from\", \"subject\", \"size\" (in bytes) and \"uid\"\n"
                       "  --raw               print sender and subject as the server sent them (no decoding)\n"
                       "  --timeout SECONDS   how long each wait for a server may last (1 to 86400; 60)\n"
                       "  -q, --quiet         only the accounts that failed on standard error\n"
                       "  -v, --verbose       the whole log of the run on standard error\n")},
    {"accounts", cli::AccountsCommand,
     "accounts list\n"
     "accounts add ADDRESS USER SERVER PORT [--keyring | --password-command COMMAND] [--security MODE]\n"
     "accounts add ADDRESS USER SERVER PORT --oauth PROVIDER [--client-id ID] [--client-secret SECRET]"
     " [--authorize-url URL] [--token-url URL] [--device-url URL] [--scope SCOPE] [--security MODE]\n"
     "accounts sign-in ADDRESS [--device] [--no-browser]\n"
     "accounts remove ADDRESS\n"
     "accounts passwords --to-keyring | --to-file [--yes]",
     QT_TRANSLATE_NOOP(
         "cli", "Lists and edits the ten account slots of the accounts file.\n"
                "\n"
                "  list     one line per filled slot: slot, address, user, server and port, separated\n"
                "           by tabs; never a password\n"
                "  add      puts a new account into the first free slot; the file is created when there\n"
                "           is none (in the configuration folder, unless --accounts names one). ADDRESS (at most 30 "
                "bytes) names "
                "the account, USER and SERVER (at\n"
                "           most 40 bytes each) are its POP3 user name and server, PORT is 1 to 65535\n"
                "           (110 for plain POP3). The password is read from the terminal without echo,\n"
                "           or as one line of standard input when that is not a terminal.\n"
                "    --keyring      keep the password in the desktop's keyring (the Secret Service), not\n"
                "                   in the file; this is also done when the passwords are kept there\n"
                "                   (the Settings box, or passwords --to-keyring)\n"
                "    --password-command COMMAND\n"
                "                   read no password: at each log-in COMMAND runs (through /bin/sh,\n"
                "                   without a terminal, with the check's time-out) and the first line it\n"
                "                   prints is the password, e.g. 'pass show mail/me'\n"
                "    --security MODE\n"
                "                   auto (the default): TLS from the first byte on port 995, else STLS where the\n"
                "                   server offers it; tls, stls: always that; none: plain text\n"
                "    --oauth PROVIDER\n"
                "                   the account signs in with OAuth 2.0 instead of a password (no\n"
                "                   password is read; Outlook.com and Microsoft 365 take nothing else):\n"
                "                   microsoft, google, custom (every endpoint and the client id given),\n"
                "                   or an issuer's https URL whose RFC 8414 metadata names the endpoints\n"
                "                   (and registers this program where it offers that). The log-in is\n"
                "                   SASL OAUTHBEARER where the server offers it, else XOAUTH2. Then run\n"
                "                   accounts sign-in.\n"
                "    --client-id ID, --client-secret SECRET\n"
                "                   the application (client) id registered at the provider, and Google's\n"
                "                   desktop secret (not confidential); needed where this build has none\n"
                "                   (skywren-cli diagnose says how to register one)\n"
                "    --authorize-url URL, --token-url URL, --device-url URL, --scope SCOPE\n"
                "                   the provider's endpoints and the scope, in place of the built-in or\n"
                "                   discovered ones (https; plain http only to this machine)\n"
                "  sign-in  signs an OAuth account in: prints the provider's sign-in address and opens it\n"
                "           in the browser; once the user has agreed, the browser comes back to a\n"
                "           listener on 127.0.0.1 here and the refresh token goes into the desktop's\n"
                "           keyring (kind oauth-refresh). Also after \"needs sign-in\": the provider\n"
                "           no longer took the refresh token, or the server refused a fresh token.\n"
                "    --device       sign in on another device with a code instead (for a machine\n"
                "                   without a browser; Google does not offer it for mail)\n"
                "    --no-browser   print the address only, for a browser elsewhere on this machine\n"
                "  remove   removes the first account with this address; the accounts below it move up\n"
                "           one slot, so that the check still reaches them. Its keyring item, its\n"
                "           password command and its OAuth settings and tokens are forgotten too.\n"
                "  passwords --to-keyring\n"
                "           moves every password of the file into the desktop's keyring: one item per\n"
                "           account, labelled \"Skywren: ADDRESS\", with the attributes application\n"
                "           (skywren), kind (password), server, port and user; the file keeps empty fields\n"
                "  passwords --to-file\n"
                "           moves them back into the file, where anything that runs as you can read\n"
                "           them; asks first (one line of standard input: y or yes), unless --yes\n"
                "\n"
                "An account whose password field is empty takes its password from the keyring. The\n"
                "keyring is never asked to show its unlock prompt here: when it is locked, what needs it\n"
                "fails at once with \"the keyring is locked\" (exit 3), and nothing falls back to the file.\n"
                "\n"
                "A file protected by an access password asks for that password first (on standard input:\n"
                "the first line), and keeps it when written. The file is written whole or not at all and\n"
                "is readable by its owner only.\n")},
    {"fetch", cli::FetchCommand,
     "fetch ADDRESS NUMBER [--dir DIR] [--timeout SECONDS]\n"
     "fetch ADDRESS --id ID [--dir DIR] [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli",
                       "Retrieves a message of the account ADDRESS whole, as the window's Open does: the mail\n"
                       "file tmpmsg.eml, byte for byte the message on the server, and its attachments, decoded.\n"
                       "Prints the mail file's full path on the first line, then each attachment file's full\n"
                       "path, one per line. A message whose attachments cannot be taken apart is fetched all\n"
                       "the same: the mail file only, with the reason on standard error.\n"
                       "\n"
                       "  NUMBER              the message's number now\n"
                       "  --id ID             the message with this unique id (the sixth column of check),\n"
                       "                      wherever the mailbox has moved it since; exit 3 when it is gone\n"
                       "  --dir DIR           write the files into DIR, created (mode 0700) when missing\n"
                       "                      (default: the private temporary folder ${TMPDIR:-/tmp}/skywren-<uid>);\n"
                       "                      nothing in DIR is replaced, names already there get a numbered\n"
                       "                      variant (tmpmsg_1.eml)\n"
                       "  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)\n")},
    {"delete", cli::DeleteCommand, "delete ADDRESS ID... [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli",
                       "Deletes the messages with these unique ids (the sixth column of check) from the server\n"
                       "of the account ADDRESS, in one conversation ended with QUIT. An id that is no longer on\n"
                       "the server is reported on standard error and skipped. When the server refuses a deletion,\n"
                       "the connection is closed without QUIT, so that nothing of this call is deleted (exit 3);\n"
                       "a server without unique ids, or one that lists an id twice, is refused the same way.\n"
                       "\n"
                       "  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)\n")},
    {"preview", cli::PreviewCommand, "preview ADDRESS ID [--lines N] [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli",
                       "Prints the first lines of the text of the message with the unique id ID (the sixth\n"
                       "column of check) on the server of the account ADDRESS, as the window's preview pane\n"
                       "shows them: its first plain-text part decoded, or an HTML-only message reduced to its\n"
                       "text, then the names of its attachments. Only the header and the first lines are asked\n"
                       "for (TOP): the message is not retrieved, so a server that marks retrieved messages as\n"
                       "read leaves it unread. Nothing is rendered and nothing is loaded from elsewhere;\n"
                       "control and invisible characters are shown as visible marks.\n"
                       "\n"
                       "  --lines N           how many lines of the message to ask for and show (1 to 10000; 40)\n"
                       "  --timeout SECONDS   how long each wait for the server may last (1 to 86400; 60)\n")},
    {"unsubscribe", cli::UnsubscribeCommand, "unsubscribe ADDRESS ID [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli", "Leaves the mailing list of the message with the unique id ID (the sixth column of\n"
                              "check) on the server of the account ADDRESS, when its header offers one-click\n"
                              "unsubscription (List-Unsubscribe with an https address and List-Unsubscribe-Post,\n"
                              "RFC 8058): one POST of \"List-Unsubscribe=One-Click\" to that address, over HTTPS with\n"
                              "the certificate verified, without cookies or credentials, following redirects only to\n"
                              "https addresses. Prints what the host answered; the exchange is logged on standard\n"
                              "error. A list that takes unsubscriptions by mail only, or offers only a web page, is\n"
                              "named and nothing is sent (exit 3). Exit 3 as well when the host refuses or does not\n"
                              "answer.\n"
                              "\n"
                              "  --timeout SECONDS   how long each wait may last (1 to 86400; 60); the exchange with\n"
                              "                      the list's host ends after twice that at the latest\n")},
    {"status", cli::StatusCommand,
     "status [--format plain|json|waybar|polybar] [--watch] [--hide-zero] [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli",
                       "One line for a status bar. When the window program runs in this session on the same\n"
                       "accounts file, the line shows what its last check found (read on the session bus: no\n"
                       "server is asked); otherwise status makes one check of its own, quietly (failed accounts\n"
                       "on standard error). A window program that has not checked yet is asked to check first.\n"
                       "\n"
                       "  --format plain     the number of waiting messages (the default)\n"
                       "  --format json      the whole state: messages, each account's health, the time of\n"
                       "                     the last check\n"
                       "  --format waybar    JSON for waybar's custom module (\"return-type\": \"json\"): text,\n"
                       "                     tooltip and class \"none\", \"new\" or \"error\" (an account failed)\n"
                       "  --format polybar   the number, followed by \" !\" when an account failed\n"
                       "  --watch            print a new line whenever the line changes, until ended. Follows\n"
                       "                     the window program. When none runs at the start: one check of its\n"
                       "                     own, then waiting for the program; when it ends, the last line\n"
                       "                     stands until it is back. Never asks a server on a timer of its own.\n"
                       "  --hide-zero        an empty line while nothing waits and no account failed\n"
                       "  --timeout SECONDS  in a check of its own: how long each wait for a server may last\n"
                       "                     (1 to 86400; 60)\n"
                       "\n"
                       "The exit status is that of check for the state shown: 1 when the accounts file cannot\n"
                       "be read, 3 when an account's last check failed.\n")},
    {"diagnose", cli::DiagnoseCommand, "diagnose ADDRESS [--timeout SECONDS]",
     QT_TRANSLATE_NOOP("cli",
                       "Goes the check's way to the server of the account ADDRESS one step at a time and says\n"
                       "what worked and what did not: where the password comes from (the accounts file, the\n"
                       "desktop's keyring or the password command), name look-up, connection, greeting,\n"
                       "capabilities (CAPA) before and after the log-in, STLS or TLS with its version and\n"
                       "cipher, the certificate's subject, issuer, validity and SHA-256 fingerprint, the\n"
                       "log-in, the mailbox, and whether the server supports UIDL, TOP and PIPELINING (for an\n"
                       "OAuth account: the provider, the access token's expiry, the SASL mechanisms offered and\n"
                       "the one used, the provider's error text when a refresh fails); then\n"
                       "what to do about what failed, with the known rules of large providers. The password is never "
                       "printed, and never "
                       "sent\n"
                       "unencrypted to a server that once offered STLS; nothing the program remembers about\n"
                       "servers is changed. Exit status 3 when a step failed.\n"
                       "\n"
                       "  --timeout SECONDS   how long each wait may last (1 to 86400; 60); the whole\n"
                       "                      diagnosis ends after three times that at the latest\n")},
};

// Kept untranslated like the help texts and translated when printed. Both the overview and every
// command's help end with it, so it is written once here.
constexpr const char* kExitStatuses =
    QT_TRANSLATE_NOOP("cli", "Exit status:\n"
                             "  0  done\n"
                             "  1  the accounts file is missing, damaged or cannot be written, or does not allow the\n"
                             "     change (no such account, address already used, no free slot)\n"
                             "  2  a wrong command line or an unusable argument\n"
                             "  3  check: at least one account failed (server, connection, time-out, its password\n"
                             "     from the keyring or its command) or needs sign-in; the other accounts' lines are\n"
                             "     still printed; diagnose: a step failed; accounts: the keyring could not be used,\n"
                             "     the sign-in failed, or the move was not agreed to; preview, unsubscribe: the\n"
                             "     message is gone, the server failed, or the list did not take the request\n"
                             "  4  the access password of the accounts file was not given or is wrong\n");

// Prints each line of the command's Usage with "skywren-cli " in front, preceded by first on the
// opening line and by next on every later one. With "usage: " and seven spaces, the accounts row
// prints "usage: skywren-cli accounts list", and its other forms line up under it. An empty Usage
// prints nothing, and a final line end adds no empty line.
void PrintUsageLines(std::ostream& out, const TCommand& command, const char* first, const char* next)
{
    std::string_view lines = command.Usage;
    const char* lead = first;
    while (!lines.empty()) {
        // On the last line find gives npos, and substr(0, npos) takes the rest of the text, so a
        // last line without '\n' is still printed whole.
        const size_t end = lines.find('\n');
        out << lead << "skywren-cli " << lines.substr(0, end) << '\n';
        // After the last line the view becomes empty, which ends the loop; skipping past the '\n'
        // otherwise drops it from the next line.
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        lead = next;
    }
}

// The answer to every malformed command line in main: a short usage line and a pointer to --help
// on standard error, nothing on standard output, and the usage exit status (2 in the exit status
// list).
int Usage()
{
    // UsageText receives the whole usage text, so its leading word can be shown in the user's
    // language.
    std::cerr << cli::UsageText("usage: skywren-cli [--accounts FILE] COMMAND [ARGUMENTS]") << "   "
              << TrText("cli", "(skywren-cli --help for the commands)") << '\n';
    return cli::kExitUsage;
}

// The full help for --help, -h or a bare "help". It goes to standard output and exits 0, unlike
// Usage. Each command's usage forms are listed with a two-space lead on every line, then the exit
// statuses.
int Overview()
{
    std::cout << cli::UsageText("usage: skywren-cli [--accounts FILE] COMMAND [ARGUMENTS]\n"
                                "       skywren-cli help [COMMAND] | --help | --version\n")
              << "\n"
              << TrText("cli", "Skywren's mail check for scripts and status bars. It works on the same accounts\n"
                               "file as the window: Ferrolin.dat in the current folder when there is one there,\n"
                               "else $XDG_CONFIG_HOME/skywren/Ferrolin.dat (~/.config/skywren/Ferrolin.dat).\n"
                               "The file is binary: edit it with \"skywren-cli accounts\" or the window's Settings.\n"
                               "\n"
                               "  --accounts FILE   work on this accounts file instead (before or after COMMAND)\n"
                               "\n"
                               "Commands:\n");
    // Every row of the table is listed, so a new command appears here as soon as it has a row.
    for (const TCommand& command : kCommands)
        PrintUsageLines(std::cout, command, "  ", "  ");
    std::cout << '\n'
              << TrText("cli", "skywren-cli help COMMAND (or COMMAND --help) describes one command.") << "\n\n"
              << TrMarked("cli", kExitStatuses) << '\n'
              << TrText("cli", "See also skywren-cli(1) and skywren(1).") << '\n';
    return cli::kExitOk;
}

// The help of one command: its usage forms, its translated help text, then the exit statuses, all
// on standard output with exit 0. It serves both "help COMMAND" and a --help or -h anywhere after
// the command's name.
int CommandHelp(const TCommand& command)
{
    // The command's lines as one usage text, so its lead is in the user's language.
    std::ostringstream lines;
    // Written to a string first so that all usage lines reach UsageText together; the later lines
    // get seven spaces so they align under "usage: ".
    PrintUsageLines(lines, command, "usage: ", "       ");
    std::cout << cli::UsageText(lines.str());
    std::cout << '\n' << TrMarked("cli", command.Help) << '\n' << TrMarked("cli", kExitStatuses);
    return cli::kExitOk;
}

// The match is exact and case-sensitive: "Check" finds nothing. nullptr means no such command, and
// main then answers with Usage.
const TCommand* FindCommand(const QString& name)
{
    for (const TCommand& command : kCommands)
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before arguments() is read and before the translations
    // are installed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SKYWREN_VERSION));
    // Messages and help in the user's language; rows, JSON and exit statuses never change.
    InstallTranslations();
    // Each run is short, and a status bar starts one every minute: an access token serves the
    // runs that follow until it expires, instead of a refresh each time.
    oauth::SetAccessTokensKeptInKeyring(true);
    // args[0] is the program itself; the command's name, when given, is args[1] once every
    // --accounts option has been removed.
    QStringList args = app.arguments();
    // --accounts FILE goes with every command, before or after its name.
    QString accountsFile;
    // --accounts is looked for among all arguments, before and after the command's name. It is
    // taken out of args with its value, so neither the command lookup nor the command sees it. i
    // is not advanced after a removal, because the next argument has moved into position i. When
    // --accounts is given more than once, the last one wins.
    for (qsizetype i = 1; i < args.size();) {
        // Both "--accounts FILE" and "--accounts=FILE" are accepted.
        const bool joined = args[i].startsWith(QLatin1String("--accounts="));
        if (!joined && args[i] != QLatin1String("--accounts")) {
            ++i;
            continue;
        }
        // "--accounts" as the very last argument has no file name after it.
        if (!joined && i + 1 >= args.size()) {
            std::cerr << "skywren-cli: " << TrText("cli", "--accounts needs the name of an accounts file") << '\n';
            return Usage();
        }
        // 11 is the length of "--accounts=", so "--accounts=my.dat" gives "my.dat". "--accounts="
        // alone gives an empty name, which the next check refuses.
        accountsFile = joined ? args[i].mid(11) : args[i + 1];
        args.remove(i, joined ? 1 : 2);
        if (accountsFile.isEmpty()) {
            std::cerr << "skywren-cli: " << TrText("cli", "--accounts needs the name of an accounts file") << '\n';
            return Usage();
        }
    }
    // Built even when no --accounts was given, in which case it receives an empty name. As a local
    // of main it lasts until main returns, so it is still alive while the command runs.
    const TAccountsFileChoice choice(accountsFile);
    // No command name at all, for example a bare "skywren-cli" or only "--accounts FILE", is a
    // usage error.
    if (args.size() < 2)
        return Usage();
    const QString& first = args[1];
    // --help and --version must stand alone. "skywren-cli --help check" is a usage error; "help
    // check" or "check --help" describe one command.
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return args.size() == 2 ? Overview() : Usage();
    if (first == QLatin1String("--version"))
        return args.size() == 2 ? (std::cout << "skywren-cli " SKYWREN_VERSION "\n", cli::kExitOk) : Usage();
    if (first == QLatin1String("help")) {
        if (args.size() == 2)
            return Overview();
        // "help" followed by more than one word, or by a name that is not in the table, is a usage
        // error.
        const TCommand* command = args.size() == 3 ? FindCommand(args[2]) : nullptr;
        return command ? CommandHelp(*command) : Usage();
    }
    const TCommand* command = FindCommand(first);
    if (!command)
        return Usage();
    // Drops the program's own name and the command's name; what remains is all the command
    // receives.
    const QStringList rest = args.mid(2);
    // A --help or -h anywhere after the command shows its help and runs nothing, even where it
    // stands as another option's value.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
        return CommandHelp(*command);
    // Whatever the command returns is the exit status; main adds no status of its own here.
    return command->Run(rest);
}
