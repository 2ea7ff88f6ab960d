/*
 * Works out warnings about a message's sender from its header fields. SenderWarnings reads the
 * first mailbox of From and its domain, then adds a TSenderWarning (a name and a translated
 * reason) for each finding: failures in the topmost Authentication-Results report, an address in
 * the sender's name that differs from the sender, a Reply-To outside the sender's organisation, a
 * punycode or mixed-script domain, and direction-reversing or invisible characters in From or
 * Subject. The address parser, the Authentication-Results parser, OrganisationDomain and the
 * script checks serve these findings; WarningNames and WarningReasons join a result into text.
 */
#include "mail/sender_warnings.h"

#include "mail/list_headers.h"
#include "platform/translations.h"
#include "pop3/display_text.h"
#include "pop3/hidden_characters.h"

#include <QChar>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <set>

namespace skywren {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trims only space, tab, CR and LF; any other whitespace stays.
std::string Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Lowers ASCII letters only; UTF-8 bytes and all other characters are left as they are, so
// comparisons made with it ignore case for ASCII alone.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// ---- Addresses (RFC 5322 section 3.4)

struct TMailbox {
    std::string DisplayName;  // raw: quotes removed, encoded words not decoded
    std::string Address;      // the bare address, blanks and comments removed
};

// The mailboxes of an address field, as far as they can be read: each one's text before "<"
// is its display name (a quoted string unquoted), the text in "<>" its address; a mailbox
// without "<>" is a bare address whose comments stand for its name. Groups are read as lists.
std::vector<TMailbox> ParseMailboxes(std::string_view field)
{
    std::vector<TMailbox> mailboxes;
    TMailbox current;
    std::string outside;  // text of the mailbox outside quotes, comments and "<>"
    std::string comments;
    // angle means the parser is inside "<>" now; hadAngle means this mailbox had "<>", which
    // decides whether the outside text is the address or part of the name.
    bool angle = false;
    bool hadAngle = false;
    const auto finish = [&] {
        if (!hadAngle) {
            current.Address = Trimmed(outside);
            current.DisplayName = Trimmed(comments);
        } else {
            current.DisplayName = Trimmed(current.DisplayName + outside);
        }
        // An obsolete route ("@a,@b:") or a group's name ("friends:") before the address.
        if (const std::size_t colon = current.Address.rfind(':'); colon != std::string::npos)
            current.Address.erase(0, colon + 1);
        current.Address = Trimmed(current.Address);
        // A mailbox with neither an address nor a name, as between two commas or after a trailing
        // comma, adds nothing.
        if (!current.Address.empty() || !current.DisplayName.empty())
            mailboxes.push_back(current);
        current = TMailbox();
        outside.clear();
        comments.clear();
        angle = hadAngle = false;
    };
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '"') {
            std::string quoted;
            // A backslash takes the next character as it stands; an unterminated quote runs to the
            // end of the field.
            for (++i; i < field.size() && field[i] != '"'; ++i) {
                if (field[i] == '\\' && i + 1 < field.size())
                    ++i;
                quoted += field[i];
            }
            (angle ? current.Address : outside) += quoted;
        } else if (c == '(') {
            int depth = 1;
            std::string comment;
            // Nested comments are counted by depth; on the closing parenthesis the loop breaks
            // with i on it, and the outer loop's ++i steps past it. Comment text goes to comments,
            // not to outside, so a mailbox with "<>" drops its comments.
            for (++i; i < field.size() && depth > 0; ++i) {
                if (field[i] == '\\' && i + 1 < field.size()) {
                    comment += field[++i];
                    continue;
                }
                if (field[i] == '(')
                    ++depth;
                else if (field[i] == ')' && --depth == 0)
                    break;
                comment += field[i];
            }
            comments += (comments.empty() ? "" : " ") + comment;
        } else if (c == '<' && !angle) {
            angle = hadAngle = true;
            current.DisplayName += outside;
            outside.clear();
        } else if (c == '>' && angle) {
            angle = false;
        } else if ((c == ',' || c == ';') && !angle) {
            finish();
        } else {
            (angle ? current.Address : outside) += c;
        }
    }
    finish();
    for (TMailbox& mailbox : mailboxes)
        mailbox.Address.erase(std::remove_if(mailbox.Address.begin(), mailbox.Address.end(), IsBlank),
                              mailbox.Address.end());
    return mailboxes;
}

