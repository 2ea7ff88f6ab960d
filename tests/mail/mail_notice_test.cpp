// The notice of new mail: who wrote what, for the messages no list showed before.

#include "mail/mail_notice.h"

#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

TMessageRow Row(const std::string& account, const std::string& uid, const std::string& from, const std::string& subject,
                const std::string& messageId = {})
{
    TMessageRow row;
    row.Account = account;
    row.UniqueId = uid;
    row.From = from;
    row.Subject = subject;
    row.DisplayFrom = from;
    row.DisplaySubject = subject;
    row.MessageId = messageId;
    row.Bytes = 100;
    return row;
}

struct LineCase {
    const char* from;
    const char* subject;
    const char* line;
};

class NoticeLineTest : public testing::TestWithParam<LineCase> {};

}  // namespace

TEST_P(NoticeLineTest, NamesTheSenderAndTheSubject)
{
    EXPECT_EQ(NoticeLine(Row("a@x", "1", GetParam().from, GetParam().subject)), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, NoticeLineTest,
    testing::Values(LineCase{"Ann Smith <ann@example.org>", "Lunch", "Ann Smith: Lunch"},
                    LineCase{"\"Smith, Ann\" <ann@example.org>", "Lunch", "Smith, Ann: Lunch"},
                    LineCase{"<ann@example.org>", "Lunch", "ann@example.org: Lunch"},
                    LineCase{"ann@example.org", "Lunch", "ann@example.org: Lunch"},
                    LineCase{"Jürgen Müller <j@example.de>", "Grüße ✈", "Jürgen Müller: Grüße ✈"},
                    LineCase{"", "", "(no sender): (no subject)"},
                    // A name with a "<" of its own: the last one starts the address.
                    LineCase{"a <b> c <d@x>", "s", "a <b> c: s"},
                    // At most 80 characters, with no blank before the "…".
                    LineCase{"Ann <a@x>",
                             "0123456789012345678901234567890123456789012345678901234567890123456789012345",
                             "Ann: 01234567890123456789012345678901234567890123456789012345678901234567890123…"},
                    LineCase{"Ann <a@x>",
                             "0123456789012345678901234567890123456789012345678901234567890123456789012 45",
                             "Ann: 0123456789012345678901234567890123456789012345678901234567890123456789012…"}));

// The cut never splits a character that takes two UTF-16 units.
TEST(NoticeLine, ACutNeverSplitsACharacter)
{
    std::string emoji;
    for (int i = 0; i < 40; ++i)
        emoji += "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const QString even = QString::fromStdString(NoticeLine(Row("a@x", "1", "Ann <a@x>", emoji)));
    const QString odd =
        QString::fromStdString(NoticeLine(Row("a@x", "1", "Ann <a@x>", std::string("x").append(emoji))));
    for (const QString& line : {even, odd}) {
        EXPECT_LE(line.size(), kMaxNoticeLineLength);
        EXPECT_TRUE(line.endsWith(QChar(0x2026)));
        EXPECT_FALSE(line.at(line.size() - 2).isHighSurrogate()) << line.toStdString();
        EXPECT_TRUE(line.isValidUtf16()) << line.toStdString();
    }
    EXPECT_EQ(even.size(), 5 + 37 * 2 + 1);
    EXPECT_EQ(odd.size(), 6 + 36 * 2 + 1);
}

TEST(NewMailNotice, NamesFiveThenCountsTheRest)
{
    std::vector<TMessageRow> fresh;
    EXPECT_EQ(NewMailNotice(fresh), "You've got mail !");
    for (int i = 1; i <= 8; ++i) {
        const QString n = QString::number(i);
        fresh.push_back(Row("a@x", n.toStdString(), QString("S%1 <s@x>").arg(n).toStdString(),
                            QString("M%1").arg(n).toStdString()));
    }
    EXPECT_EQ(NewMailNotice({fresh.begin(), fresh.begin() + 5}),
              "You've got mail !\nS1: M1\nS2: M2\nS3: M3\nS4: M4\nS5: M5");
    EXPECT_EQ(NewMailNotice({fresh.begin(), fresh.begin() + 6}),
              "You've got mail !\nS1: M1\nS2: M2\nS3: M3\nS4: M4\nS5: M5\nand 1 more");
    EXPECT_EQ(NewMailNotice(fresh), "You've got mail !\nS1: M1\nS2: M2\nS3: M3\nS4: M4\nS5: M5\nand 3 more");
}

TEST(NoticeMemory, OnlyMessagesNoListShowedBeforeAreFresh)
{
    TNoticeMemory memory;
    const std::vector<TMessageRow> first{Row("a@x", "u1", "A <a@x>", "one"), Row("b@x", "u1", "B <b@x>", "two")};
    EXPECT_EQ(memory.Fresh(first).size(), 2u);  // the same unique id on another account is another message
    memory.Remember(first);
    EXPECT_TRUE(memory.Fresh(first).empty());

    // Renumbered, and one new: only the new one, by its unique id, whatever its number.
    std::vector<TMessageRow> second{Row("b@x", "u1", "B <b@x>", "two"), Row("a@x", "u2", "C <c@x>", "three"),
                                    Row("a@x", "u1", "A <a@x>", "one")};
    second[0].Number = 5;
    const std::vector<TMessageRow> fresh = memory.Fresh(second);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Subject, "three");

    // A check that failed listed nothing; the messages it lists again are not new.
    memory.Remember({});
    EXPECT_EQ(memory.Fresh(second).size(), 1u);
}

