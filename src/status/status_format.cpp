/*
 * Renders a status state as one line for a status bar or a script. FormatStatus first asks for the
 * state's class and returns an empty line when hideZero is set and the class is none. It then
 * switches on the format: plain and polybar build on the message count, json hands off to
 * StatusJson, and waybar builds a small object whose text and tooltip pass through MarkupText.
 * Every JSON line goes through JsonLine, which writes the document compactly and then escapes the
 * DEL and C1 bytes that QJsonDocument leaves raw.
 */
#include "status/status_format.h"

#include "mail/list_texts.h"
#include "platform/text.h"
#include "status/status_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace skywren {

namespace {

QString TimeText(const QDateTime& when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
}

// JSON leaves DEL and the C1 controls (U+0080 to U+009F) as they are; a terminal may act on
// them, so they are written as escapes too. Both can only stand inside strings.
std::string EscapeRemainingControls(const QByteArray& json)
{
    std::string out;
    out.reserve(static_cast<size_t>(json.size()));
    // Lowercase hex digits, indexed by a nibble.
    static const char kHex[] = "0123456789abcdef";
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte == 0x7F) {
            out += "\\u007f";
        } else if (byte == 0xC2 && i + 1 < json.size() && static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(json[i + 1]) <= 0x9F) {
            const auto c1 = static_cast<unsigned char>(json[++i]);
            out += "\\u00";
            out += kHex[c1 >> 4];
            out += kHex[c1 & 15];
        } else {
            // Every other byte passes unchanged, including the bytes of other multibyte UTF-8
            // characters.
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string JsonLine(const QJsonObject& object)
{
    // Compact output has no line breaks, so the object is a single line.
    return EscapeRemainingControls(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text for Pango markup: & < > escaped, line ends kept, every other control character
// (which the markup parser refuses) shown as "?".
QString MarkupText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Works on UTF-16 units; surrogates lie above 0x9F and pass unchanged, so characters
        // beyond the BMP survive.
        const char16_t u = c.unicode();
        if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else if (u == '\n')
            out += c;
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QLatin1Char('?');
        else
            out += c;
    }
    return out;
}

QString CountText(const TStatusState& state)
{
    // The count is the number of rows.
    return QString::number(state.Count());
}

}  // namespace

std::optional<TStatusFormat> StatusFormatNamed(std::string_view name)
{
    // Names match exactly and are case-sensitive: "JSON" gives none.
    if (name == "plain")
        return TStatusFormat::Plain;
    if (name == "json")
        return TStatusFormat::Json;
    if (name == "waybar")
        return TStatusFormat::Waybar;
    if (name == "polybar")
        return TStatusFormat::Polybar;
    return std::nullopt;
}

std::string StatusJson(const TStatusState& state)
{
    QJsonArray messages;
    for (const TMessageRow& row : state.Rows) {
        // "bytes" carries the raw number, and "size" carries the same value as text from SizeText.
        messages.append(QJsonObject{
            {"account", ToDisplay(row.Account)},
            {"number", row.Number},
            {"from", ToDisplay(row.DisplayFrom)},
            {"subject", ToDisplay(row.DisplaySubject)},
            {"bytes", static_cast<qint64>(row.Bytes)},
            {"size", QString::fromStdString(SizeText(row.Bytes, ',', '.'))},
            {"uid", ToDisplay(row.UniqueId)},
        });
    }
    QJsonArray accounts;
    for (const TAccountStatus& account : state.Accounts) {
        accounts.append(QJsonObject{
            {"address", ToDisplay(account.Address)},
            {"messages", state.MessagesOf(account.Address)},
            {"failing", account.Health.Failing()},
            {"needs_sign_in", account.NeedsSignIn},
            {"last_success", TimeText(account.Health.LastSuccess)},
            {"last_failure", TimeText(account.Health.LastFailure)},
            {"last_error", ToDisplay(account.Health.LastError)},
        });
    }
    return JsonLine(QJsonObject{
        {"count", state.Count()},
        {"class", StatusClassName(state.Class())},
        {"checking", state.Checking},
        {"last_check", TimeText(state.LastCheck)},
        {"accounts_error", ToDisplay(state.AccountsError)},
        {"messages", messages},
        {"accounts", accounts},
    });
}

std::string FormatStatus(const TStatusState& state, TStatusFormat format, bool hideZero, const QDateTime& now)
{
    const TStatusClass statusClass = state.Class();
    // The class is none only with no rows, no accounts error and no failing account. Zero rows
    // with one failing account gives error, so the line is still shown.
    if (hideZero && statusClass == TStatusClass::None)
        return {};
    switch (format) {
    case TStatusFormat::Plain:
        return CountText(state).toStdString();
    case TStatusFormat::Json:
        return StatusJson(state);
    case TStatusFormat::Waybar: {
        // alt and class carry the same name, so the bar can pick a format or a style by either
        // one.
        const QString className = QString::fromLatin1(StatusClassName(statusClass));
        return JsonLine(QJsonObject{
            {"text", MarkupText(CountText(state))},
            {"alt", className},
            {"class", className},
            {"tooltip", MarkupText(ToDisplay(StatusTooltip(state.Count(), state.Accounts, now)))},
        });
    }
    case TStatusFormat::Polybar:
        // " !" follows any error class, which also covers an unreadable accounts file and an
        // account that needs sign-in: 3 messages plus a failing account gives "3 !".
        return (CountText(state) + (statusClass == TStatusClass::Error ? QLatin1String(" !") : QLatin1String("")))
            .toStdString();
    }
    // Reached only for a value outside the enum.
    return {};
}

}  // namespace skywren
