/*
 * Checks the texts of the status tooltip and its parts. The tooltip's first line says no accounts
 * are set up when the account list is empty; otherwise it gives the waiting count, whose wording
 * follows the plural forms of the current language. It then adds one line for each account whose
 * last failure is not followed by a success, giving the moment of the failure and its reason, cut
 * short and with any bar character replaced. MomentText shows the time of day on the same day and
 * adds the date on another day.
 */
#include "mail/list_texts.h"
#include "status/status_text.h"
#include "support/scoped_language.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

// There is no offset in the string, so this moment is read as local time.
const QDateTime kNow = QDateTime::fromString("2026-12-12T15:00:00", Qt::ISODate);

// Only a failure is set, with no success, so the account counts as failing.
TAccountStatus Failed(const std::string& address, const QDateTime& when, const std::string& reason)
{
    TAccountStatus status{address, {}};
    status.Health.LastFailure = when;
    status.Health.LastError = reason;
    return status;
}

// The success a minute ago comes after the failure an hour ago, so the account is not listed, even
// though its LastError is still set.
TAccountStatus Good(const std::string& address)
{
    TAccountStatus status{address, {}};
    status.Health.LastSuccess = kNow.addSecs(-60);
    status.Health.LastFailure = kNow.addSecs(-3600);  // failed before, fine since
    status.Health.LastError = "old trouble";
    return status;
}

}  // namespace

TEST(StatusText, TooltipNamesTheCountAndEveryAccountWhoseLastCheckFailed)
{
    const QDateTime earlier = kNow.addSecs(-120);
    const QDateTime yesterday = kNow.addDays(-1);
    struct Case {
        const char* name;
        int waiting;
        std::vector<TAccountStatus> accounts;
        std::string expected;
    };
    // An empty reason drops the colon. A 300-character reason is cut to 60 characters followed by
    // "...". A '|' in the reason becomes '/'.
    const std::vector<Case> cases = {
        {"no accounts", 0, {}, "Skywren by Varrow\nNo accounts set up"},
        {"all good, nothing", 0, {Good("ann@example.org")}, "Skywren by Varrow\nNo messages waiting"},
        {"one waiting", 1, {Good("ann@example.org")}, "Skywren by Varrow\n1 message waiting"},
        {"one failing",
         3,
         {Good("ann@example.org"), Failed("bob@example.org", earlier, "Connection refused")},
         "Skywren by Varrow\n3 messages waiting\nbob@example.org failed at " + TimeOfDay(earlier.time()) +
             ": Connection refused"},
        {"failed yesterday, no reason",
         0,
         {Failed("bob@example.org", yesterday, "")},
         "Skywren by Varrow\nNo messages waiting\nbob@example.org failed at " + MomentText(yesterday, kNow)},
        {"long reason cut",
         0,
         {Failed("bob@example.org", earlier, std::string(300, 'x'))},
         "Skywren by Varrow\nNo messages waiting\nbob@example.org failed at " + TimeOfDay(earlier.time()) + ": " +
             std::string(60, 'x') + "..."},
        {"a bar stays in the tooltip",
         0,
         {Failed("bob@example.org", earlier, "-ERR a|b")},
         "Skywren by Varrow\nNo messages waiting\nbob@example.org failed at " + TimeOfDay(earlier.time()) +
             ": -ERR a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusTooltip(c.waiting, c.accounts, kNow), c.expected) << c.name;
}

TEST(StatusText, AMomentOfAnotherDayShowsItsDate)
{
    const QDateTime yesterday = kNow.addDays(-1);
    // Five seconds before now is the same day, so MomentText gives just the time of day. For
    // yesterday it gives a longer text that still contains that time.
    EXPECT_EQ(MomentText(kNow.addSecs(-5), kNow), TimeOfDay(kNow.addSecs(-5).time()));
    const std::string text = MomentText(yesterday, kNow);
    EXPECT_NE(text, TimeOfDay(yesterday.time()));
    EXPECT_NE(text.find(TimeOfDay(yesterday.time())), std::string::npos);
}

// Counted texts take the plural form of the catalogue's language.
TEST(StatusText, CountsTakeTheLanguagesPluralForms)
{
    const struct {
        const char* language;
        int waiting;
        std::string text;
    } cases[] = {
        {"en", 0, "No messages waiting"},  {"en", 1, "1 message waiting"},      {"en", 2, "2 messages waiting"},
        {"en", 21, "21 messages waiting"}, {"de", 0, "Keine Nachrichten"},      {"de", 1, "1 Nachricht wartet"},
        {"de", 2, "2 Nachrichten warten"}, {"de", 21, "21 Nachrichten warten"}, {"C", 1, "1 message waiting"},
        {"fr", 2, "2 messages waiting"},
    };
    // The "C" and "fr" cases expect the English texts. The German cases show that the words change
    // with the count as well as with the number.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.waiting));
        const test::ScopedLanguage language(c.language);
        EXPECT_EQ(WaitingText(c.waiting), c.text);
    }
    const test::ScopedLanguage german("de");
    // Under German, the failure line of the tooltip is translated as well, while the reason stays
    // as it was.
    EXPECT_EQ(StatusTooltip(1, {Failed("a@x", kNow.addSecs(-60), "refused")}, kNow),
              "Skywren by Varrow\n1 Nachricht wartet\na@x fehlgeschlagen um " + TimeOfDay(kNow.addSecs(-60).time()) +
                  ": refused");
}
