// What one log-in learns of a server's log-in delay, and when a check's rows are news.

#include "mail/check_run.h"
#include "mail/login_delay.h"
#include "pop3/extensions.h"

#include <gtest/gtest.h>

using namespace skywren;

namespace {

using TCapabilities = std::vector<std::string>;

// One case: capability lines before and after the log-in; askedAfter false passes no after list at
// all; known is the delay held from earlier; expected is the result.
struct DelayCase {
    const char* what;
    TCapabilities before;
    bool askedAfter;
    TCapabilities after;
    int known;
    int expected;
};

// The unique id joins account and number, so rows of different accounts never share one.
TMessageRow Row(const std::string& account, int number)
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.UniqueId = account + "-" + std::to_string(number);
    return row;
}

// A kept account's rows come from the last listing, so its result is Held; any other is Checked.
TAccountOutcome Outcome(const std::string& address, int messages, bool kept)
{
    TAccountOutcome outcome;
    outcome.Address = address;
    outcome.Messages = messages;
    outcome.RowsKept = kept;
    outcome.Result = kept ? TAccountResult::Held : TAccountResult::Checked;
    return outcome;
}

}  // namespace

// The rows fix the order: a value after the log-in wins even when smaller, and one that cannot be
// read gives 0, not the earlier value. An after list without LOGIN-DELAY falls back to the value
// before. Not asked after: a per-user value before gives the larger of it and the known one (60 vs
// 900 gives 900), while one for everybody wins outright (60). A negative known value gives 0, and
// anything beyond a day is cut to kMostLoginDelay.
TEST(LoginDelayFound, TheValueAfterTheLogInWinsThenTheOneBeforeThenWhatWasKnown)
{
    const DelayCase cases[] = {
        {"announced after the log-in only", {"USER"}, true, {"LOGIN-DELAY 600"}, 0, 600},
        {"the user's own value after the log-in", {"LOGIN-DELAY 60 USER"}, true, {"LOGIN-DELAY 900"}, 0, 900},
        {"a smaller value after the log-in", {"LOGIN-DELAY 900 USER"}, true, {"login-delay 120"}, 900, 120},
        {"the list after the log-in names none", {"LOGIN-DELAY 300"}, true, {"TOP", "UIDL"}, 0, 300},
        {"CAPA refused after the log-in", {"LOGIN-DELAY 300"}, false, {}, 900, 300},
        {"no delay before or after", {"TOP"}, true, {"TOP"}, 300, 0},
        {"not asked after, none before: what was known", {"TOP"}, false, {}, 300, 300},
        {"not asked after, none known", {}, false, {}, 0, 0},
        {"per user, not asked after: the larger", {"LOGIN-DELAY 60 USER"}, false, {}, 900, 900},
        {"per user, not asked after, less known", {"LOGIN-DELAY 600 USER"}, false, {}, 120, 600},
        {"for everybody, not asked after", {"LOGIN-DELAY 60"}, false, {}, 900, 60},
        {"unreadable after the log-in", {"LOGIN-DELAY 300"}, true, {"LOGIN-DELAY soon"}, 0, 0},
        {"a known value out of range", {}, false, {}, -5, 0},
        {"beyond a day", {}, true, {"LOGIN-DELAY 99999999999"}, 0, kMostLoginDelay},
    };
    // Not asking after the log-in passes a null list, which differs from passing an empty one.
    for (const DelayCase& c : cases)
        EXPECT_EQ(LoginDelayFound(c.before, c.askedAfter ? &c.after : nullptr, c.known), c.expected) << c.what;
}

// News means rows beyond those listed before. A kept account's rows never count, even when a
// failure took them out of the earlier list, but a first check that keeps nothing is news.
TEST(MoreMailThanBefore, RowsKeptFromTheLastListingAreNoNews)
{
    const std::vector<TMessageRow> three = {Row("a@x", 1), Row("a@x", 2), Row("b@x", 1)};
    const std::vector<TMessageRow> four = {Row("a@x", 1), Row("a@x", 2), Row("b@x", 1), Row("b@x", 2)};
    struct Case {
        const char* what;
        std::vector<TMessageRow> before;  // the list before the run
        std::vector<TMessageRow> rows;    // the run's
        std::vector<TAccountOutcome> accounts;
        bool expected;
    };
    const Case cases[] = {
        {"the same rows listed anew", three, three, {Outcome("a@x", 2, false), Outcome("b@x", 1, false)}, false},
        {"one more listed anew", three, four, {Outcome("a@x", 2, false), Outcome("b@x", 2, false)}, true},
        {"a kept, b as before", three, three, {Outcome("a@x", 2, true), Outcome("b@x", 1, false)}, false},
        {"a kept, b has one more", three, four, {Outcome("a@x", 2, true), Outcome("b@x", 2, false)}, true},
        {"a kept after a failure took its rows from the list",
         {Row("b@x", 1)},
         three,
         {Outcome("a@x", 2, true), Outcome("b@x", 1, false)},
         false},
        {"every account kept", {}, three, {Outcome("a@x", 2, true), Outcome("b@x", 1, true)}, false},
        {"the first check lists them", {}, three, {Outcome("a@x", 2, false), Outcome("b@x", 1, false)}, true},
    };
    // Each result carries only the rows and account outcomes the comparison reads.
    for (const Case& c : cases) {
        TCheckResult result;
        result.Rows = c.rows;
        result.Accounts = c.accounts;
        EXPECT_EQ(MoreMailThanBefore(c.before, result), c.expected) << c.what;
    }
}