// The domain of an address, in lower case and without a final dot; empty without one.
std::string DomainOf(std::string_view address)
{
    // The last "@" is taken, since a quoted local part may hold one.
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos)
        return {};
    std::string domain = Lower(address.substr(at + 1));
    if (!domain.empty() && domain.front() == '[')
        return {};  // an address literal names no domain
    while (!domain.empty() && domain.back() == '.')
        domain.pop_back();
    return domain;
}

bool IsLocalCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+/=?^_`{|}~.-").find(static_cast<char>(c)) != std::string_view::npos || c >= 0x80;
}

bool IsDomainCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c >= 0x80;
}

// The e-mail addresses written in a text (a display name): a local part, "@", and a domain
// with a dot in it.
std::vector<std::string> AddressesIn(std::string_view text)
{
    std::vector<std::string> found;
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        std::size_t start = at;
        while (start > 0 && IsLocalCharacter(static_cast<unsigned char>(text[start - 1])))
            --start;
        std::size_t end = at + 1;
        while (end < text.size() && IsDomainCharacter(static_cast<unsigned char>(text[end])))
            ++end;
        std::string_view local = text.substr(start, at - start);
        std::string_view domain = text.substr(at + 1, end - at - 1);
        while (!local.empty() && local.front() == '.')
            local.remove_prefix(1);
        while (!domain.empty() && (domain.back() == '.' || domain.back() == '-'))
            domain.remove_suffix(1);
        const std::size_t dot = domain.find('.');
        if (local.empty() || dot == std::string_view::npos || dot == 0)
            continue;
        found.push_back(std::string(local) + "@" + std::string(domain));
    }
    return found;
}

bool SameAddress(std::string_view a, std::string_view b)
{
    // Compares whole addresses, local part included, ignoring case for ASCII letters only.
    return Lower(a) == Lower(b);
}

// ---- Domains

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The domain as people read it: punycode labels decoded.
QString UnicodeDomain(const std::string& domain)
{
    // An ASCII domain may carry punycode labels, which fromAce decodes; a non-ASCII domain is
    // taken as UTF-8 that is already readable.
    if (IsAscii(domain))
        return QUrl::fromAce(QByteArray::fromStdString(domain));
    return QString::fromUtf8(domain);
}

// Whether a label of the domain is punycode ("xn--", RFC 3492 as IDNA uses it).
bool HasPunycodeLabel(std::string_view domain)
{
    // Walks the labels by dot while start <= size, so that the label after the last dot is checked
    // too. Only the first four bytes of each label are compared, lowered, so "XN--e1a" counts.
    for (std::size_t start = 0; start <= domain.size();) {
        const std::size_t dot = std::min(domain.find('.', start), domain.size());
        if (Lower(domain.substr(start, std::min<std::size_t>(dot - start, 4))) == "xn--")
            return true;
        start = dot + 1;
    }
    return false;
}

bool SameOrganisation(std::string_view a, std::string_view b)
{
    // An empty first domain never matches, not even another empty one.
    return !a.empty() && OrganisationDomain(a) == OrganisationDomain(b);
}

// The name of a script, marked for the catalogues.
const char* ScriptName(QChar::Script script)
{
    // Any script not named here gets the text "another script".
    switch (script) {
    case QChar::Script_Latin:
        return QT_TRANSLATE_NOOP("mail", "Latin");
    case QChar::Script_Cyrillic:
        return QT_TRANSLATE_NOOP("mail", "Cyrillic");
    case QChar::Script_Greek:
        return QT_TRANSLATE_NOOP("mail", "Greek");
    case QChar::Script_Armenian:
        return QT_TRANSLATE_NOOP("mail", "Armenian");
    case QChar::Script_Hebrew:
        return QT_TRANSLATE_NOOP("mail", "Hebrew");
    case QChar::Script_Arabic:
        return QT_TRANSLATE_NOOP("mail", "Arabic");
    case QChar::Script_Georgian:
        return QT_TRANSLATE_NOOP("mail", "Georgian");
    case QChar::Script_Cherokee:
        return QT_TRANSLATE_NOOP("mail", "Cherokee");
    case QChar::Script_Han:
        return QT_TRANSLATE_NOOP("mail", "Han");
    case QChar::Script_Hiragana:
        return QT_TRANSLATE_NOOP("mail", "Hiragana");
    case QChar::Script_Katakana:
        return QT_TRANSLATE_NOOP("mail", "Katakana");
    case QChar::Script_Hangul:
        return QT_TRANSLATE_NOOP("mail", "Hangul");
    case QChar::Script_Bopomofo:
        return QT_TRANSLATE_NOOP("mail", "Bopomofo");
    case QChar::Script_Thai:
        return QT_TRANSLATE_NOOP("mail", "Thai");
    case QChar::Script_Devanagari:
        return QT_TRANSLATE_NOOP("mail", "Devanagari");
    default:
        return QT_TRANSLATE_NOOP("mail", "another script");
    }
}

// Whether the scripts of one label may go together: one script, or the combinations in which
// Japanese, Chinese and Korean are written (with Latin).
bool ScriptsGoTogether(const std::set<QChar::Script>& scripts)
{
    // A set of one script or none always goes together. Latin with Han and Katakana is allowed;
    // Latin with Cyrillic is not, and neither is Hangul with Hiragana, since no single list holds
    // both.
    if (scripts.size() <= 1)
        return true;
    const auto within = [&](std::initializer_list<QChar::Script> allowed) {
        return std::all_of(scripts.begin(), scripts.end(), [&](QChar::Script s) {
            return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
        });
    };
    using S = QChar::Script;
    return within({S::Script_Latin, S::Script_Han, S::Script_Hiragana, S::Script_Katakana}) ||
           within({S::Script_Latin, S::Script_Han, S::Script_Hangul}) ||
           within({S::Script_Latin, S::Script_Han, S::Script_Bopomofo});
}

// The scripts mixed in one label of the domain, or an empty set.
std::set<QChar::Script> MixedScripts(const QString& domain)
{
    // Each label is judged alone, so a domain whose labels differ but each use one script passes.
    // Common, inherited and unknown characters, such as digits, hyphens and combining marks, are
    // not counted. The scripts of the first label that fails are returned.
    for (const QString& label : domain.split(QLatin1Char('.'))) {
        std::set<QChar::Script> scripts;
        for (const char32_t c : label.toUcs4()) {
            const QChar::Script script = QChar::script(c);
            if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
                scripts.insert(script);
        }
        if (!ScriptsGoTogether(scripts))
            return scripts;
    }
    return {};
}

// ---- Authentication-Results (RFC 8601 section 2.2)

struct TAuthResult {
    std::string Method;  // lower case, without a version
    std::string Result;  // lower case
};

// The field's text without its comments; quoted strings kept as they are.
std::string WithoutComments(std::string_view text)
{
    // depth counts open parentheses outside quotes; quoted says whether the characters being
    // copied are inside a quoted string, where parentheses are copied as text.
    std::string out;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escaped pair is copied whole outside comments and dropped inside one; either way, the
        // escaped character cannot open or close a comment or a quote.
        if (c == '\\' && i + 1 < text.size()) {
            if (depth == 0)
                out.append(text.substr(i, 2));
            ++i;
        } else if (quoted) {
            out += c;
            quoted = c != '"';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            // A closing parenthesis adds a space, so "pass(ok)smtp" still splits into two words; a
            // ")" with no comment open is copied as text.
            --depth;
            out += ' ';
        } else if (depth == 0) {
            out += c;
            quoted = c == '"';
        }
    }
    return out;
}

struct TAuthReport {
    std::string ServerId;
    std::vector<TAuthResult> Results;
};

TAuthReport ParseAuthenticationResults(std::string_view field)
{
    TAuthReport report;
    const std::string text = WithoutComments(field);
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    // Splits on semicolons outside quotes; the first part is the server's id and each later part
    // is one result.
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // Only the first word of the id part is kept, so a version after it drops out; parts always
    // holds at least this one element.
    const std::string id = Trimmed(parts.front());
    report.ServerId = id.substr(0, id.find_first_of(" \t"));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string resinfo = Trimmed(parts[i]);
        const std::size_t equals = resinfo.find('=');
        if (equals == std::string::npos)
            continue;  // "none", or no result
        // For "DKIM/1 = Fail header.d=x" the method becomes "dkim" and the result "fail": the
        // method is the text before the first "=", lowered and cut at "/", and the result is the
        // first word after it, lowered.
        std::string method = Lower(Trimmed(resinfo.substr(0, equals)));
        method = method.substr(0, method.find('/'));
        const std::string rest = Trimmed(resinfo.substr(equals + 1));
        report.Results.push_back({method, Lower(rest.substr(0, rest.find_first_of(" \t")))});
    }
    return report;
}

bool Reports(const TAuthReport& report, std::string_view method, std::string_view result)
{
    // True when any result pairs this method with this result; a report may list a method more
    // than once, as with several DKIM signatures.
    return std::any_of(report.Results.begin(), report.Results.end(),
                       [&](const TAuthResult& r) { return r.Method == method && r.Result == result; });
}

// ---- Hidden characters

std::string CodePointList(const std::vector<THiddenCharacter>& found)
{
    // Keeps distinct code points in the order first found, names at most four, then adds ", ...".
    // Three copies of one hidden character give a single name.
    std::vector<char32_t> distinct;
    for (const THiddenCharacter& c : found)
        if (std::find(distinct.begin(), distinct.end(), c.CodePoint) == distinct.end())
            distinct.push_back(c.CodePoint);
    std::string list;
    for (std::size_t i = 0; i < distinct.size() && i < 4; ++i)
        list += (i ? ", " : "") + CodePointName(distinct[i]);
    if (distinct.size() > 4)
        list += ", ...";
    return list;
}

struct THiddenFound {
    std::vector<THiddenCharacter> Bidi;
    std::vector<THiddenCharacter> Invisible;
};

THiddenFound HiddenIn(const std::string& raw)
{
    THiddenFound found;
    // Encoded words are decoded first, so characters hidden inside them are found too. Bidi
    // characters go to Bidi, and every other kind goes to Invisible.
    for (const THiddenCharacter& c : FindHiddenCharacters(DecodeHeaderWords(raw), true))
        (c.Kind == THiddenKind::Bidi ? found.Bidi : found.Invisible).push_back(c);
    return found;
}

std::string Shown(std::string_view text)
{
    return VisibleMarks(text);
}

}  // namespace

std::string OrganisationDomain(std::string_view domain)
{
    // The domain is lowered, stripped of final dots and split into labels from the right, so
    // labels[0] is the top-level label.
    std::string lower = Lower(domain);
    while (!lower.empty() && lower.back() == '.')
        lower.pop_back();
    std::vector<std::string_view> labels;
    std::string_view rest = lower;
    for (std::size_t dot = rest.rfind('.'); dot != std::string_view::npos; dot = rest.rfind('.')) {
        labels.push_back(rest.substr(dot + 1));
        rest = rest.substr(0, dot);
    }
    labels.push_back(rest);  // labels from the top-level domain down
    static const std::set<std::string_view> kSecondLevel = {"co",  "com", "net", "org", "gov", "edu", "ac",
                                                            "or",  "ne",  "go",  "gv",  "mil", "nic", "ltd",
                                                            "plc", "sch", "gob", "nom", "gen", "biz", "info"};
    // Two labels are kept, or three when the top-level label has two letters and the one below it
    // is in kSecondLevel. "mail.example.co.uk" gives the labels uk, co, example, mail, so keep is
    // 3 and the result is "example.co.uk"; "a.b.example.com" gives "example.com".
    std::size_t keep = 2;
    if (labels.size() >= 3 && labels[0].size() == 2 && kSecondLevel.contains(labels[1]))
        keep = 3;
    // A domain with no more labels than are kept is returned whole and lowered; an empty domain
    // gives an empty result.
    if (labels.size() <= keep)
        return lower;
    std::string organisation;
    // Counts i down from keep - 1 to 0 and joins labels[i] with dots, which puts the labels back
    // in written order.
    for (std::size_t i = keep; i-- > 0;)
        organisation.append(labels[i]).append(i ? "." : "");
    return organisation;
}

std::vector<TSenderWarning> SenderWarnings(const TStringList& header)
{
    // The reasons are for the person reading the list, in their language; scripts read the names.
    std::vector<TSenderWarning> warnings;
    // The name goes in as given; the reason is the marked text passed to TrFilled with the values
    // for its %1 and %2.
    const auto warn = [&](const char* name, const char* reason, std::initializer_list<std::string_view> values) {
        warnings.push_back({name, TrFilled("mail", reason, values)});
    };

    const std::string fromField = UnfoldedField(header, "From");
    const std::vector<TMailbox> from = ParseMailboxes(fromField);
    // Only the first mailbox of From is checked; when there is none, the address and domain are
    // empty, which skips the name, Reply-To and domain checks.
    const std::string address = from.empty() ? std::string() : from.front().Address;
    const std::string domain = DomainOf(address);
    // Any one of these fields marks the message as forwarded, which turns off the SPF warning and
    // the Reply-To check below.
    const bool forwarded =
        !UnfoldedField(header, "Resent-From").empty() || !UnfoldedField(header, "Resent-Sender").empty() ||
        !UnfoldedField(header, "X-Forwarded-To").empty() || !UnfoldedField(header, "X-Forwarded-For").empty();

    // The receiving provider's verdict, from the topmost report only.
    const std::vector<std::string> reports = UnfoldedFields(header, "Authentication-Results");
    if (!reports.empty()) {
        const TAuthReport report = ParseAuthenticationResults(reports.front());
        const std::string server =
            report.ServerId.empty() ? TrText("mail", "The receiving server") : Shown(report.ServerId);
        // A DMARC pass silences the SPF and DKIM warnings; a DMARC fail is warned of whatever else
        // the report says.
        const bool dmarcPass = Reports(report, "dmarc", "pass");
        if (Reports(report, "dmarc", "fail"))
            warn(kWarnDmarcFail,
                 QT_TRANSLATE_NOOP("mail", "%1 reports that the sender's domain failed its DMARC check (dmarc=fail)"),
                 {server});
        // An SPF fail is warned of only when there is no DMARC pass and the message is not marked
        // as forwarded.
        if (Reports(report, "spf", "fail") && !dmarcPass && !forwarded)
            warn(kWarnSpfFail,
                 QT_TRANSLATE_NOOP(
                     "mail", "%1 reports that the sending server is not allowed to send for the domain (spf=fail)"),
                 {server});
        // A DKIM fail counts only when no signature passed: with two signatures, one failing and
        // one passing, nothing is warned.
        if (Reports(report, "dkim", "fail") && !dmarcPass && !Reports(report, "dkim", "pass"))
            warn(kWarnDkimFail,
                 QT_TRANSLATE_NOOP("mail", "%1 reports a signature that does not match the message (dkim=fail)"),
                 {server});
    }

    // A name that shows another address than the one the message comes from.
    if (!from.empty() && !address.empty()) {
        // The name's encoded words are decoded before the search, so an address written inside an
        // encoded word is found too.
        const std::string name = DecodeHeaderText(from.front().DisplayName);
        for (const std::string& shown : AddressesIn(name))
            if (!SameAddress(shown, address)) {
                warn(kWarnDisplayNameAddress,
                     QT_TRANSLATE_NOOP("mail", "The sender's name shows the address %1, but the message comes from %2"),
                     {Shown(shown), Shown(address)});
                // One warning at most: it names the first address in the name that differs from
                // the sender's, case aside.
                break;
            }
    }

    // Replies that go elsewhere than the sender's organisation.
    if (!domain.empty() && !forwarded) {
        const TListIdentity list = ListIdentity(header);
        const auto atList = [&](const std::string& d) {
            return SameOrganisation(d, list.PostDomain) || SameOrganisation(d, list.Id);
        };
        for (const TMailbox& reply : ParseMailboxes(UnfoldedField(header, "Reply-To"))) {
            const std::string replyDomain = DomainOf(reply.Address);
            if (replyDomain.empty() || SameOrganisation(replyDomain, domain))
                continue;
            // For a mailing list, a Reply-To or a sender within the organisation of the list's
            // post domain or its id passes.
            if (list.IsList && (atList(replyDomain) || atList(domain)))
                continue;
            warn(kWarnReplyToDomain, QT_TRANSLATE_NOOP("mail", "Replies go to %1, not to the sender's domain %2"),
                 {Shown(reply.Address), Shown(UnicodeDomain(domain).toStdString())});
            // Only the first Reply-To outside the organisation is named.
            break;
        }
    }

    // A domain that looks like another one. One in ASCII letters without a punycode label
    // reads as it is written, in one script.
    if (!domain.empty() && (!IsAscii(domain) || HasPunycodeLabel(domain))) {
        // readable is the domain with its punycode decoded; the script check runs on it, so a
        // punycode label that hides mixed scripts can raise both warnings.
        const QString readable = UnicodeDomain(domain);
        if (HasPunycodeLabel(domain))
            warn(kWarnPunycodeDomain,
                 QT_TRANSLATE_NOOP("mail", "The sender's domain %1 is written in punycode; it reads %2"),
                 {Shown(domain), Shown(readable.toStdString())});
        if (const std::set<QChar::Script> scripts = MixedScripts(readable); !scripts.empty()) {
            std::string names;
            // Names are joined pairwise in set order, so three scripts read "A and B and C".
            for (const QChar::Script script : scripts) {
                const std::string name = TrMarked("mail", ScriptName(script));
                names = names.empty() ? name : TrFilled("mail", QT_TRANSLATE_NOOP("mail", "%1 and %2"), {names, name});
            }
            warn(kWarnMixedScriptDomain, QT_TRANSLATE_NOOP("mail", "The sender's domain %1 mixes %2 letters"),
                 {Shown(readable.toStdString()), names});
        }
    }

    // Characters that reorder or hide part of the sender or the subject.
    const THiddenFound sender = HiddenIn(fromField);
    const THiddenFound subject = HiddenIn(UnfoldedField(header, "Subject"));
    // texts: what the sender and the subject, the sender alone or the subject alone holds
    const auto warnHidden = [&](const char* name, const std::vector<THiddenCharacter>& inSender,
                                const std::vector<THiddenCharacter>& inSubject, const char* const(&texts)[3]) {
        std::vector<THiddenCharacter> all = inSender;
        all.insert(all.end(), inSubject.begin(), inSubject.end());
        // The text is chosen by where the characters are: 0 when both the sender and the subject
        // hold some, 1 for the sender alone, 2 for the subject alone. The callers call only when
        // at least one list is non-empty, and the code-point list covers both.
        warn(name,
             texts[!inSender.empty() && !inSubject.empty() ? 0
                   : !inSender.empty()                     ? 1
                                                           : 2],
             {CodePointList(all)});
    };
    if (!sender.Bidi.empty() || !subject.Bidi.empty()) {
        // QT_TRANSLATE_NOOP only marks these texts for the catalogues; warn translates them when
        // it fills them in.
        static const char* const kBidi[3] = {
            QT_TRANSLATE_NOOP("mail",
                              "The sender and the subject hold characters that reverse the direction of the text (%1)"),
            QT_TRANSLATE_NOOP("mail", "The sender holds characters that reverse the direction of the text (%1)"),
            QT_TRANSLATE_NOOP("mail", "The subject holds characters that reverse the direction of the text (%1)")};
        warnHidden(kWarnBidiControls, sender.Bidi, subject.Bidi, kBidi);
    }
    if (!sender.Invisible.empty() || !subject.Invisible.empty()) {
        static const char* const kInvisible[3] = {
            QT_TRANSLATE_NOOP("mail", "The sender and the subject hold invisible or control characters (%1)"),
            QT_TRANSLATE_NOOP("mail", "The sender holds invisible or control characters (%1)"),
            QT_TRANSLATE_NOOP("mail", "The subject holds invisible or control characters (%1)")};
        warnHidden(kWarnInvisibleCharacters, sender.Invisible, subject.Invisible, kInvisible);
    }
    return warnings;
}

std::string WarningNames(const std::vector<TSenderWarning>& warnings)
{
    std::string names;
    // Names are joined by commas, without spaces, in the order SenderWarnings added them; no
    // warnings give an empty text.
    for (const TSenderWarning& warning : warnings)
        names.append(names.empty() ? "" : ",").append(warning.Name);
    return names;
}

std::string WarningReasons(const std::vector<TSenderWarning>& warnings)
{
    std::string reasons;
    // Reasons come one per line, in the same order as WarningNames.
    for (const TSenderWarning& warning : warnings)
        reasons.append(reasons.empty() ? "" : "\n").append(warning.Reason);
    return reasons;
}

}  // namespace skywren
