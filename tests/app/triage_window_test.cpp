// Deciding from the main window before anything is downloaded: the preview pane below the
// list (TOP only, plain text only, hidden and shown from the menu and remembered, quiet while
// an operation runs), the warning mark with its reasons as the row's tooltip, and the
// one-click unsubscription from the list's menu against a local HTTPS server.

#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "fakes/pop3_script.h"
#include "fakes/scripted_peer.h"
#include "mail/preview_loader.h"
#include "settings/accounts_file.h"
#include "support/https_peer.h"
#include "support/test_pki.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gmock/gmock.h>

using namespace skywren;
using test::ScriptedPeer;

namespace {

TMessageRow Row(int number, const std::string& uid, const std::string& subject = "Hello")
{
    TMessageRow row;
    row.Account = "me@x";
    row.Number = number;
    row.UniqueId = uid;
    row.DisplayFrom = "Ann <ann@x.example>";
    row.DisplaySubject = subject;
    row.Bytes = 900;
    return row;
}

void WriteAccount(uint16_t port)
{
    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"me@x", "bob", "pw", "127.0.0.1", std::to_string(port)};
    ASSERT_EQ(WriteAccountsFile(rows, "").Result, TWriteResult::Ok);
}

// Greeting, log-in and the unique ids of a mailbox of two messages, as the preview's own
// connection sees them.
ScriptedPeer& LogIn(ScriptedPeer& peer)
{
    return test::Pop3Script(peer).Connect(2, 1800).Uidl({"u1", "u2"}).Peer();
}

class TriageWindow : public test::AppTest {
protected:
    TriageWindow() { main.Previews->Delay = 10; }

    void Select(int row) { main.ListView->setCurrentIndex(main.ListModel->index(row, 0)); }

    bool WaitPreview(const QString& start)
    {
        return QTest::qWaitFor([&] { return main.MemoPreview->toPlainText().startsWith(start); }, 10000);
    }

    TfrmMain main;
};

}  // namespace

