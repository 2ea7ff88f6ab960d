/*
 * Connects to the account's server, finds the listed message again and takes its header and first
 * lines with TOP, then turns those lines into a header list, a preview and the text a person is
 * shown. HeaderOf, PreviewOf and PreviewDisplayText only work on the lines TopOfListedMessage
 * returned.
 */
#include "mail/message_preview.h"

#include "mail/account_login.h"
#include "mail/login_delay.h"
#include "pop3/pop3_client.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"

namespace skywren {

namespace {

void Log(const TActionLog& log, const std::string& line)
{
    if (log)
        log(line);
}

}  // namespace

std::optional<TLineList> TopOfListedMessage(TNMPOP3& pop3, const Account& account, const TMessageRow& key, int lines,
                                            TIdentityMode mode, const TActionLog& log)
{
    TAccountPasswords passwords;
    TAccountLogin login(passwords);
    Log(log, "Connecting to server: " + account.Server);
    login.Connect(pop3, account);
    // The server counts this log-in towards its log-in delay as it counts a check's.
    RecordLogIn(account.Address, pop3, QDateTime::currentDateTimeUtc(), log);
    std::optional<TLineList> top;
    try {
        // When ResolveMessage gives no number, the message is no longer there as listed; top stays
        // unset, so the caller gets nullopt after the conversation ends.
        if (const std::optional<int> number = ResolveMessage(pop3, FetchUniqueIds(pop3), key, mode)) {
            Log(log, "Previewing message " + std::to_string(*number));
            // The optional is filled before RetrieveTop so the lines go straight into what is
            // returned.
            top.emplace();
            pop3.RetrieveTop(*number, lines, *top);
        } else {
            Log(log, SkippedLine(key));
        }
    } catch (...) {
        // Any failure after the log-in closes the conversation before the error goes on; the
        // Disconnect below is reached only without one.
        EndFailedConversation(pop3);
        throw;
    }
    pop3.Disconnect();
    return top;
}

TStringList HeaderOf(const TLineList& top)
{
    TStringList header;
    for (const std::string_view line : top) {
        if (line.empty())
            break;
        header.Add(std::string(line));
    }
    // The empty line is added even when the top held none, so the list always ends with it.
    header.Add("");
    return header;
}

TPreviewText PreviewOf(const TLineList& top, int lines)
{
    std::string message;
    for (const std::string_view line : top)
        message.append(line).append("\r\n");
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into the largest
    // size_t.
    return MessagePreviewText(message, lines < 0 ? 0 : static_cast<std::size_t>(lines));
}

std::string PreviewDisplayText(const TPreviewText& preview, int lines)
{
    std::string text;
    if (preview.Text.empty())
        text = "(No text in the first " + std::to_string(lines) + " lines of this message)";
    else
        text = (preview.FromHtml ? "[HTML shown as text]\n" : "") + preview.Text;
    if (!preview.Attachments.empty()) {
        text += "\n\nAttachments: ";
        for (std::size_t i = 0; i < preview.Attachments.size(); ++i)
            text.append(i ? ", " : "").append(preview.Attachments[i]);
    }
    return text;
}

}  // namespace skywren
