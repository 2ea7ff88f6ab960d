#include "mail/preview_loader.h"

#include "net/socket_errors.h"
#include "platform/error_report.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "pop3/pop3_client.h"

#include <QCoreApplication>

namespace skywren {

namespace {

// The most preview texts kept; beyond it the oldest half goes (by name order, which is cheap
// and good enough: a window lists at most a few thousand rows).
constexpr std::size_t kMostKept = 200;

bool SameMessage(const TMessageRow& a, const TMessageRow& b)
{
    return a.Account == b.Account && a.Number == b.Number && a.UniqueId == b.UniqueId && a.Bytes == b.Bytes &&
           a.MessageId == b.MessageId;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

TPreviewLoader::TPreviewLoader(QObject* parent) : QObject(parent), pop3_(std::make_unique<TNMPOP3>())
{
    FindAccountOf = [](const std::string& address) { return LookUpAccount(address); };
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] { Guarded([this] { Start(); }); });
}

TPreviewLoader::~TPreviewLoader()
{
    delay_.stop();
    pop3_->Abort();
}

std::string TPreviewLoader::KeptName(const TMessageRow& key)
{
    // Without a unique id a number names the message only until the mailbox changes.
    return key.UniqueId.empty() ? std::string() : key.Account + '\n' + key.UniqueId;
}

void TPreviewLoader::Request(const TMessageRow& key)
{
    if (wanted_ && SameMessage(*wanted_, key))
        return;
    wanted_ = key;
    if (running_)
        Abort();  // the running preview ends with a cancellation and looks again
    if (const auto kept = kept_.find(KeptName(key)); kept != kept_.end() && !kept->first.empty()) {
        delay_.stop();
        Deliver(key, kept->second);
        return;
    }
    if (!paused_)
        delay_.start(Delay);
}

void TPreviewLoader::Cancel()
{
    wanted_.reset();
    delay_.stop();
    if (running_)
        Abort();
}

void TPreviewLoader::SetPaused(bool paused)
{
    paused_ = paused;
    if (paused) {
        delay_.stop();
        if (running_)
            Abort();
    } else if (wanted_ && !running_) {
        delay_.start(Delay);
    }
}

void TPreviewLoader::Abort()
{
    cancelled_ = true;
    pop3_->Abort();
}

void TPreviewLoader::Deliver(const TMessageRow& key, const std::string& text)
{
    wanted_.reset();
    if (OnPreview)
        OnPreview(key, text);
}

void TPreviewLoader::Start()
{
    if (running_ || paused_ || !wanted_)
        return;
    const TMessageRow key = *wanted_;
    running_ = true;
    std::string text;
    bool made = false;
    try {
        const std::optional<Account> account = FindAccountOf ? FindAccountOf(key.Account) : std::nullopt;
        if (!account) {
            text = QCoreApplication::translate("mail", "No preview: the account %1 is not in the accounts file")
                       .arg(ToDisplay(key.Account))
                       .toStdString();
        } else {
            pop3_->TimeOut = TimeOut;
            pop3_->ReportLevel = 0;
            const std::optional<TLineList> top =
                TopOfListedMessage(*pop3_, *account, key, Lines, TIdentityMode::IdOrContents);
            if (top) {
                text = PreviewDisplayText(PreviewOf(*top, Lines), Lines);
                made = true;
            } else {
                text = TrText("mail", "No preview: the message is no longer on the server as listed");
            }
        }
    } catch (const std::exception& error) {
        text = TrText("mail", "No preview:") + " " + OneLine(ShownText(error));
    }
    running_ = false;
    const bool cancelled = cancelled_;
    cancelled_ = false;
    if (made && !KeptName(key).empty()) {
        if (kept_.size() >= kMostKept)
            kept_.erase(kept_.begin(), std::next(kept_.begin(), static_cast<std::ptrdiff_t>(kMostKept / 2)));
        kept_[KeptName(key)] = text;
    }
    if (wanted_ && SameMessage(*wanted_, key) && (made || !cancelled)) {
        Deliver(key, text);
    } else if (wanted_ && !paused_) {
        // A newer selection came while this one ran, or this one was cut off: the one wanted
        // starts once this call has unwound.
        QTimer::singleShot(0, this, [this] { Guarded([this] { Start(); }); });
    }
}

}  // namespace skywren
