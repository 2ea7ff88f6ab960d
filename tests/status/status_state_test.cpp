// The status a bar shows: its class, the accounts and their counts, the lines of each format,
// and its form on the session bus (without a bus: the dictionaries a peer would send).

#include "settings/accounts_file.h"
#include "status/status_bus.h"
#include "status/status_format.h"
#include "status/status_state.h"
#include "support/accounts_fixture.h"
#include "support/temp_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace skywren::test {
namespace {

// kMorning comes before kNoon. The helpers below depend on this order to tell a current failure
// from one that a later success has ended.
const QDateTime kMorning = QDateTime::fromString("2026-12-12T08:00:00Z", Qt::ISODate);
const QDateTime kNoon = QDateTime::fromString("2026-12-12T12:00:00Z", Qt::ISODate);

// The display fields are copied from the raw From and Subject. The default of 2048 bytes is what
// the JSON case shows as "2.00 Kb", since 2048 / 1024 = 2.00.
TMessageRow Row(const std::string& account, int number, const std::string& from, const std::string& subject,
                int32_t bytes = 2048, const std::string& uid = "")
{
    TMessageRow row;
    row.Account = account;
    row.Number = number;
    row.From = from;
    row.Subject = subject;
    row.DisplayFrom = from;
    row.DisplaySubject = subject;
    row.Bytes = bytes;
    row.UniqueId = uid;
    return row;
}

// The last success is in the morning and the failure is at when, which defaults to noon. With the
// default, the failure comes after the success, so the account counts as failing.
TAccountHealth Failed(const std::string& reason, const QDateTime& when = kNoon)
{
    TAccountHealth health;
    health.LastSuccess = kMorning;
    health.LastFailure = when;
    health.LastError = reason;
    return health;
}

// Only a success at noon is set, with no failure and no error, so the account is not failing.
TAccountHealth Healthy()
{
    TAccountHealth health;
    health.LastSuccess = kNoon;
    return health;
}

// A state with these rows, and accounts ann@x and bob@x with the given health.
TStatusState State(std::vector<TMessageRow> rows, TAccountHealth ann = Healthy(), TAccountHealth bob = Healthy())
{
    // The health callback gets the first listed account's health for that address and bob's health
    // for any other address. The lambda captures ann and bob by reference, which is enough because
    // BuildStatusState runs before they go out of scope.
    TStatusState state = BuildStatusState(std::move(rows), {"ann@x", "bob@x"},
                                          [&](const std::string& address) { return address == "ann@x" ? ann : bob; });
    // A fixed LastCheck keeps the "last_check" field of the JSON lines predictable.
    state.LastCheck = kNoon;
    return state;
}

TEST(StatusState, ClassAndFailingAccounts)
{
    // This state has no accounts at all, only an AccountsError. The table expects the Error class
    // with zero failing accounts, so an unreadable accounts file alone makes the class Error.
    TStatusState accountsMissing = State({});
    accountsMissing.Accounts.clear();
    accountsMissing.AccountsError = "File corrupted";
    // A failure that a later success ended no longer counts.
    TAccountHealth recovered = Failed("timed out", kMorning);
    recovered.LastSuccess = kNoon;
    // Each case pairs a state with its class and its count of failing accounts. "never checked"
    // uses default health with neither success nor failure, and it gives None, not Error. "failure
    // wins over mail" shows that Error outranks New.
    const struct {
        const char* name;
        TStatusState state;
        TStatusClass expected;
        int failing;
    } cases[] = {
        {"nothing waits", State({}), TStatusClass::None, 0},
        {"never checked", State({}, TAccountHealth(), TAccountHealth()), TStatusClass::None, 0},
        {"mail waits", State({Row("ann@x", 1, "a", "b")}), TStatusClass::New, 0},
        {"recovered account", State({Row("ann@x", 1, "a", "b")}, recovered), TStatusClass::New, 0},
        {"an account failed", State({}, Healthy(), Failed("refused")), TStatusClass::Error, 1},
        {"failure wins over mail", State({Row("ann@x", 1, "a", "b")}, Healthy(), Failed("refused")),
         TStatusClass::Error, 1},
        {"both failed", State({}, Failed("x"), Failed("y")), TStatusClass::Error, 2},
        {"accounts file unreadable", accountsMissing, TStatusClass::Error, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.Class(), c.expected) << c.name;
        EXPECT_EQ(c.state.FailingAccounts(), c.failing) << c.name;
    }
    // These lowercase names are the "class" values that appear in the JSON and Waybar lines below.
    EXPECT_STREQ(StatusClassName(TStatusClass::None), "none");
    EXPECT_STREQ(StatusClassName(TStatusClass::New), "new");
    EXPECT_STREQ(StatusClassName(TStatusClass::Error), "error");
}

TEST(StatusState, EachAccountCountsItsOwnRowsInSlotOrder)
{
    std::vector<std::string> asked;
    // The rows come out of slot order and include one for gone@x, which is not in the list.
    // Accounts still follow the order of the given list, and the health callback is asked once for
    // each listed address, in order, and never for gone@x.
    const TStatusState state = BuildStatusState(
        {Row("bob@x", 1, "a", "b"), Row("ann@x", 1, "c", "d"), Row("bob@x", 2, "e", "f"), Row("gone@x", 1, "g", "h")},
        {"ann@x", "bob@x", "cid@x"}, [&](const std::string& address) {
            asked.push_back(address);
            return address == "bob@x" ? Failed("refused") : Healthy();
        });
    ASSERT_EQ(state.Accounts.size(), 3u);
    EXPECT_EQ(state.Accounts[0].Address, "ann@x");
    EXPECT_EQ(state.MessagesOf("ann@x"), 1);
    EXPECT_EQ(state.MessagesOf("bob@x"), 2);
    EXPECT_EQ(state.Accounts[1].Health.LastError, "refused");
    EXPECT_EQ(state.MessagesOf("cid@x"), 0);
    // A row of an account no longer in the file still waits and still counts.
    EXPECT_EQ(state.Count(), 4);
    EXPECT_EQ(asked, (std::vector<std::string>{"ann@x", "bob@x", "cid@x"}));
}

TEST(StatusState, AccountsComeFromTheAccountsFile)
{
    ScopedWorkDir dir;
    const THealthOf healthy = [](const std::string&) { return Healthy(); };

    // With no accounts file in the work directory, the state still records the path it looked for.
    // It gets an error text and an empty account list, and its class is Error.
    TStatusState state = ReadStatusState({}, healthy);
    EXPECT_EQ(state.AccountsError, "Error reading from file. Configure your mail account(s).");
    EXPECT_EQ(state.AccountsFile, dir.File("config/skywren/Ferrolin.dat"));  // the file it looked for
    EXPECT_TRUE(state.Accounts.empty());
    EXPECT_EQ(state.Class(), TStatusClass::Error);

    // 200 bytes of filler are not a readable accounts file, and this gives the other error text.
    WriteFileBytes(kAccountsFileName, QByteArray(200, 'x'));
    state = ReadStatusState({}, healthy);
    EXPECT_EQ(state.AccountsError, "File corrupted");

    // The accounts a check reaches: up to the first empty slot.
    WriteFileBytes(kAccountsFileName, RawAccountsFile("", {{"ann@x", "ann", "", "h", 110},
                                                           {"bob@x", "bob", "", "h", 110},
                                                           {},
                                                           {"late@x", "late", "", "h", 110}}));
    // The file lists accounts before and after an empty third slot, and only the two before the
    // gap are read. The bob@x row counts toward its account, and with both accounts healthy the
    // class is New.
    state = ReadStatusState({Row("bob@x", 1, "a", "b")}, healthy);
    EXPECT_EQ(state.AccountsError, "");
    ASSERT_EQ(state.Accounts.size(), 2u);
    EXPECT_EQ(state.Accounts[1].Address, "bob@x");
    EXPECT_EQ(state.MessagesOf("bob@x"), 1);
    EXPECT_EQ(state.Class(), TStatusClass::New);
}

// The state a check leaves comes from its result alone: rows, accounts with their health and
// how their check ended, the accounts file, the time.
TEST(StatusState, BuiltFromACheckResult)
{
    TCheckResult result;
    result.Rows = {Row("ann@x", 1, "a", "b"), Row("ann@x", 2, "c", "d")};
    result.Accounts = {{"ann@x", TAccountResult::Checked, 2, "", {}, Healthy()},
                       {"bob@x", TAccountResult::Failed, 0, "refused", {}, Failed("refused")}};
    result.Ended = kNoon;
    // StatusStateOf takes the rows, the accounts with their health and how their check ended, and
    // the check's end time from the result. The end time becomes LastCheck.
    const TStatusState state = StatusStateOf(result);
    EXPECT_EQ(state.Count(), 2);
    EXPECT_EQ(state.LastCheck, kNoon);
    EXPECT_EQ(state.AccountsError, "");
    ASSERT_EQ(state.Accounts.size(), 2u);
    EXPECT_EQ(state.Accounts[1].Address, "bob@x");
    EXPECT_EQ(state.Accounts[1].Health.LastError, "refused");
    EXPECT_EQ(state.Accounts[1].LastCheck, TAccountResult::Failed);
    EXPECT_EQ(state.MessagesOf("ann@x"), 2);
    // Both rows belong to ann@x, yet the class is Error because bob@x's health is failing.
    EXPECT_EQ(state.Class(), TStatusClass::Error);

    // Both file states map to the same error texts that ReadStatusState gives for a missing or an
    // unreadable file.
    TCheckResult missing;
    missing.AccountsFile = TAccountsFileState::Missing;
    EXPECT_EQ(StatusStateOf(missing).AccountsError, "Error reading from file. Configure your mail account(s).");
    missing.AccountsFile = TAccountsFileState::Damaged;
    EXPECT_EQ(StatusStateOf(missing).AccountsError, "File corrupted");
    EXPECT_EQ(StatusStateOf(missing).Class(), TStatusClass::Error);
}

// An account counts as not checked by how its check ended when the state knows it (a held or
// slept account was not checked, whatever its health says), else by its health.
TEST(StatusState, UncheckedAccounts)
{
    TAccountHealth recovered = Failed("timed out", kMorning);
    recovered.LastSuccess = kNoon;
    const struct {
        const char* name;
        std::optional<TAccountResult> lastCheck;
        TAccountHealth health;
        int unchecked;
    } cases[] = {
        {"checked", TAccountResult::Checked, Healthy(), 0},
        {"checked after failures", TAccountResult::Checked, recovered, 0},
        {"failed", TAccountResult::Failed, Failed("refused"), 1},
        {"held, healthy", TAccountResult::Held, Healthy(), 1},
        {"slept, healthy", TAccountResult::Slept, Healthy(), 1},
        {"unknown, healthy", std::nullopt, Healthy(), 0},
        {"unknown, never checked", std::nullopt, TAccountHealth(), 0},
        {"unknown, failing", std::nullopt, Failed("refused"), 1},
    };
    for (const auto& c : cases) {
        TStatusState state;
        // The first account is always checked and healthy, so the expected count depends only on
        // the second account. For example, "held, healthy" counts 1 because of how its check
        // ended, while "unknown, failing" counts 1 because of its health.
        state.Accounts = {{"ann@x", Healthy(), TAccountResult::Checked}, {"bob@x", c.health, c.lastCheck}};
        EXPECT_EQ(state.UncheckedAccounts(), c.unchecked) << c.name;
    }
}

// --- formats

TEST(StatusFormat, Names)
{
    // Names match exactly. The rejected list shows that the match is case-sensitive, that trailing
    // spaces are not trimmed, and that the empty name and unknown names give no format.
    EXPECT_EQ(StatusFormatNamed("plain"), TStatusFormat::Plain);
    EXPECT_EQ(StatusFormatNamed("json"), TStatusFormat::Json);
    EXPECT_EQ(StatusFormatNamed("waybar"), TStatusFormat::Waybar);
    EXPECT_EQ(StatusFormatNamed("polybar"), TStatusFormat::Polybar);
    for (const char* wrong : {"", "Plain", "JSON", "i3blocks", "plain "})
        EXPECT_FALSE(StatusFormatNamed(wrong).has_value()) << wrong;
}

TEST(StatusFormat, LinesOfEveryFormat)
{
    const TStatusState none = State({});
    const TStatusState two = State({Row("ann@x", 1, "Ann", "Hi"), Row("bob@x", 3, "Bob", "Yo")});
    const TStatusState failing = State({}, Healthy(), Failed("-ERR locked"));
    const TStatusState failingWithMail = State({Row("ann@x", 1, "Ann", "Hi")}, Healthy(), Failed("-ERR locked"));
    // In the expected lines, a count of zero with hideZero gives an empty line unless an account
    // is failing. Polybar marks a failure with " !" after the count. The JSON keys appear sorted,
    // and the bytes and the "size" text are both given, for example 2048 as "2.00 Kb".
    const struct {
        const char* name;
        const TStatusState& state;
        TStatusFormat format;
        bool hideZero;
        std::string expected;
    } cases[] = {
        {"plain none", none, TStatusFormat::Plain, false, "0"},
        {"plain none hidden", none, TStatusFormat::Plain, true, ""},
        {"plain two", two, TStatusFormat::Plain, true, "2"},
        {"plain failing", failing, TStatusFormat::Plain, false, "0"},
        // A failure is never hidden: it is what the user needs to see.
        {"plain failing not hidden", failing, TStatusFormat::Plain, true, "0"},
        {"polybar none", none, TStatusFormat::Polybar, false, "0"},
        {"polybar none hidden", none, TStatusFormat::Polybar, true, ""},
        {"polybar two", two, TStatusFormat::Polybar, false, "2"},
        {"polybar failing", failing, TStatusFormat::Polybar, true, "0 !"},
        {"polybar failing with mail", failingWithMail, TStatusFormat::Polybar, false, "1 !"},
        {"waybar none", none, TStatusFormat::Waybar, false,
         R"({"alt":"none","class":"none","text":"0","tooltip":"Skywren by Varrow\nNo messages waiting"})"},
        {"waybar none hidden", none, TStatusFormat::Waybar, true, ""},
        {"waybar two", two, TStatusFormat::Waybar, true,
         R"({"alt":"new","class":"new","text":"2","tooltip":"Skywren by Varrow\n2 messages waiting"})"},
        // The failure's line is the notification icon's (its time is the desktop's format).
        {"waybar failing", failing, TStatusFormat::Waybar, true,
         std::string(R"({"alt":"error","class":"error","text":"0","tooltip":"Skywren by Varrow\nNo messages waiting\n)")
             .append("bob@x failed at ")
             .append(MomentText(kNoon, kNoon))
             .append(R"(: -ERR locked"})")},
        {"json none hidden", none, TStatusFormat::Json, true, ""},
        {"json two", two, TStatusFormat::Json, false,
         R"({"accounts":[)"
         R"({"address":"ann@x","failing":false,"last_error":"","last_failure":"","last_success":"2026-12-12T12:00:00Z","messages":1},)"
         R"({"address":"bob@x","failing":false,"last_error":"","last_failure":"","last_success":"2026-12-12T12:00:00Z","messages":1}],)"
         R"("accounts_error":"","checking":false,"class":"new","count":2,"last_check":"2026-12-12T12:00:00Z","messages":[)"
         R"({"account":"ann@x","bytes":2048,"from":"Ann","number":1,"size":"2.00 Kb","subject":"Hi","uid":""},)"
         R"({"account":"bob@x","bytes":2048,"from":"Bob","number":3,"size":"2.00 Kb","subject":"Yo","uid":""}]})"},
    };
    // kNoon is passed as now, so the failure's moment in the Waybar tooltip takes the same-day
    // form of MomentText.
    for (const auto& c : cases)
        EXPECT_EQ(FormatStatus(c.state, c.format, c.hideZero, kNoon), c.expected) << c.name;
}

TEST(StatusFormat, JsonCarriesHealthAndNeverHasAControlByte)
{
    // From a server: every kind of control character, invalid UTF-8, and a huge size.
    const std::string hostile = std::string("a\x1b[2Jb\x07\x7f") + "\xc2\x9b" + "c\xff\n";
    // Hostile text fills the From, the Subject and ann's last error. The uid carries a control
    // byte, and the size of 2,000,000,000 bytes still fits the int32_t field.
    TStatusState state = State({Row("ann@x", 1, hostile, hostile, 2000000000, "u\x01")}, Failed(hostile));
    state.Checking = true;
    const std::string line = FormatStatus(state, TStatusFormat::Json, false);
    // Every byte of the line must be at least 0x20 and not 0x7F. This means that even the newline
    // inside the strings has to be escaped.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int(byte) << " in " << line;
    }
    EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << "a C1 control as UTF-8";
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    ASSERT_TRUE(json.isObject()) << line;
    const QJsonObject object = json.object();
    EXPECT_TRUE(object["checking"].toBool());
    EXPECT_EQ(object["class"].toString(), "error");
    const QJsonObject message = object["messages"].toArray()[0].toObject();
    // The characters themselves survive, escaped (bytes that are not UTF-8 are read as Latin-1).
    EXPECT_EQ(message["subject"].toString(), QString::fromLatin1(hostile.data(), qsizetype(hostile.size())));
    // The worked size is 2,000,000,000 / 1024 = 1,953,125.00 exactly, which is shown with
    // thousands separators and two decimals.
    EXPECT_EQ(message["size"].toString(), "1,953,125.00 Kb");
    // Besides the "size" text, the exact byte count is carried as a JSON number.
    EXPECT_EQ(message["bytes"].toInteger(), 2000000000);
    const QJsonObject ann = object["accounts"].toArray()[0].toObject();
    EXPECT_TRUE(ann["failing"].toBool());
    // These are the moments from Failed(): the failure at kNoon and the earlier success at
    // kMorning.
    EXPECT_EQ(ann["last_failure"].toString(), "2026-12-12T12:00:00Z");
    EXPECT_EQ(ann["last_success"].toString(), "2026-12-12T08:00:00Z");
    EXPECT_EQ(ann["last_error"].toString(), QString::fromLatin1(hostile.data(), qsizetype(hostile.size())));
    EXPECT_FALSE(object["accounts"].toArray()[1].toObject()["failing"].toBool());
}

