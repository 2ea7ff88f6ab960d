/*
 * Builds the new-mail notice and remembers which messages and sign-in problems were already told.
 * NoticeKey gives each row an identity string. TNoticeMemory::Fresh filters rows by it, and
 * Remember stores the keys after a check. NewMailNotice joins NoticeLine for the first
 * kNoticeMessages rows. TSignInNotices keeps the addresses already told they need sign-in, so each
 * is named once until its result changes.
 */
#include "mail/mail_notice.h"

#include "mail/account_login.h"
#include "mail/check_run.h"
#include "platform/translations.h"

#include <QCoreApplication>
#include <QString>

namespace skywren {

namespace {

// The name of "Ann Smith <ann@example.org>" or "\"Smith, Ann\" <ann@example.org>"; the
// address of "<ann@example.org>"; anything else as it stands.
QString SenderName(const QString& from)
{
    const QString text = from.trimmed();
    // The last '<' is taken, so a '<' inside the name does not split it.
    const qsizetype open = text.lastIndexOf(u'<');
    if (open < 0 || !text.endsWith(u'>'))
        return text;
    QString name = text.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).trimmed();
    return name.isEmpty() ? text.mid(open + 1, text.size() - open - 2).trimmed() : name;
}

QString Cut(const QString& line)
{
    if (line.size() <= kMaxNoticeLineLength)
        return line;
    // One place is left for the ellipsis, so a cut line is at most 80 UTF-16 units long.
    qsizetype n = kMaxNoticeLineLength - 1;
    // Dropping a trailing high surrogate keeps a surrogate pair from being split.
    if (line.at(n - 1).isHighSurrogate())
        --n;
    QString cut = line.left(n);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QChar(0x2026);
}

}  // namespace

std::string NoticeKey(const TMessageRow& row)
{
    // Each part carries a tag after a newline, so a unique id and a Message-ID with the same text
    // give different keys.
    std::string key = row.Account;
    if (!row.UniqueId.empty()) {
        key += "\nuid ";
        key += row.UniqueId;
    } else if (!row.MessageId.empty()) {
        key += "\nmid ";
        key += row.MessageId;
    } else {
        key += "\nhdr ";
        key += row.From;
        key += '\n';
        key += row.Subject;
        key += '\n';
        key += std::to_string(row.Bytes);
    }
    return key;
}

std::string NoticeLine(const TMessageRow& row)
{
    QString sender = SenderName(QString::fromUtf8(row.DisplayFrom));
    if (sender.isEmpty())
        sender = QCoreApplication::translate("notice", "(no sender)");
    QString subject = QString::fromUtf8(row.DisplaySubject).trimmed();
    if (subject.isEmpty())
        subject = QCoreApplication::translate("notice", "(no subject)");
    return Cut(sender + QStringLiteral(": ") + subject).toStdString();
}

std::string NewMailNotice(const std::vector<TMessageRow>& fresh)
{
    std::string text = TrMarked("skywren", kGotMail);
    const int count = static_cast<int>(fresh.size());
    // Only the first kNoticeMessages rows get their own line.
    for (int i = 0; i < count && i < kNoticeMessages; ++i) {
        text += '\n';
        text += NoticeLine(fresh[static_cast<std::size_t>(i)]);
    }
    if (count > kNoticeMessages) {
        text += '\n';
        // Eight fresh rows give five lines, then "and 3 more".
        text += TrMarked("notice", QT_TRANSLATE_N_NOOP("notice", "and %n more"), count - kNoticeMessages);
    }
    return text;
}

std::vector<TMessageRow> TNoticeMemory::Fresh(const std::vector<TMessageRow>& rows) const
{
    std::vector<TMessageRow> fresh;
    std::unordered_set<std::string> seen;  // a message listed twice in one list is named once
    for (const TMessageRow& row : rows) {
        const std::string key = NoticeKey(row);
        // A key already listed is never added to `seen`; the insert drops a second copy within
        // this call.
        if (!listed_.count(key) && seen.insert(key).second)
            fresh.push_back(row);
    }
    return fresh;
}

void TNoticeMemory::Remember(const std::vector<TMessageRow>& rows)
{
    // When the total would pass the limit, the memory is cleared first: 19990 remembered plus 20
    // rows leaves just these 20.
    if (listed_.size() + rows.size() > kMaxRemembered)
        listed_.clear();
    for (const TMessageRow& row : rows)
        listed_.insert(NoticeKey(row));
}

std::string TSignInNotices::Notice(const TCheckResult& result)
{
    std::string notice;
    std::string lastAddress;
    for (const TAccountOutcome& account : result.Accounts) {
        // Any other result forgets the address, so a later refusal is told again.
        if (account.Result != TAccountResult::NeedsSignIn) {
            told_.erase(account.Address);  // signed in again, or no longer an OAuth account
            continue;
        }
        // A failed insert means the address was already told.
        if (!told_.insert(account.Address).second)
            continue;
        notice.append(account.Address).append(": ").append(account.Reason).append("\n");
        lastAddress = account.Address;
    }
    // The advice comes once, for the last new address.
    if (!notice.empty())
        notice.append(SignInAdvice(lastAddress));
    return notice;
}

}  // namespace skywren
