// skywren-cli preview ADDRESS ID [--lines N] [--timeout SECONDS]: the first lines of a
// message's text, as the window's preview pane shows them, without retrieving the message;
// skywren-cli unsubscribe ADDRESS ID [--timeout SECONDS]: leaves the message's mailing list
// with one-click unsubscription. Both find the message by its unique id (the sixth column of
// check) and ask the server for its header and first lines only (TOP).

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "mail/list_headers.h"
#include "mail/message_preview.h"
#include "mail/one_click_unsubscribe.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"

#include <iostream>
#include <optional>

namespace skywren::cli {

namespace {

constexpr const char* kPreviewUsage = "usage: skywren-cli preview ADDRESS ID [--lines N] [--timeout SECONDS]\n";
constexpr const char* kUnsubscribeUsage = "usage: skywren-cli unsubscribe ADDRESS ID [--timeout SECONDS]\n";
constexpr int kMostPreviewLines = 10000;

struct TTriageOptions {
    std::string Address;
    std::string UniqueId;
    int Lines = kPreviewLines;
    std::int32_t TimeOut = kDefaultTimeOut;
};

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

std::optional<TTriageOptions> ParseOptions(const QStringList& args, bool withLines)
{
    TTriageOptions options;
    QStringList positional;
    bool linesGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (withLines && arg == QLatin1String("--lines") && !linesGiven && i + 1 < args.size()) {
            bool ok = false;
            const QString text = args[++i];
            options.Lines = text.toInt(&ok);
            if (!ok || options.Lines < 1 || options.Lines > kMostPreviewLines || !text.front().isDigit())
                return std::nullopt;
            linesGiven = true;
        } else if (const TOptionMatch match = TakeTimeOut(args, i, options.TimeOut); match == TOptionMatch::Bad) {
            return std::nullopt;
        } else if (match == TOptionMatch::NotThis) {
            if (arg.startsWith(QLatin1Char('-')))
                return std::nullopt;
            positional << arg;
        }
    }
    if (positional.size() != 2)
        return std::nullopt;
    options.Address = positional[0].toStdString();
    options.UniqueId = positional[1].toStdString();
    if (!IsUniqueId(options.UniqueId))
        return std::nullopt;
    return options;
}

// A line for standard error: no control character, no line break.
std::string OneLine(std::string_view text)
{
    std::string line = ConsoleText(text);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void Say(const std::string& reason)
{
    std::cerr << "skywren-cli: " << OneLine(reason) << '\n';
}

// The header and first lines of the message with the options' id: the exit status when there
// is none to be had.
std::optional<TLineList> FetchTop(const TTriageOptions& options, int lines, int& status)
{
    std::string damage;
    const std::optional<Account> found = LookUpAccount(options.Address, &damage);
    if (!found) {
        // A damaged file is shorter than its records.
        status = damage.empty() ? NoSuchAccount(options.Address)
                                : Fail(kExitAccountsFile, AccountsFileText() + ": " + damage);
        return std::nullopt;
    }
    const Account& account = *found;
    TMessageRow key;
    key.Account = options.Address;
    key.UniqueId = options.UniqueId;
    TNMPOP3 pop3;
    pop3.TimeOut = options.TimeOut;
    pop3.ReportLevel = 2;
    try {
        std::optional<TLineList> top = TopOfListedMessage(pop3, account, key, lines, TIdentityMode::IdOnly,
                                                          [](const std::string& line) { Say(line); });
        if (!top)
            status = kExitFailed;
        return top;
    } catch (const std::exception& error) {
        Say(ShownText(error));
        status = kExitFailed;
        return std::nullopt;
    }
}

}  // namespace

int PreviewCommand(const QStringList& args)
{
    const std::optional<TTriageOptions> options = ParseOptions(args, true);
    if (!options) {
        std::cerr << UsageText(kPreviewUsage);
        return kExitUsage;
    }
    int status = kExitOk;
    const std::optional<TLineList> top = FetchTop(*options, options->Lines, status);
    if (!top)
        return status;
    const std::string text = PreviewDisplayText(PreviewOf(*top, options->Lines), options->Lines);
    // Each line cleaned on its own: the line breaks are the preview's, the rest the message's.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::cout << ConsoleText(std::string_view(text).substr(start, end - start)) << '\n';
        start = end + 1;
    }
    std::cout << std::flush;
    return kExitOk;
}

int UnsubscribeCommand(const QStringList& args)
{
    const std::optional<TTriageOptions> options = ParseOptions(args, false);
    if (!options) {
        std::cerr << UsageText(kUnsubscribeUsage);
        return kExitUsage;
    }
    int status = kExitOk;
    const std::optional<TLineList> top = FetchTop(*options, 0, status);
    if (!top)
        return status;
    const TUnsubscribeOffer offer = UnsubscribeOffer(HeaderOf(*top));
    if (!offer.CanPost()) {
        if (!offer.Mailto.empty())
            Say(Said(QT_TRANSLATE_NOOP("cli", "The list takes unsubscriptions by mail only (%1); nothing was sent"),
                     {offer.Mailto}));
        else if (!offer.Https.empty())
            Say(Said(QT_TRANSLATE_NOOP(
                         "cli", "The list offers no one-click unsubscription, only a web page (%1); nothing was sent"),
                     {offer.Https}));
        else
            Say(Said(QT_TRANSLATE_NOOP("cli", "The message names no way to unsubscribe; nothing was sent")));
        return kExitFailed;
    }
    std::string why;
    const std::optional<THttpsAddress> address = ParseHttpsAddress(offer.Https, why);
    std::cerr << OneLine(Said(QT_TRANSLATE_NOOP("cli", "Unsubscribing from %1 at %2"),
                              {offer.ListName.empty() ? Said(QT_TRANSLATE_NOOP("cli", "the list")) : offer.ListName,
                               address ? address->Host : offer.Https}))
              << '\n';
    TUnsubscribeOptions unsubscribe;
    unsubscribe.TimeOut = options->TimeOut;
    unsubscribe.TotalTimeOut = options->TimeOut * 2;
    // The log on standard error as it happens; the host's answer on standard output.
    const TUnsubscribeResult result = PostOneClickUnsubscribe(
        offer.Https, unsubscribe, [](const std::string& line) { std::cerr << OneLine(line) << '\n'; });
    std::cout << OneLine(result.Answer) << '\n' << std::flush;
    return result.Outcome == TUnsubscribeOutcome::Accepted ? kExitOk : kExitFailed;
}

}  // namespace skywren::cli