TEST(StatusFormat, WaybarTextIsMarkupSafe)
{
    // Pango markup: a stray & or < would make waybar drop the whole module's text.
    const TStatusState state = State({Row("ann@x", 1, "a", "b")}, Healthy(), Failed("-ERR <b>Tom & Jerry</b>\x1b[31m"));
    const std::string line = FormatStatus(state, TStatusFormat::Waybar, false, kNoon);
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    ASSERT_TRUE(json.isObject()) << line;
    const QString tooltip = json.object()["tooltip"].toString();
    // The reason's &, < and > come out as entities, and the control byte comes out as '?'.
    EXPECT_TRUE(tooltip.contains("-ERR &lt;b&gt;Tom &amp; Jerry&lt;/b&gt;?[31m")) << tooltip.toStdString();
    EXPECT_FALSE(tooltip.contains('<'));
    EXPECT_EQ(json.object()["text"].toString(), "1");
    EXPECT_EQ(json.object()["class"].toString(), "error");
}

// --- the state's form on the bus

TEST(StatusBus, StateSurvivesTheDictionaries)
{
    // This is a failing health that also carries a login time and a login delay, which the round
    // trip must keep.
    TAccountHealth limited = Failed("-ERR [IN-USE] mailbox locked");
    limited.LastLogin = kNoon;
    limited.LoginDelay = 300;
    // The first row has non-ASCII display text and a uid. The second row has empty strings and
    // zero bytes, so empty values must survive the round trip too.
    TStatusState state = State({Row("ann@x", 1, "Jürgen <j@x>", "Grüße", 4096, "uid-1"), Row("bob@x", 7, "", "", 0)},
                               Healthy(), limited);
    state.Checking = true;
    // A non-ASCII path checks that AccountsFile survives as text in both directions.
    state.AccountsFile = QString::fromUtf8("/home/j\xC3\xBCrgen/.config/skywren/Ferrolin.dat");
    const QVariantMap map = StatusToBus(state);
    // Count is sent as an unsigned integer and equals the number of rows.
    EXPECT_EQ(map["Count"].toUInt(), 2u);

    const TStatusState back = StatusFromBus(map);
    EXPECT_TRUE(back.Checking);
    EXPECT_EQ(back.AccountsFile, state.AccountsFile);
    EXPECT_EQ(back.LastCheck, kNoon);
    ASSERT_EQ(back.Rows.size(), 2u);
    EXPECT_EQ(back.Rows[0].Account, "ann@x");
    EXPECT_EQ(back.Rows[0].Number, 1);
    EXPECT_EQ(back.Rows[0].DisplayFrom, "Jürgen <j@x>");
    EXPECT_EQ(back.Rows[0].DisplaySubject, "Grüße");
    EXPECT_EQ(back.Rows[0].Bytes, 4096);
    EXPECT_EQ(back.Rows[0].UniqueId, "uid-1");
    EXPECT_EQ(back.Rows[1].Number, 7);
    ASSERT_EQ(back.Accounts.size(), 2u);
    EXPECT_EQ(back.Accounts[1].Address, "bob@x");
    EXPECT_EQ(back.MessagesOf("bob@x"), 1);
    // The back-converted health is still failing, because its last failure comes after its last
    // success.
    EXPECT_TRUE(back.Accounts[1].Health.Failing());
    EXPECT_EQ(back.Accounts[1].Health.LastError, "-ERR [IN-USE] mailbox locked");
    EXPECT_EQ(back.Accounts[1].Health.LastLogin, kNoon);
    EXPECT_EQ(back.Accounts[1].Health.LoginDelay, 300);
    // Every format reads the same from either side.
    for (const TStatusFormat format :
         {TStatusFormat::Plain, TStatusFormat::Json, TStatusFormat::Waybar, TStatusFormat::Polybar})
        EXPECT_EQ(FormatStatus(back, format, false, kNoon), FormatStatus(state, format, false, kNoon));
}

