#include "mail/message_fetch.h"

#include "mail/account_login.h"
#include "mail/list_texts.h"
#include "mail/login_delay.h"
#include "platform/translations.h"
#include "pop3/attachment_name.h"
#include "pop3/pop3_client.h"
#include "pop3/streams.h"
#include "secrets/account_password.h"
#include "settings/accounts_file.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

namespace skywren {

namespace {

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void WriteLines(TStream& out, const auto& lines)
{
    for (const auto& line : lines) {
        out.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
        out.WriteBuffer("\r\n", 2);
    }
}

// The mail file of the message as retrieved; its full path. On a failure no partial file is
// left.
std::string WriteMailFile(const TMailMessage& message, const std::string& folder, TMailFileName naming)
{
    std::string path = WithSlash(folder) + kMailFileName;
    std::unique_ptr<TFileStream> file;
    if (naming == TMailFileName::Replace) {
        file = CreateFreshFile(path);
    } else {
        // Created only where no entry of that name is (a link counts), so nothing is replaced.
        struct stat st {};
        for (int i = 1; ::lstat(path.c_str(), &st) == 0; ++i)
            path = WithSlash(folder) + VariantName(kMailFileName, i);
        file = std::make_unique<TFileStream>(path, TFileMode::fmCreateNew);
    }
    try {
        TBufferedWriter out(*file);
        WriteLines(out, message.HeaderLines);
        WriteLines(out, message.RawLines);
        out.Flush();
    } catch (...) {
        file.reset();
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

// The component reports the progress to `progress` for as long as it lives.
class TProgressHook {
public:
    TProgressHook(TNMPOP3& pop3, const TFetchProgress& progress, std::int64_t sizeHint)
        : pop3_(pop3), saved_(pop3.OnRetrieveProgress)
    {
        if (!progress)
            return;
        pop3.OnRetrieveProgress = [progress, sizeHint](std::int64_t received, std::int64_t size) {
            progress(ReceivingText(received, size > 0 ? size : sizeHint));
        };
    }
    ~TProgressHook() { pop3_.OnRetrieveProgress = saved_; }
    TProgressHook(const TProgressHook&) = delete;
    TProgressHook& operator=(const TProgressHook&) = delete;

private:
    TNMPOP3& pop3_;
    TRetrieveProgress saved_;
};

}  // namespace

std::string ReceivingText(std::int64_t received, std::int64_t size)
{
    std::string text = TrText("mail", "Receiving message ...") + " ";
    if (size > 0)
        return text.append(std::to_string(TProgressMeter::Percent(received, size))).append("%");
    return text.append(SizeText(received));
}

std::optional<TFetchedMessage> FetchListedMessage(TNMPOP3& pop3, const Account& account, const TMessageRow& key,
                                                  TIdentityMode mode, const std::string& folder, const TActionLog& log,
                                                  TMailFileName naming, const TFetchProgress& progress)
{
    pop3.SetAttachFilePath(WithSlash(folder));
    TAccountPasswords passwords;
    TAccountLogin login(passwords);
    if (log)
        log(TrText("mail", "Connecting to server: ") + account.Server);
    login.Connect(pop3, account);
    // The server counts this log-in towards its log-in delay as it counts a check's.
    RecordLogIn(account.Address, pop3, QDateTime::currentDateTimeUtc(), log);
    std::optional<int> number;
    try {
        // A number the user gave needs no listing of the unique ids.
        const bool byNumber = mode == TIdentityMode::IdOrNumber && key.UniqueId.empty();
        number = ResolveMessage(pop3, byNumber ? TUniqueIdListing() : FetchUniqueIds(pop3), key, mode);
        if (!number) {
            if (log)
                log(SkippedLine(key));
        } else {
            if (log)
                log(TrText("mail", "Receiving message ..."));
            TProgressHook hook(pop3, progress, key.Bytes);
            pop3.RetrieveMessage(*number);
            if (log && !pop3.MailMessage().ExtractionError.empty())
                log(kExtractionFailed + pop3.MailMessage().ExtractionError);
        }
    } catch (...) {
        EndFailedConversation(pop3);
        throw;
    }
    pop3.Disconnect();
    if (!number)
        return std::nullopt;

    const TMailMessage& message = pop3.MailMessage();
    TFetchedMessage fetched;
    for (const std::string& name : message.Attachments)
        fetched.Attachments.push_back(WithSlash(folder) + name);
    fetched.ExtractionError = message.ExtractionError;
    try {
        fetched.MailFile = WriteMailFile(message, folder, naming);
    } catch (...) {
        RemoveFiles(fetched.Attachments);  // no half of a fetch stays behind
        throw;
    }
    return fetched;
}

void RemoveFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        ::unlink(path.c_str());
}

}  // namespace skywren
