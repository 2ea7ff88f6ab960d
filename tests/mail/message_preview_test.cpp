// The preview of a listed message against scripted servers: it is found again by its unique
// id, only its first lines are asked for (never RETR), and the conversation always ends.

#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/list_headers.h"
#include "mail/message_preview.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "support/temp_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using test::Pop3Script;
using test::ScriptedPeer;

namespace {

// The constructor scripts a log-in with two messages listed under ids a and b; each test adds what
// follows and then starts the peer.
class MessagePreview : public testing::Test {
protected:
    MessagePreview()
    {
        pop.TimeOut = 5000;
        account.Address = "me@x";
        account.AccountName = "bob";
        account.Password = "pw";
        account.Server = "127.0.0.1";
        account.Port = peer.Port();
        Pop3Script(peer).Connect(2, 100).Uidl({"a", "b"});
    }

    // The row's number 7 matches no listed message, so only its id can find it; kPreviewLines is
    // the line count the default TOP asks for (40 below).
    std::optional<TLineList> Top(const std::string& uid, int lines = kPreviewLines)
    {
        TMessageRow key;
        key.Account = "me@x";
        key.Number = 7;
        key.UniqueId = uid;
        return TopOfListedMessage(pop, account, key, lines, TIdentityMode::IdOnly,
                                  [this](const std::string& line) { log.push_back(line); });
    }

    // Waits for the script to finish and returns every byte the client sent.
    std::string Wire()
    {
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_THAT(peer.Failures(), testing::IsEmpty());
        return peer.Received();
    }

    test::ScopedWorkDir dir;
    ScriptedPeer peer;
    TNMPOP3 pop;
    Account account;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(MessagePreview, AsksForTheFirstLinesOfTheMessageWithThatIdOnly)
{
    // Id b is message 2, so TOP asks for 2 although the row says 7. The body is quoted-printable
    // and "..Ann" is dot-stuffed, which the preview turns into ".Ann".
    peer.Expect("TOP 2 40\r\n")
        .Reply("+OK\r\nFrom: Ann <ann@x>\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe,\r\n..Ann\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    const std::optional<TLineList> top = Top("b");
    ASSERT_TRUE(top);
    EXPECT_EQ(PreviewDisplayText(PreviewOf(*top, kPreviewLines), kPreviewLines), "Grüße,\n.Ann");
    EXPECT_THAT(log, testing::ElementsAre("Connecting to server: 127.0.0.1", "Previewing message 2"));
    EXPECT_EQ(Wire().find("RETR"), std::string::npos);
}

TEST_F(MessagePreview, AMessageNoLongerThereIsSkipped)
{
    // An id missing from UIDL gives no TOP at all, only QUIT; the skip line names the row's number
    // 7.
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    EXPECT_FALSE(Top("gone"));
    EXPECT_THAT(log, testing::ElementsAre("Connecting to server: 127.0.0.1",
                                          "Skipping message 7 from account: me@x (no longer on the server as listed)"));
    Wire();
}

TEST_F(MessagePreview, ARefusedTopEndsTheConversationAndRaises)
{
    // A refused TOP raises, but QUIT is still sent and the connection closed.
    peer.Expect("TOP 1 40\r\n").Reply("-ERR TOP not supported\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").CloseNow();
    peer.Start();
    EXPECT_THROW(Top("a"), Exception);
    EXPECT_FALSE(pop.Connected());
    Wire();
}

TEST_F(MessagePreview, TheHeaderAloneGivesTheUnsubscribeOffer)
{
    peer.Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nList-Id: News <news.shop.example>\r\nList-Unsubscribe: <https://shop.example/u/1>\r\n"
               "List-Unsubscribe-Post: List-Unsubscribe=One-Click\r\n\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    // Zero lines: TOP 1 0 returns the header alone, enough for the unsubscribe offer.
    const std::optional<TLineList> top = Top("a", 0);
    ASSERT_TRUE(top);
    const TUnsubscribeOffer offer = UnsubscribeOffer(HeaderOf(*top));
    EXPECT_TRUE(offer.CanPost());
    EXPECT_EQ(offer.Https, "https://shop.example/u/1");
    // The list name joins List-Id's phrase with its id in parentheses.
    EXPECT_EQ(offer.ListName, "News (news.shop.example)");
    Wire();
}

TEST(PreviewDisplayText, SaysWhereTheTextCameFromAndWhatIsAttached)
{
    TPreviewText html;
    html.Text = "Hello";
    html.FromHtml = true;
    html.Attachments = {"a.pdf", "b.png"};
    // Text from HTML gets a marker line before it, and the attachments are listed after an empty
    // line.
    EXPECT_EQ(PreviewDisplayText(html, 40), "[HTML shown as text]\nHello\n\nAttachments: a.pdf, b.png");
    TPreviewText none;
    none.Attachments = {"invoice.pdf"};
    // Without text the line names the number of lines the preview looked at, here the 40 passed
    // in.
    EXPECT_EQ(PreviewDisplayText(none, 40),
              "(No text in the first 40 lines of this message)\n\nAttachments: invoice.pdf");
}