TEST(StatusBus, WhateverAPeerSendsReadsAsAState)
{
    // Anyone on the session bus can own the name while Skywren does not: values of the wrong
    // type read as missing, and nothing breaks.
    const struct {
        const char* name;
        QVariantMap map;
    } cases[] = {
        {"empty", {}},
        {"wrong types",
         {{"Count", "many"},
          {"Checking", 1},
          {"LastCheck", 42},
          {"Messages", "none"},
          {"Accounts", QVariantList{1, 2}},
          {"AccountsError", QVariantList{}}}},
        {"bad dates", {{"LastCheck", "yesterday"}}},
        {"rows of wrong types",
         {{"Messages", QVariant::fromValue(QList<QVariantMap>{{{"Number", "1"}, {"Bytes", qint64(1) << 40}},
                                                              {{"Account", 7}, {"From", true}}})}}},
    };
    // Whatever the map holds, the result is a usable state. Wrong or missing values come back as
    // false, invalid, empty or zero, and any rows that survive carry only zeroed or empty fields.
    // The plain line is the row count as text, for example "0" when no rows survive.
    for (const auto& c : cases) {
        const TStatusState state = StatusFromBus(c.map);
        EXPECT_FALSE(state.Checking) << c.name;
        EXPECT_FALSE(state.LastCheck.isValid()) << c.name;
        EXPECT_TRUE(state.Accounts.empty()) << c.name;
        for (const TMessageRow& row : state.Rows) {
            EXPECT_EQ(row.Number, 0) << c.name;
            EXPECT_EQ(row.Bytes, 0) << c.name;
            EXPECT_EQ(row.Account, "") << c.name;
        }
        EXPECT_EQ(FormatStatus(state, TStatusFormat::Plain, false), std::to_string(state.Rows.size())) << c.name;
    }
}

}  // namespace
}  // namespace skywren::test