TEST(NoticeMemory, WithoutUniqueIdsTheMessageIdAndThenTheHeaderTellMessagesApart)
{
    TNoticeMemory memory;
    memory.Remember({Row("a@x", "", "A <a@x>", "one", "<m1@x>"), Row("a@x", "", "B <b@x>", "two")});
    const std::vector<TMessageRow> fresh =
        memory.Fresh({Row("a@x", "", "A <a@x>", "one", "<m1@x>"), Row("a@x", "", "B <b@x>", "two"),
                      Row("a@x", "", "A <a@x>", "one", "<m2@x>"), Row("a@x", "", "B <b@x>", "two (again)"),
                      Row("a@x", "", "B <b@x>", "two (again)")});
    ASSERT_EQ(fresh.size(), 2u);  // a message listed twice is named once
    EXPECT_EQ(fresh[0].MessageId, "<m2@x>");
    EXPECT_EQ(fresh[1].Subject, "two (again)");
}

TEST(NoticeMemory, KeepsNoMoreThanItsLimit)
{
    TNoticeMemory memory;
    std::vector<TMessageRow> many;
    for (std::size_t i = 0; i < TNoticeMemory::kMaxRemembered; ++i)
        many.push_back(Row("a@x", QString("u%1").arg(i).toStdString(), "A <a@x>", "s"));
    memory.Remember(many);
    const std::vector<TMessageRow> current{Row("a@x", "new", "N <n@x>", "n")};
    memory.Remember(current);  // beyond the limit: only the current list is kept
    EXPECT_TRUE(memory.Fresh(current).empty());
    EXPECT_EQ(memory.Fresh({many[0]}).size(), 1u);
}

// An account that comes to need sign-in is told of once; the checks that follow while it still
// does say nothing; after a sign-in (any other result) a new refusal is told of again.
TEST(SignInNotices, OneNoticeWhenAnAccountComesToNeedSignIn)
{
    const auto outcome = [](const std::string& address, TAccountResult result) {
        TAccountOutcome account;
        account.Address = address;
        account.Result = result;
        if (result == TAccountResult::NeedsSignIn)
            account.Reason = "needs sign-in: invalid_grant";
        return account;
    };
    const auto check = [&](std::vector<TAccountOutcome> accounts) {
        TCheckResult result;
        result.Accounts = std::move(accounts);
        return result;
    };
    TSignInNotices notices;
    const std::string first = notices.Notice(
        check({outcome("ann@x", TAccountResult::NeedsSignIn), outcome("bob@x", TAccountResult::Checked)}));
    EXPECT_THAT(first, testing::StartsWith("ann@x: needs sign-in: invalid_grant\n"));
    EXPECT_THAT(first, testing::HasSubstr("skywren-cli accounts sign-in ann@x"));
    EXPECT_THAT(first, testing::Not(testing::HasSubstr("bob@x")));

    EXPECT_EQ(notices.Notice(check({outcome("ann@x", TAccountResult::NeedsSignIn)})), "");
    // Another account's need is told of on its own.
    EXPECT_EQ(notices.Notice(check(
                  {outcome("ann@x", TAccountResult::NeedsSignIn), outcome("bob@x", TAccountResult::NeedsSignIn)})),
              "bob@x: needs sign-in: invalid_grant\n"
              "Sign in with the Settings' \"Sign in...\", or: skywren-cli accounts sign-in bob@x");
    EXPECT_EQ(notices.Notice(check({outcome("ann@x", TAccountResult::Checked)})), "");
    EXPECT_THAT(notices.Notice(check({outcome("ann@x", TAccountResult::NeedsSignIn)})),
                testing::StartsWith("ann@x: needs sign-in"));
}