// An HTML-only message is shown as its text: no markup, no image, nothing loaded; the message
// is looked at with TOP and never retrieved. Going back to a row asks no server again.
TEST_F(TriageWindow, ThePaneShowsTheSelectedRowsFirstLinesAsPlainText)
{
    ScriptedPeer peer;
    LogIn(peer)
        .Expect("TOP 2 40\r\n")
        .Reply("+OK\r\nFrom: ann@x.example\r\nContent-Type: text/html; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
               "<html><head><style>p{}</style></head><body><p><b>Gr=C3=BC=C3=9Fe</b> from =\r\n"
               "<img src=3D\"https://tracker.example/p.gif\">Ann &amp; Bob</p>\r\n"
               "<p>See you</p></body></html>\r\n.\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .CloseNow();
    peer.Start();
    WriteAccount(peer.Port());
    main.ListModel->Add(Row(1, "u1"));
    main.ListModel->Add(Row(2, "u2"));

    EXPECT_EQ(main.centralWidget(), main.Splitter);
    EXPECT_EQ(main.Splitter->widget(0), main.ListView);
    EXPECT_EQ(main.Splitter->widget(1), main.MemoPreview);
    EXPECT_TRUE(main.MemoPreview->isReadOnly());
    EXPECT_TRUE(main.MemoPreview->isVisible());
    EXPECT_TRUE(main.mnuPreview->isChecked());

    Select(1);
    EXPECT_THAT(main.MemoPreview->placeholderText().toStdString(), testing::HasSubstr("message 2 of me@x"));
    ASSERT_TRUE(WaitPreview("[HTML shown as text]"));
    EXPECT_EQ(main.MemoPreview->toPlainText(), "[HTML shown as text]\nGrüße from Ann & Bob\nSee you");
    EXPECT_TRUE(peer.WaitDone());

    Select(0);
    Select(1);  // kept: nothing more is asked (the peer takes no further connection)
    EXPECT_TRUE(main.MemoPreview->toPlainText().startsWith("[HTML shown as text]"));
    main.ListView->clearSelection();
    EXPECT_EQ(main.MemoPreview->toPlainText(), "");
}

// Hidden from the menu, the pane asks no server; the next start finds it hidden, and shown
// again it previews the row selected then.
TEST_F(TriageWindow, ThePaneIsHiddenAndShownFromTheMenuAndRemembered)
{
    int asked = 0;
    main.Previews->FindAccountOf = [&asked](const std::string&) -> std::optional<Account> {
        ++asked;
        return std::nullopt;
    };
    main.ListModel->Add(Row(1, "u1"));
    main.mnuPreview->trigger();
    EXPECT_FALSE(main.mnuPreview->isChecked());
    EXPECT_FALSE(main.MemoPreview->isVisible());
    Select(0);
    QTest::qWait(100);
    EXPECT_EQ(asked, 0);

    {
        TfrmMain next;
        EXPECT_FALSE(next.mnuPreview->isChecked());
        EXPECT_FALSE(next.MemoPreview->isVisible());
    }

    main.mnuPreview->trigger();
    EXPECT_TRUE(main.MemoPreview->isVisible());
    ASSERT_TRUE(WaitPreview("No preview: the account me@x is not in the accounts file"));
    EXPECT_EQ(asked, 1);
    TfrmMain next;
    EXPECT_TRUE(next.mnuPreview->isChecked());
}

// While a check, Delete or Open works, no preview starts; it comes when the commands are back.
TEST_F(TriageWindow, NoPreviewStartsWhileTheCommandsAreOff)
{
    int asked = 0;
    main.Previews->FindAccountOf = [&asked](const std::string&) -> std::optional<Account> {
        ++asked;
        return std::nullopt;
    };
    main.ListModel->Add(Row(1, "u1"));
    main.DisableCommands();
    Select(0);
    QTest::qWait(100);
    EXPECT_EQ(asked, 0);
    main.EnableCommands();
    ASSERT_TRUE(WaitPreview("No preview"));
    EXPECT_EQ(asked, 1);
}

// The reasons of a warned row pop up over the list; a row without warnings and the list's own
// hint pop up nothing.
TEST_F(TriageWindow, AWarnedRowShowsItsReasonsAsItsTooltip)
{
    TMessageRow warned = Row(1, "u1", "Verify your account");
    warned.Warnings = {{kWarnReplyToDomain, "Replies go to x@elsewhere.example, not to the sender's domain"}};
    main.ListModel->Add(warned);
    main.ListModel->Add(Row(2, "u2"));
    main.resize(559, 283);
    QApplication::processEvents();

    const auto tipAt = [this](int row, int column) {
        QToolTip::hideText();  // it fades out
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = main.ListView->visualRect(main.ListModel->index(row, column)).center();
        QHelpEvent tip(QEvent::ToolTip, at, main.ListView->viewport()->mapToGlobal(at));
        QApplication::sendEvent(main.ListView->viewport(), &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_THAT(tipAt(0, TMessageListModel::colWarning).toStdString(),
                testing::HasSubstr("Replies go to x@elsewhere.example"));
    EXPECT_THAT(tipAt(0, TMessageListModel::colSubject).toStdString(), testing::HasSubstr("Replies go to"));
    EXPECT_EQ(tipAt(1, TMessageListModel::colWarning), "");
    QToolTip::hideText();
}

// The menu offers one click only where the list asks for it (RFC 8058); any other way is shown
// greyed as it is, and a busy window offers nothing to click.
TEST_F(TriageWindow, TheMenuOffersUnsubscribeAsTheListAllows)
{
    struct Case {
        const char* name;
        TUnsubscribeOffer offer;
        bool busy;
        bool visible;
        bool enabled;
        const char* caption;
        const char* tip;
    };
    const Case cases[] = {
        {"OneClick",
         {"https://lists.example/u/1", true, "mailto:leave@lists.example", "News"},
         false,
         true,
         true,
         "Unsubscribe...",
         nullptr},
        {"OneClickBusy", {"https://lists.example/u/1", true, "", "News"}, true, true, false, "Unsubscribe...", nullptr},
        {"MailOnly",
         {"", false, "mailto:leave&go@lists.example", "News"},
         false,
         true,
         false,
         "Unsubscribe by mail only: mailto:leave&&go@lists.example",
         kMsgUnsubscribeByMail},
        {"WebPageOnly",
         {"https://lists.example/u/1", false, "", ""},
         false,
         true,
         false,
         "Unsubscribe on the list's web page only",
         kMsgUnsubscribeWebPage},
        {"None", {}, false, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.ListModel->Clear();
        TMessageRow row = Row(1, "u1");
        row.Unsubscribe = c.offer;
        main.ListModel->Add(row);
        Select(0);
        if (c.busy)
            main.DisableCommands();
        main.popupmenuPopup();
        EXPECT_EQ(main.mnuUnsubscribe->isVisible(), c.visible);
        EXPECT_EQ(main.mnuUnsubscribe->isEnabled(), c.enabled);
        if (c.caption) {
            EXPECT_EQ(main.mnuUnsubscribe->text(), c.caption);
            // A greyed item says why (an action without a tip of its own gives its bare text).
            EXPECT_EQ(main.mnuUnsubscribe->toolTip(), c.tip ? c.tip : "Unsubscribe");
        }
        EXPECT_EQ(main.N1->isVisible(), !c.busy || c.visible);
        if (c.busy)
            main.EnableCommands();
    }
}

// The question names the list and the host; No sends nothing, Yes sends one POST, and the
// summary window's log keeps what the host answered.
TEST_F(TriageWindow, UnsubscribeAsksThenPostsOnceAndLogsTheAnswer)
{
    struct Case {
        const char* name;
        const char* answer;
        const char* hostLine;  // the start of the host's line in the log
        const char* lastLine;
    };
    const Case cases[] = {
        {"Accepted", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "127.0.0.1 answered 200 OK",
         "Unsubscribed: the host accepted the request."},
        {"Refused", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "127.0.0.1 answered 404 Not Found",
         "Not unsubscribed: the host refused the request."},
        {"RedirectedToHttp", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/u\r\nContent-Length: 0\r\n\r\n",
         "127.0.0.1 answered 302 Found, to http://127.0.0.1/u",
         "Not unsubscribed: the request did not reach the host, or it gave no answer."},
    };
    test::TestPki pki;
    test::ScopedTrustStore trust(pki.CaFile(), pki.EmptyDir());
    TfrmSummary summary;
    main.SetSummaryWindow(&summary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HttpsPeer server(pki.Issue(test::TestPki::Kind::Valid));
        server.Answer(c.answer);
        server.Start();
        main.ListModel->Clear();
        TMessageRow row = Row(1, "u1");
        row.Unsubscribe = {"https://127.0.0.1:" + std::to_string(server.Port()) + "/u/7", true, "",
                           "Weekly (weekly.shop.example)"};
        main.ListModel->Add(row);
        Select(0);
        summary.Memo->clear();
        messages.questions.clear();

        messages.yesNoAnswers = {false};
        main.mnuUnsubscribe->trigger();
        ASSERT_EQ(messages.questions.size(), 1u);
        EXPECT_EQ(messages.questions[0], "Unsubscribe from Weekly (weekly.shop.example)?\r\n"
                                         "One request goes to 127.0.0.1; nothing about you is sent with it.");
        EXPECT_EQ(server.Connections(), 0);

        messages.yesNoAnswers = {true};
        main.mnuUnsubscribe->trigger();
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_THAT(server.Requests()[0], testing::StartsWith("POST /u/7 HTTP/1.1\r\n"));
        EXPECT_THAT(server.Requests()[0], testing::EndsWith("\r\n\r\nList-Unsubscribe=One-Click"));
        const QStringList log = summary.Memo->toPlainText().split('\n');
        ASSERT_GE(log.size(), 3);
        EXPECT_THAT(log[0].toStdString(), testing::EndsWith(" Unsubscribing from Weekly (weekly.shop.example) at "
                                                            "127.0.0.1"));
        EXPECT_TRUE(log.filter(c.hostLine).size() == 1) << log.join('\n').toStdString();
        EXPECT_EQ(log.back(), c.lastLine);
        EXPECT_TRUE(summary.isVisible());  // it holds the answer
        EXPECT_TRUE(main.Idle());
        EXPECT_TRUE(messages.shown.empty());
    }
}
