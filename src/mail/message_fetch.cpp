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

// The mail file of one fetch, written while the message arrives. Unless Keep() is called it
// is removed when this goes: on a failure no partial file is left.
class TMailFile {
public:
    TMailFile(const std::string& folder, TMailFileName naming) : path_(WithSlash(folder) + kMailFileName)
    {
        if (naming == TMailFileName::Replace) {
            file_ = CreateFreshFile(path_);
        } else {
            // Created only where no entry of that name is (a link counts), so nothing is replaced.
            struct stat st {};
            for (int i = 1; ::lstat(path_.c_str(), &st) == 0; ++i)
                path_ = WithSlash(folder) + VariantName(kMailFileName, i);
            file_ = std::make_unique<TFileStream>(path_, TFileMode::fmCreateNew);
        }
        out_ = std::make_unique<TBufferedWriter>(*file_, 256 * 1024);
    }
    ~TMailFile()
    {
        if (!kept_) {
            out_.reset();
            file_.reset();
            ::unlink(path_.c_str());
        }
    }
    TMailFile(const TMailFile&) = delete;
    TMailFile& operator=(const TMailFile&) = delete;

    TStream& Stream() { return *out_; }
    const std::string& Path() const { return path_; }
    // The message is whole in the file: it stays.
    void Keep()
    {
        out_->Flush();
        kept_ = true;
    }

private:
    std::string path_;
    std::unique_ptr<TFileStream> file_;
    std::unique_ptr<TBufferedWriter> out_;
    bool kept_ = false;
};

// The component writes the message to `sink` for as long as this lives.
class TSinkHook {
public:
    TSinkHook(TNMPOP3& pop3, TStream& sink) : pop3_(pop3) { pop3.SetMessageSink(&sink); }
    ~TSinkHook() { pop3_.SetMessageSink(nullptr); }
    TSinkHook(const TSinkHook&) = delete;
    TSinkHook& operator=(const TSinkHook&) = delete;

private:
    TNMPOP3& pop3_;
};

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
    std::optional<TMailFile> mailFile;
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
            // The mail file takes the message as it arrives, so it is never held whole.
            mailFile.emplace(folder, naming);
            TSinkHook sink(pop3, mailFile->Stream());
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
        mailFile->Keep();
        fetched.MailFile = mailFile->Path();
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
