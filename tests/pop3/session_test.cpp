// The POP3 component against a scripted peer: the exact bytes it sends, the replies it takes
// or refuses, the events it fires, and how each failure leaves the connection and the busy flag.

#include "fakes/scripted_peer.h"
#include "platform/exception.h"
#include "pop3/pop3_client.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace skywren;
using test::ScriptedPeer;
using Ms = std::chrono::milliseconds;

namespace {

// The three commands a successful log-in with the fixture's credentials puts on the wire, in this
// order. Wire() comparisons append later commands to it, and a test with two sessions expects it
// twice, for example kLogin + "QUIT\r\n" + kLogin + "QUIT\r\n".
const char* const kLogin = "USER bob\r\nPASS pw\r\nSTAT\r\n";
// The exchange at which a parameterised script stops or refuses. FirstFailureWins uses Greeting,
// User and Stat; ClosedInsteadOfAReply uses all six.
enum class Stage { Greeting, User, Stat, Dele, List, Quit };

// A TOP body without its status line: header lines, the blank separator and the "." terminator.
// Tests prefix "+OK\r\n" or send the status as a separate Reply. The summary then holds Subject "
// Hello" with its leading blank, From " Ann <ann@x>" and MessageId "<1@x>", and Header holds five
// lines, "" and "." included.
const char* const kHeader = "Subject: Hello\r\nFrom: Ann <ann@x>\r\nMessage-ID: <1@x>\r\n\r\n.\r\n";

// What an action raised: "<kind>: <message>", kind one of abort, sock, convert, error; or
// "(no error)".
template <class F>
std::string ErrorOf(F action)
{
    // The handlers are tried in order, so a type listed later is reached only when no earlier one
    // matches. Anything thrown that none of them catches leaves ErrorOf and fails the test.
    try {
        action();
    } catch (const EAbortError& error) {
        return std::string("abort: ") + error.what();
    } catch (const ESockError& error) {
        return std::string("sock: ") + error.what();
    } catch (const EConvertError& error) {
        return std::string("convert: ") + error.what();
    } catch (const Exception& error) {
        return std::string("error: ") + error.what();
    }
    // Reached only when the action returned normally; tests compare against this exact text to
    // assert success.
    return "(no error)";
}

// Each test gets a fresh scripted peer and component. events records handler names in firing
// order, and tests compare the whole sequence, so an extra or missing event fails them.
class Pop3Session : public testing::Test {
protected:
    // Every event handler of interest is wired into events here; single tests replace some of
    // them.
    Pop3Session()
    {
        pop.Host = "127.0.0.1";
        // Valid in the constructor because peer is declared before pop and so is constructed
        // first.
        pop.Port = peer.Port();
        pop.TimeOut = 5000;                  // a fault must end a test, never hang the suite
        pop.Security = TSecurityMode::None;  // the scripts speak plain POP3 (STLS: security_test.cpp)
        pop.UserID = "bob";
        pop.Password = "pw";
        // Records whether the socket was still open when OnConnect fired. "connect (closed)" shows
        // up when STAT failed and the log-out had already closed the connection.
        pop.OnConnect = [this](QObject* sender) {
            EXPECT_EQ(sender, &pop);
            events.push_back(pop.Connected() ? "connect" : "connect (closed)");
        };
        pop.OnRetrieveStart = [this](QObject*) { events.push_back("start"); };
        pop.OnRetrieveEnd = [this](QObject*) { events.push_back("end"); };
        pop.OnSuccess = [this](QObject*) { events.push_back("success"); };
        pop.OnFailure = [this](QObject*) { events.push_back("failure"); };
        // May fire more than once on one path; ClosedInsteadOfAReply folds adjacent repeats.
        pop.OnDisconnect = [this](QObject*) { events.push_back("closed"); };
    }

    // Greeting, USER bob, PASS pw, and STAT with count messages.
    ScriptedPeer& LogIn(int count)
    {
        // Returns the peer so callers chain more steps; the size is fixed at 4000, so LogIn(2)
        // answers STAT with "+OK 2 4000\r\n". No QUIT and no ReadUntilClosed are added: each
        // caller ends the script itself.
        return peer.Send("+OK ready\r\n")
            .Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply("+OK logged in\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK " + std::to_string(count) + " 4000\r\n");
    }

    // Everything the client sent, once the script has run as written.
    std::string Wire()
    {
        // Waits for the script to finish. An empty Failures list means every Expect matched what
        // arrived. Tests call Wire() after Disconnect, so a QUIT is part of the result.
        EXPECT_TRUE(peer.WaitDone());
        EXPECT_EQ(peer.Failures(), std::vector<std::string>{});
        return peer.Received();
    }

    // A failed operation must leave the busy flag clear: an unconnected component then
    // refuses with "Not Connected" instead of returning silently.
    void ExpectNotBusy()
    {
        // Fatal, because the check below relies on an unconnected component; a live one would send
        // TOP 1 0 into a script that does not expect it.
        ASSERT_FALSE(pop.Connected());
        // With the busy flag still set, RetrieveSummary would return silently and this would read
        // "(no error)".
        EXPECT_EQ(ErrorOf([&] { pop.RetrieveSummary(1); }), "error: Not Connected");
    }

    ScriptedPeer peer;  // outlives the component, which closes its connection first
    TNMPOP3 pop;
    std::vector<std::string> events;
};

// ---------------------------------------------------------------- credentials

struct CredentialCase {
    const char* name;
    std::string user, password;
    int handler;  // 0: none; 1: leaves Handled false; 2: sets Handled, changes nothing
    // The full ErrorOf text expected from Connect.
    std::string error;
};

// The session fixture driven by a table of credential cases.
class MissingCredentials : public Pop3Session, public testing::WithParamInterface<CredentialCase> {};

TEST_P(MissingCredentials, FailBeforeAnythingIsOpened)
{
    const CredentialCase& c = GetParam();
    pop.UserID = c.user;
    pop.Password = c.password;
    int asked = 0;
    // No handler is installed for handler 0, so the component has nobody to ask.
    if (c.handler > 0)
        pop.OnAuthenticationNeeded = [&](bool& handled) {
            // The component hands Handled in as false.
            EXPECT_FALSE(handled);
            ++asked;
            handled = c.handler == 2;
        };
    // An Accept with nothing after it: the script waits for a connection that must never come.
    peer.Accept();
    peer.Start();
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), c.error);
    EXPECT_EQ(asked, c.handler > 0 ? 1 : 0);
    // WaitDone returning false after 300 ms means the script never ran, that is, no connection was
    // accepted.
    EXPECT_FALSE(peer.WaitDone(Ms(300))) << "a connection was opened";
    EXPECT_EQ(peer.Connections(), 0);
    // Not even "closed" fires, since nothing was opened.
    EXPECT_EQ(events, std::vector<std::string>{});
    ExpectNotBusy();
}

// In every row the user name or the password is empty and the handler is absent or declines; each
// row ends as "error: Authentication failed". The name generator returns param.name, which must be
// unique and hold only letters, digits and underscores for the test framework.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingCredentials,
    testing::Values(CredentialCase{"NoPasswordNoHandler", "bob", "", 0, "error: Authentication failed"},
                    CredentialCase{"NoUserNoHandler", "", "pw", 0, "error: Authentication failed"},
                    CredentialCase{"HandlerDeclines", "bob", "", 1, "error: Authentication failed"},
                    CredentialCase{"HandlerDeclinesBothEmpty", "", "", 1, "error: Authentication failed"}),
    [](const auto& info) { return info.param.name; });

// The handler supplies only the password. The empty user name still goes out as "USER " with a
// trailing blank, and the handler is not asked a second time although UserID stays empty.
TEST_F(Pop3Session, AHandlerThatAcceptsButLeavesTheUserEmptyIsAskedOnceAndEmptyTextsAreSent)
{
    pop.UserID = "";
    pop.Password = "";
    int asked = 0;
    pop.OnAuthenticationNeeded = [&](bool& handled) {
        ++asked;
        pop.Password = "pw";
        handled = true;
    };
    // Every reply is a bare "+OK", with no text after it.
    peer.Send("+OK\r\n")
        .Expect("USER \r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 0 0\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    pop.Connect();
    EXPECT_EQ(asked, 1);
    pop.Disconnect();
    // The exact wire: an empty USER argument, then the handler's password.
    EXPECT_EQ(Wire(), "USER \r\nPASS pw\r\nSTAT\r\nQUIT\r\n");
}

// A password containing a blank is sent unchanged after "PASS ".
TEST_F(Pop3Session, TheCredentialsTheHandlerSuppliesAreSent)
{
    pop.UserID = "";
    pop.Password = "";
    pop.OnAuthenticationNeeded = [&](bool& handled) {
        pop.UserID = "carol";
        pop.Password = "s3cret word";
        handled = true;
    };
    peer.Send("+OK\r\n")
        .Expect("USER carol\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS s3cret word\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 2 10\r\n");
    peer.Start();
    pop.Connect();
    // Taken from STAT's first number, 2.
    EXPECT_EQ(pop.MessageCount(), 2);
    // The test ends while still connected, so only "connect" has fired.
    EXPECT_EQ(events, std::vector<std::string>{"connect"});
}

// ---------------------------------------------------------------- the acceptance check

struct GreetingCase {
    const char* name;
    std::string greeting;
    // Whether the greeting lets the log-in go on.
    bool accepted;
};

// The session fixture driven by a table of greetings.
class Greeting : public Pop3Session, public testing::WithParamInterface<GreetingCase> {};

// "+OK" anywhere in the text before the first blank accepts; nothing else does.
TEST_P(Greeting, IsJudgedByTheFirstFieldOnly)
{
    // For an accepted greeting the full log-in follows; for a refused one the peer expects QUIT
    // right after the greeting.
    const GreetingCase& c = GetParam();
    peer.Send(c.greeting);
    if (c.accepted)
        peer.Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply("+OK\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK 1 1\r\n");
    // Both branches end with QUIT and then read until the client closes.
    peer.Expect("QUIT\r\n").Reply("+OK bye\r\n").ReadUntilClosed();
    peer.Start();
    if (c.accepted) {
        pop.Connect();
        EXPECT_TRUE(pop.Connected());
        pop.Disconnect();
        // The accepted path sends the full log-in before the QUIT from Disconnect.
        EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n");
        EXPECT_EQ(events, (std::vector<std::string>{"connect", "closed"}));
    } else {
        // The greeting line itself, line end and all, is the error; the session still ends
        // with QUIT and the socket is closed.
        EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), "error: " + c.greeting);
        EXPECT_FALSE(pop.Connected());
        EXPECT_EQ(Wire(), "QUIT\r\n");
        // No "connect": OnConnect does not fire for a refused greeting.
        EXPECT_EQ(events, std::vector<std::string>{"closed"});
        ExpectNotBusy();
    }
}

// Worked cases: "x+OKy hello" is accepted because "+OK" occurs inside the first field. "-ERR +OK"
// is refused because "+OK" is only in the second field. " +OK ready" is refused because its first
// field is empty, and "+ok" fails because the match is case-sensitive. "+OK\n" with a lone LF is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, Greeting,
    testing::Values(GreetingCase{"Normal", "+OK POP3 ready\r\n", true}, GreetingCase{"Bare", "+OK\r\n", true},
                    GreetingCase{"BareLoneLf", "+OK\n", true},
                    GreetingCase{"InsideTheFirstField", "x+OKy hello\r\n", true},
                    GreetingCase{"Err", "-ERR go away\r\n", false}, GreetingCase{"BareErr", "-ERR\r\n", false},
                    GreetingCase{"LowerCase", "+ok ready\r\n", false},
                    GreetingCase{"OkInTheSecondField", "-ERR +OK\r\n", false},
                    GreetingCase{"LeadingBlank", " +OK ready\r\n", false}, GreetingCase{"EmptyLine", "\r\n", false}),
    [](const auto& info) { return info.param.name; });

// Every status line here is a bare "+OK", including the TOP status, which arrives as a Reply
// separate from the header.
TEST_F(Pop3Session, ABareOkIsAcceptedEverywhere)
{
    peer.Send("+OK\r\n")
        .Expect("USER bob\r\n")
        .Reply("+OK\r\n")
        .Expect("PASS pw\r\n")
        .Reply("+OK\r\n")
        .Expect("STAT\r\n")
        .Reply("+OK 1 321\r\n")
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\n")
        .Reply(kHeader)
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 321\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    pop.Connect();
    EXPECT_EQ(pop.MessageCount(), 1);
    pop.RetrieveSummary(1);
    // The value keeps the blank that follows the colon.
    EXPECT_EQ(pop.Summary().Subject, " Hello");
    EXPECT_EQ(pop.Summary().Bytes, 321);
    pop.Disconnect();
    EXPECT_FALSE(pop.Connected());
    // RetrieveSummary sends TOP n 0 for the header and then LIST n for the size.
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nQUIT\r\n");
    // start and end bracket the summary retrieval.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "end", "closed"}));
}

// ---------------------------------------------------------------- log-in with one retry

struct Exchange {
    // One command the peer expects and the reply it sends back.
    std::string command, reply;
};

struct RetryCase {
    const char* name;
    int handler;                      // 0: none; 1: leaves Handled false; 2: grants the retry
    std::vector<Exchange> exchanges;  // after the greeting, QUIT included
    // How often OnAuthenticationFailed must be called.
    int handlerCalls;
    // Whether the log-in ends up succeeding.
    bool loggedIn;
};

class LogInRetry : public Pop3Session, public testing::WithParamInterface<RetryCase> {};

// At most one retry is ever made, and only when the handler grants it.
TEST_P(LogInRetry, AtMostOneRetryAndOnlyWhenGranted)
{
    const RetryCase& c = GetParam();
    int calls = 0;
    if (c.handler > 0)
        pop.OnAuthenticationFailed = [&](bool& handled) {
            EXPECT_FALSE(handled);
            ++calls;
            pop.Password = "pw2";  // the retry sends the values as they are now
            // Handler 1 declines the retry and handler 2 grants it.
            handled = c.handler == 2;
        };
    // A bare greeting; the exchanges that follow are listed in the case.
    peer.Send("+OK\r\n");
    std::string wire;
    // Builds the script and the expected wire from the same list, so the two cannot drift apart.
    for (const Exchange& e : c.exchanges) {
        peer.Expect(e.command).Reply(e.reply);
        wire += e.command;
    }
    peer.ReadUntilClosed();
    peer.Start();
    // Connect and Disconnect run as one action. On success, Disconnect sends the QUIT; on failure,
    // Connect throws, Disconnect is skipped, and the QUIT in the script comes from the component's
    // own log-out.
    const std::string error = ErrorOf([&] {
        pop.Connect();
        pop.Disconnect();
    });
    EXPECT_EQ(error, c.loggedIn ? "(no error)" : "error: Authentication failed");
    EXPECT_EQ(calls, c.handlerCalls);
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(Wire(), wire);
    EXPECT_EQ(events,
              c.loggedIn ? (std::vector<std::string>{"connect", "closed"}) : std::vector<std::string>{"closed"});
    ExpectNotBusy();
}

// Reusable exchanges for the retry table; a refused USER is answered "-ERR who?".
const Exchange kUserOk{"USER bob\r\n", "+OK\r\n"};
const Exchange kUserErr{"USER bob\r\n", "-ERR who?\r\n"};
const Exchange kStatOk{"STAT\r\n", "+OK 0 0\r\n"};
const Exchange kQuitOk{"QUIT\r\n", "+OK bye\r\n"};

// Trace of UserRefusedOnceRetryGranted: USER is refused, the handler runs once (the password
// becomes pw2 and the retry is granted), USER bob goes out again, then PASS pw2, STAT and QUIT. A
// refused PASS also restarts at USER. In UserRefusedTwice the second refusal does not call the
// handler again, so calls stays 1 and QUIT follows. RetryDeclined leaves Handled false, so no
// second USER is sent.
INSTANTIATE_TEST_SUITE_P(
    Table, LogInRetry,
    testing::Values(
        RetryCase{"UserRefusedOnceRetryGranted",
                  2,
                  {kUserErr, kUserOk, {"PASS pw2\r\n", "+OK\r\n"}, kStatOk, kQuitOk},
                  1,
                  true},
        RetryCase{"PassRefusedOnceRetryGranted",
                  2,
                  {kUserOk, {"PASS pw\r\n", "-ERR bad\r\n"}, kUserOk, {"PASS pw2\r\n", "+OK\r\n"}, kStatOk, kQuitOk},
                  1,
                  true},
        RetryCase{"UserRefusedTwice", 2, {kUserErr, kUserErr, kQuitOk}, 1, false},
        RetryCase{"PassRefusedTwice",
                  2,
                  {kUserOk, {"PASS pw\r\n", "-ERR bad\r\n"}, kUserOk, {"PASS pw2\r\n", "-ERR bad\r\n"}, kQuitOk},
                  1,
                  false},
        RetryCase{
            "UserRefusedThenPassRefused", 2, {kUserErr, kUserOk, {"PASS pw2\r\n", "-ERR bad\r\n"}, kQuitOk}, 1, false},
        RetryCase{"RetryDeclined", 1, {kUserErr, kQuitOk}, 1, false},
        RetryCase{"NoHandler", 0, {kUserOk, {"PASS pw\r\n", "-ERR bad\r\n"}, kQuitOk}, 0, false}),
    [](const auto& info) { return info.param.name; });

// The check run's handler cancels and grants the retry: the retry's USER is never sent, the
// send raises EAbortError, and the log-out still goes out because the cancel is used up by
// the refused send.
TEST_F(Pop3Session, AHandlerThatCancelsEndsTheLogInWithAnAbortAfterQuit)
{
    // A test of the handler cancelling and granting the retry in the same call.
    int calls = 0;
    pop.OnAuthenticationFailed = [&](bool& handled) {
        ++calls;
        // Cancel is set while the handler runs, before Handled is set.
        pop.Cancel();
        // Grants the retry, but the pending cancel makes the retry's USER send throw.
        handled = true;
    };
    peer.Send("+OK\r\n")
        .Expect("USER bob\r\n")
        .Reply("-ERR no\r\n")
        .Expect("QUIT\r\n")
        .Reply("+OK\r\n")
        .ReadUntilClosed();
    peer.Start();
    // The abort kind, with the text the send raises.
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), "abort: Socket send aborted");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(pop.Connected());
    // Only the first USER and the log-out's QUIT went out.
    EXPECT_EQ(Wire(), "USER bob\r\nQUIT\r\n");
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
    ExpectNotBusy();
}

// A Cancel called before Connect must not carry over into the new session.
TEST_F(Pop3Session, ConnectClearsACancelLeftFromBefore)
{
    LogIn(1).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    // Without Connect clearing this, the first send would abort as it does in the test above.
    pop.Cancel();
    pop.Connect();
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n");
}

// ---------------------------------------------------------------- STAT

struct StatCase {
    const char* name;
    std::string reply;
    // The expected MessageCount for the reply.
    int count;  // -1: the answer fails the log-in
};

// The session fixture driven by a table of STAT replies.
class StatCount : public Pop3Session, public testing::WithParamInterface<StatCase> {};

// The count comes from "+OK nn mm" (RFC 1939 section 5). An answer without two numbers in range
// is no count: it fails the log-in (the mailbox is not taken for empty), QUIT still goes out.
TEST_P(StatCount, TwoNumbersInRangeOrTheLogInFails)
{
    // Each row runs two sessions on the same peer.
    const StatCase& c = GetParam();
    // A first session leaves 5, so a failed count must not leave that behind.
    LogIn(5).Expect("QUIT\r\n").Reply("+OK\r\n").Accept();
    peer.Send("+OK\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
    // The second session answers STAT with the reply under test, then takes the QUIT.
    peer.Expect("STAT\r\n").Reply(c.reply).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    // Fatal, because the failure branch checks that this 5 was reset to 0.
    ASSERT_EQ(pop.MessageCount(), 5);
    pop.Disconnect();
    if (c.count >= 0) {
        pop.Connect();
        EXPECT_EQ(pop.MessageCount(), c.count);
        pop.Disconnect();
    } else {
        // Strips the trailing CR and LF; this error quotes the reply without its line end, unlike
        // greeting and STAT refusals.
        std::string line = c.reply;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // The "sock:" prefix shows the error is an ESockError.
        EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), "sock: The server's answer to STAT is not a message count: " + line);
        // The count is reset to 0 rather than kept from the earlier session.
        EXPECT_EQ(pop.MessageCount(), 0);
        EXPECT_FALSE(pop.Connected());
    }
    // Even when the count fails, the second session still sends QUIT.
    EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n" + kLogin + "QUIT\r\n");
}

// Worked rows: "+OK  7 100" gives 7, so repeated blanks between fields are skipped. The largest
// accepted values are 2147483647 for the count and 9223372036854775807 for the size; one more in
// either ("CountOverIntMax", "SizeOver63Bits") fails the log-in. "+3" and "-1" are refused, a
// count without a size is refused, and text after the size is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, StatCount,
    testing::Values(StatCase{"Zero", "+OK 0 0\r\n", 0}, StatCase{"Three", "+OK 3 1200\r\n", 3},
                    StatCase{"LoneLf", "+OK 3 1200\n", 3}, StatCase{"TextAfterTheSize", "+OK 3 1200 octets\r\n", 3},
                    StatCase{"TwoBlanks", "+OK  7 100\r\n", 7},
                    StatCase{"LargestCount", "+OK 2147483647 9223372036854775807\r\n", 2147483647},
                    StatCase{"Words", "+OK lots many\r\n", -1}, StatCase{"CountNotANumber", "+OK many 1200\r\n", -1},
                    StatCase{"SizeNotANumber", "+OK 3 big\r\n", -1}, StatCase{"Missing", "+OK\r\n", -1},
                    StatCase{"CountOnly", "+OK 7\r\n", -1}, StatCase{"Negative", "+OK -1 0\r\n", -1},
                    StatCase{"Signed", "+OK +3 100\r\n", -1}, StatCase{"CountOver32Bits", "+OK 4294967296 10\r\n", -1},
                    StatCase{"CountOverIntMax", "+OK 2147483648 10\r\n", -1},
                    StatCase{"SizeOver63Bits", "+OK 1 9223372036854775808\r\n", -1},
                    StatCase{"HugeSize", "+OK 1 99999999999999999999999\r\n", -1}),
    [](const auto& info) { return info.param.name; });

// OnConnect fires although STAT failed: after the log-out, with the socket closed.
TEST_F(Pop3Session, AStatRefusalLogsOutFiresOnConnectAndRaisesTheReply)
{
    // The log-in succeeds, then STAT is refused and the component logs out.
    peer.Send("+OK\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n");
    peer.Expect("STAT\r\n").Reply("-ERR mailbox locked\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    // The refused reply is quoted whole, with its line end.
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), "error: -ERR mailbox locked\r\n");
    EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n");
    // "closed" comes before "connect (closed)": OnConnect fires only after the log-out closed the
    // socket.
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "connect (closed)"}));
    ExpectNotBusy();
}

// The failure that ended the log-in is the one reported: the log-out's own failure (a refused
// QUIT, or a server that has closed after its refusal) would hide the server's words.
struct FirstFailureCase {
    const char* name;
    Stage stage;
    // The server's refusal line, sent as the greeting or as the reply to USER or STAT.
    std::string refusal;
    bool closes;  // the server closes after its refusal instead of answering QUIT
    // The full ErrorOf text expected.
    std::string error;
};

// The session fixture driven by a table of first failures.
class FirstFailureWins : public Pop3Session, public testing::WithParamInterface<FirstFailureCase> {};

TEST_P(FirstFailureWins, OverTheLogOutsFailure)
{
    const FirstFailureCase& c = GetParam();
    std::string wire;
    // At the Greeting stage the refusal is the greeting itself, and nothing was sent before it.
    if (c.stage == Stage::Greeting) {
        peer.Send(c.refusal);
    } else {
        // For the later stages the refusal comes after USER, or after the whole log-in when the
        // stage is Stat.
        peer.Send("+OK\r\n").Expect("USER bob\r\n");
        wire = "USER bob\r\n";
        if (c.stage == Stage::Stat) {
            peer.Reply("+OK\r\n").Expect("PASS pw\r\n").Reply("+OK\r\n").Expect("STAT\r\n");
            wire = kLogin;
        }
        // The reply to USER, or to STAT, is the refusal.
        peer.Reply(c.refusal);
    }
    if (c.closes) {
        peer.CloseNow();
    } else {
        // The QUIT is refused as well; that second "-ERR cannot" must not replace the first error.
        peer.Expect("QUIT\r\n").Reply("-ERR cannot\r\n").ReadUntilClosed();
        wire += "QUIT\r\n";
    }
    peer.Start();
    EXPECT_EQ(ErrorOf([&] { pop.Connect(); }), c.error);
    EXPECT_FALSE(pop.Connected());
    // Wire() also checks that the script ran as written.
    const std::string sent = Wire();
    // Against a closed connection the QUIT may or may not have gone out before the close was seen.
    EXPECT_TRUE(sent == wire || sent == wire + "QUIT\r\n") << test::Escaped(sent);
    // Checks that neither failure left the busy flag set.
    ExpectNotBusy();
}

// UserThenClose expects the component's own "Authentication failed" rather than the server's text;
// refusals of the greeting and of STAT quote the server's reply.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstFailureWins,
    testing::Values(
        FirstFailureCase{"GreetingThenClose", Stage::Greeting, "-ERR go away\r\n", true, "error: -ERR go away\r\n"},
        FirstFailureCase{"GreetingThenQuitRefused", Stage::Greeting, "-ERR busy\r\n", false, "error: -ERR busy\r\n"},
        FirstFailureCase{"UserThenClose", Stage::User, "-ERR [IN-USE] locked\r\n", true,
                         "error: Authentication failed"},
        FirstFailureCase{"StatThenQuitRefused", Stage::Stat, "-ERR locked\r\n", false, "error: -ERR locked\r\n"},
        FirstFailureCase{"StatThenClose", Stage::Stat, "-ERR locked\r\n", true, "error: -ERR locked\r\n"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- QUIT, Abort, Disconnect

TEST_F(Pop3Session, ARefusedQuitRaisesTheReplyAndClosesAnyway)
{
    // Disconnect sends QUIT, which the server refuses.
    LogIn(0).Expect("QUIT\r\n").Reply("-ERR some deleted messages not removed\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    // The refused QUIT is raised as an error, yet the connection is closed and "closed" fires.
    EXPECT_EQ(ErrorOf([&] { pop.Disconnect(); }), "error: -ERR some deleted messages not removed\r\n");
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "closed"}));
}

// Two connections are scripted. The first ends without a QUIT because Abort closes it directly;
// the second logs out normally.
TEST_F(Pop3Session, AbortClosesWithoutQuitAndAFreshConnectWorksAfterwards)
{
    LogIn(1).ReadUntilClosed();
    LogIn(1).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    pop.Abort();
    EXPECT_FALSE(pop.Connected());
    pop.Abort();  // not connected: nothing more happens
    pop.Connect();
    pop.Disconnect();
    // Only one QUIT went out: the one from the second session's Disconnect.
    EXPECT_EQ(Wire(), std::string(kLogin) + kLogin + "QUIT\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "closed", "connect", "closed"}));
}

TEST_F(Pop3Session, DisconnectWithoutAConnectionSendsNothing)
{
    // The peer waits for a connection that must not be opened.
    peer.Accept();
    peer.Start();
    EXPECT_EQ(ErrorOf([&] { pop.Disconnect(); }), "(no error)");
    // No connection was accepted within 300 ms.
    EXPECT_FALSE(peer.WaitDone(Ms(300))) << "a connection was opened";
    EXPECT_EQ(peer.Connections(), 0);
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(Pop3Session, ASecondDisconnectSendsNothing)
{
    LogIn(0).Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    pop.Disconnect();
    // A second Disconnect neither raises nor sends anything.
    EXPECT_EQ(ErrorOf([&] { pop.Disconnect(); }), "(no error)");
    EXPECT_EQ(Wire(), std::string(kLogin) + "QUIT\r\n");
    // "closed" appears once, not once for each Disconnect.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "closed"}));
}

// A silent server: the time-out aborts the exchange, which closes without QUIT.
TEST_F(Pop3Session, ATimeOutInsideAnExchangeClosesWithoutQuit)
{
    // The peer takes TOP and then never answers it.
    LogIn(1).Expect("TOP 1 0\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    // Lowered only after Connect, so the log-in ran under the 5000 ms limit and only the TOP wait
    // times out.
    pop.TimeOut = 200;
    // A time-out surfaces as the abort kind, from the read of the reply line.
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveSummary(1); }), "abort: Socket readln aborted");
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\n");
    // "start" with no "end": the summary never finished.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "closed"}));
    ExpectNotBusy();
}

// ---------------------------------------------------------------- DELE

struct DeleCase {
    const char* name;
    std::string reply;
    // Whether the reply counts as a refusal.
    bool refused;
};

// The session fixture driven by a table of DELE replies.
class DeleReply : public Pop3Session, public testing::WithParamInterface<DeleCase> {};

// Only a first field of exactly "+OK" marks the message; anything else is a refusal.
TEST_P(DeleReply, OnlyOkDeletes)
{
    // Nine messages, so DELE 7 and DELE 8 both name messages within the count.
    const DeleCase& c = GetParam();
    // DELE 7 gets the reply under test; DELE 8 always gets "+OK" and shows the flag was released.
    LogIn(9).Expect("DELE 7\r\n").Reply(c.reply).Expect("DELE 8\r\n").Reply("+OK\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    // A refusal raises the server's line whole, line end included.
    EXPECT_EQ(ErrorOf([&] { pop.DeleteMessage(7); }), c.refused ? "error: " + c.reply : "(no error)");
    pop.DeleteMessage(8);  // the busy flag is clear again either way
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "DELE 7\r\nDELE 8\r\nQUIT\r\n");
    // A refused DELE fires OnFailure and an accepted one fires OnSuccess; DELE fires neither start
    // nor end.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", c.refused ? "failure" : "success", "success", "closed"}));
}

// Stricter than the greeting check: "x+OKy" passes as a greeting but counts as a refusal here, and
// so do "+ok" and an empty line.
INSTANTIATE_TEST_SUITE_P(Table, DeleReply,
                         testing::Values(DeleCase{"Ok", "+OK message 7 deleted\r\n", false},
                                         DeleCase{"BareOk", "+OK\r\n", false}, DeleCase{"BareOkLoneLf", "+OK\n", false},
                                         DeleCase{"ErrWithText", "-ERR message 7 already deleted\r\n", true},
                                         DeleCase{"BareErr", "-ERR\r\n", true},
                                         DeleCase{"BareErrLoneLf", "-ERR\n", true},
                                         DeleCase{"LowerCaseErr", "-err no\r\n", true},
                                         DeleCase{"LowerCaseOk", "+ok\r\n", true},
                                         DeleCase{"OkInsideTheField", "x+OKy\r\n", true},
                                         DeleCase{"OkInTheSecondField", "-ERR +OK\r\n", true},
                                         DeleCase{"Anything", "what?\r\n", true}, DeleCase{"EmptyLine", "\r\n", true}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- the busy flag

// While one operation runs, RetrieveSummary and DeleteMessage called from its events or from
// a timer inside its wait send nothing and fire nothing.
TEST_F(Pop3Session, OperationsCalledWhileAnotherRunsDoNothing)
{
    // The 300 ms pause between the TOP status and the header is the window in which the 100 ms
    // timer fires while RetrieveSummary waits.
    LogIn(2)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\n")
        .Delay(Ms(300))
        .Reply(kHeader)
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 100\r\n");
    // DELE 2 is refused so that OnFailure fires while DeleteMessage still holds the flag.
    peer.Expect("DELE 2\r\n").Reply("-ERR locked\r\n").Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    // Tries both operations on a message number that appears in no script; any command it sent
    // would make the script fail.
    auto tryOthers = [&](int n) {
        pop.RetrieveSummary(n);
        pop.DeleteMessage(n);
    };
    // Called while the summary of message 1 holds the flag, so the calls for 5 do nothing.
    pop.OnRetrieveStart = [&](QObject*) {
        events.push_back("start");
        tryOthers(5);
    };
    // Fired by the refused DELE 2; the calls for 6 are ignored in the same way.
    pop.OnFailure = [&](QObject*) {
        events.push_back("failure");
        tryOthers(6);
    };
    pop.Connect();
    // Fires only if the component's wait processes timer events, which the "timer" entry between
    // "start" and "end" confirms.
    QTimer::singleShot(100, &pop, [&] {
        events.push_back("timer");
        tryOthers(7);
    });
    pop.RetrieveSummary(1);
    // The outer DeleteMessage still raises the server's refusal.
    EXPECT_EQ(ErrorOf([&] { pop.DeleteMessage(2); }), "error: -ERR locked\r\n");
    pop.Disconnect();
    // Only the commands for messages 1 and 2 reached the wire.
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nDELE 2\r\nQUIT\r\n");
    // None of the nested calls fired an event of its own.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "timer", "end", "failure", "closed"}));
}

// Connect does not refuse while another operation holds the flag, and leaves it held.
TEST_F(Pop3Session, ConnectFromOnConnectionRequiredKeepsTheOperationBusy)
{
    // The TOP status and header come in one Reply.
    LogIn(1).Expect("TOP 1 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 1\r\n").Reply("+OK 1 9\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    int asked = 0;
    // RetrieveSummary on an unconnected component asks this handler; it connects from inside and
    // grants.
    pop.OnConnectionRequired = [&](bool& handled) {
        ++asked;
        pop.Connect();
        handled = true;
    };
    // Replaces the fixture's OnConnect for this test.
    pop.OnConnect = [&](QObject*) {
        events.push_back("connect");
        pop.DeleteMessage(1);  // the summary still holds the flag
    };
    // Started while unconnected, this call connects by way of the handler above.
    pop.RetrieveSummary(1);
    EXPECT_EQ(asked, 1);
    // The size comes from LIST, "+OK 1 9".
    EXPECT_EQ(pop.Summary().Bytes, 9);
    pop.Disconnect();
    // Removed before ExpectNotBusy, so that the check's RetrieveSummary cannot connect again
    // through this handler.
    pop.OnConnectionRequired = nullptr;
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nQUIT\r\n");
    // The DELE from OnConnect sent nothing and fired no success or failure.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "end", "closed"}));
    ExpectNotBusy();
}

TEST_F(Pop3Session, OperationsWithoutAConnectionRaiseNotConnectedAndFireNothing)
{
    int asked = 0;
    // Declines, so every operation must fail.
    pop.OnConnectionRequired = [&](bool& handled) {
        ++asked;
        handled = false;
    };
    // A second round fails the same way, showing the refusal released the flag.
    for (int round = 0; round < 2; ++round) {  // the flag is clear after each refusal
        EXPECT_EQ(ErrorOf([&] { pop.RetrieveSummary(1); }), "error: Not Connected");
        EXPECT_EQ(ErrorOf([&] { pop.DeleteMessage(1); }), "error: Not Connected");
    }
    // Two operations per round over two rounds: the handler is asked four times, once per call.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(events, std::vector<std::string>{});
}

// ---------------------------------------------------------------- summaries

struct ListCase {
    const char* name;
    std::string reply;
    // The size expected in the summary after the call.
    int32_t bytes;
    // The expected ErrorOf text; empty means the call succeeds.
    std::string error;
};

// The session fixture driven by a table of LIST replies.
class ListReply : public Pop3Session, public testing::WithParamInterface<ListCase> {};

TEST_P(ListReply, TheThirdFieldTrimmedIsTheSize)
{
    const ListCase& c = GetParam();
    // Message 1 sets the size to 555 first, so a failed LIST for message 3 shows what it leaves
    // behind.
    LogIn(3)
        .Expect("TOP 1 0\r\n")
        .Reply("+OK\r\nSubject: first\r\n\r\n.\r\n")
        .Expect("LIST 1\r\n")
        .Reply("+OK 1 555\r\n");
    // Message 3 gets the standard header and then the LIST reply under test.
    peer.Expect("TOP 3 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 3\r\n").Reply(c.reply);
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    pop.RetrieveSummary(1);
    // Fatal, because the failure rows expect Bytes to stay at this 555.
    ASSERT_EQ(pop.Summary().Bytes, 555);
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveSummary(3); }), c.error.empty() ? "(no error)" : c.error);
    // The header is read before LIST, whatever LIST answers.
    const TSummary& s = pop.Summary();
    EXPECT_EQ(s.Subject, " Hello");
    EXPECT_EQ(s.From, " Ann <ann@x>");
    EXPECT_EQ(s.MessageId, "<1@x>");
    // Five lines: three fields, the blank separator and the terminator.
    ASSERT_EQ(s.Header.Count(), 5);
    EXPECT_EQ(s.Header[0], "Subject: Hello");
    // The blank separator line is kept as an empty entry.
    EXPECT_EQ(s.Header[3], "");
    // The terminating dot line is kept in Header as well.
    EXPECT_EQ(s.Header[4], ".");
    // For failing rows this is still 555 from message 1: a failed LIST leaves the previous size.
    EXPECT_EQ(s.Bytes, c.bytes);
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nTOP 3 0\r\nLIST 3\r\nQUIT\r\n");
    // "end" fires only when LIST was parsed.
    std::vector<std::string> expected{"connect", "start", "end", "start"};
    if (c.error.empty())
        expected.push_back("end");
    expected.push_back("closed");
    EXPECT_EQ(events, expected);
}

// The size is the third field, read whatever the status says: "-ERR 3 77" gives 77, and "\t987\t"
// is trimmed to 987. "-ERR no such message" puts "such" in the third field, and "+OK 3" leaves it
// empty; both raise EConvertError naming the text.
INSTANTIATE_TEST_SUITE_P(
    Table, ListReply,
    testing::Values(
        ListCase{"Normal", "+OK 3 1234\r\n", 1234, ""}, ListCase{"BlanksAndTabsAround", "+OK 3 \t987\t\r\n", 987, ""},
        ListCase{"MoreFields", "+OK 3 42 octets\r\n", 42, ""}, ListCase{"StatusNotExamined", "-ERR 3 77\r\n", 77, ""},
        ListCase{"NoSuchMessage", "-ERR no such message\r\n", 555, "convert: 'such' is not a valid integer value"},
        ListCase{"NoSize", "+OK 3\r\n", 555, "convert: '' is not a valid integer value"},
        ListCase{"NotANumber", "+OK 3 12x\r\n", 555, "convert: '12x' is not a valid integer value"}),
    [](const auto& info) { return info.param.name; });

// A refused TOP leaves the previous summary whole.
TEST_F(Pop3Session, ARefusedTopRaisesTheReplyAndLeavesTheSummaryAsItWas)
{
    // Message 1 fills the summary with kHeader and size 555.
    LogIn(3).Expect("TOP 1 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 1\r\n").Reply("+OK 1 555\r\n");
    peer.Expect("TOP 2 0\r\n").Reply("-ERR TOP not supported\r\n").Expect("DELE 2\r\n").Reply("+OK\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    pop.RetrieveSummary(1);
    // The refused TOP is raised as the server's line with its line end.
    EXPECT_EQ(ErrorOf([&] { pop.RetrieveSummary(2); }), "error: -ERR TOP not supported\r\n");
    EXPECT_EQ(pop.Summary().Subject, " Hello");
    EXPECT_EQ(pop.Summary().Header.Count(), 5);
    // Neither the header nor the size of message 1 was touched.
    EXPECT_EQ(pop.Summary().Bytes, 555);
    pop.DeleteMessage(2);  // the flag is clear: this goes out
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nDELE 2\r\nQUIT\r\n");
    // "start" for message 2 with no "end", then "success" from the DELE.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "end", "start", "success", "closed"}));
}

TEST_F(Pop3Session, AHeaderInManySegmentsIsReadWhole)
{
    // The header mixes a folded line, a line ending with a lone LF, and a byte-stuffed "..dotted"
    // line.
    const std::string response = "+OK top of message follows\r\n"
                                 "Return-Path: <ann@x>\r\n"
                                 "Subject: Split\r\n"
                                 "\tacross lines\r\n"
                                 "From: Ann <ann@x>\n"
                                 "..dotted\r\n"
                                 "Message-ID: <seg@x>\r\n"
                                 "\r\n"
                                 ".\r\n";
    std::vector<std::string> segments;
    // The segment lengths repeat 1, 2, 3, 5, 7, so the response starts as "+", "OK", " to", "p of
    // ", "message"; the last piece may be shorter.
    const size_t sizes[] = {1, 2, 3, 5, 7};
    for (size_t at = 0, i = 0; at < response.size(); at += sizes[i % 5], ++i)
        segments.push_back(response.substr(at, sizes[i % 5]));
    // The pieces go out 2 ms apart, so the client must join lines across reads.
    LogIn(1)
        .Expect("TOP 1 0\r\n")
        .SendInSegments(segments, Ms(2))
        .Expect("LIST 1\r\n")
        .SendInSegments({"+OK 1 ", "2", "048\r", "\n"}, Ms(5));
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    pop.RetrieveSummary(1);
    const TSummary& s = pop.Summary();
    // The folded continuation "\tacross lines" is not added to the subject.
    EXPECT_EQ(s.Subject, " Split");
    EXPECT_EQ(s.From, " Ann <ann@x") << "a lone LF still loses two characters";
    EXPECT_EQ(s.MessageId, "<seg@x>");
    // 2048, read from the LIST reply joined again from its pieces.
    EXPECT_EQ(s.Bytes, 2048);
    // Header keeps lines as received: "..dotted" keeps both dots, the lone-LF line loses only its
    // line end, and "" and "." stay at the end.
    const std::vector<std::string> header(s.Header.begin(), s.Header.end());
    EXPECT_EQ(header, (std::vector<std::string>{"Return-Path: <ann@x>", "Subject: Split", "\tacross lines",
                                                "From: Ann <ann@x>", "..dotted", "Message-ID: <seg@x>", "", "."}));
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\nQUIT\r\n");
}

TEST_F(Pop3Session, SummaryRetrievedIsReportedAtLevelOne)
{
    LogIn(2).Expect("TOP 1 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 1\r\n").Reply("+OK 1 100\r\n");
    peer.Expect("TOP 2 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 2\r\n").Reply("+OK 2 200\r\n");
    // No QUIT is scripted, because the test never disconnects.
    peer.ReadUntilClosed();
    peer.Start();
    pop.Connect();
    std::vector<std::string> statuses;
    // Installed after Connect, so no log-in reply is recorded.
    pop.OnStatus = [&](QObject*, const std::string& text) { statuses.push_back(text); };
    // At level 1 the TOP status and the LIST reply are reported raw, then "Summary Retrieved"; the
    // header lines are not reported.
    pop.ReportLevel = 1;
    pop.RetrieveSummary(1);
    EXPECT_EQ(statuses, (std::vector<std::string>{"+OK\r\n", "+OK 1 100\r\n", "Summary Retrieved"}));
    statuses.clear();
    // At level 0 nothing is reported.
    pop.ReportLevel = 0;
    pop.RetrieveSummary(2);
    EXPECT_EQ(statuses, std::vector<std::string>{});
}

// ---------------------------------------------------------------- the end of the connection inside TOP

struct CutCase {
    const char* name;
    std::string sent;   // of the TOP response before the end
    bool reset;         // abortive close instead of an orderly one
    std::string error;  // empty: whatever socket error the transport reports
};

// The text for an end of the connection once the TOP status has arrived.
const char* const kCutHeader = "sock: Connection closed while reading the message header";

// The session fixture driven by a table of cut TOP responses.
class CutTop : public Pop3Session, public testing::WithParamInterface<CutCase> {};

// The "." line can never arrive: the retrieval fails instead of reading on, and the next one
// on a new connection works.
TEST_P(CutTop, EndsWithAnErrorAndLeavesTheComponentUsable)
{
    const CutCase& c = GetParam();
    // The first connection ends during the TOP response.
    LogIn(2).Expect("TOP 1 0\r\n");
    // With sent empty, not even the status line arrives.
    if (!c.sent.empty())
        peer.Send(c.sent).Delay(Ms(50));
    if (c.reset)
        peer.Reset();
    else
        peer.CloseNow();
    // A second connection serves a normal session to show the component is usable again.
    peer.Accept();
    LogIn(2).Expect("TOP 2 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 2\r\n").Reply("+OK 2 64\r\n");
    peer.Expect("QUIT\r\n").Reply("+OK\r\n").ReadUntilClosed();
    peer.Start();
    pop.Connect();
    const std::string error = ErrorOf([&] { pop.RetrieveSummary(1); });
    // The error text of a reset depends on the transport, so only the prefix is checked.
    if (c.error.empty())
        EXPECT_EQ(error.substr(0, 6), "sock: ") << error;
    else
        EXPECT_EQ(error, c.error);
    EXPECT_FALSE(pop.Connected());
    // A new Connect on the same component works after the failure.
    pop.Connect();
    pop.RetrieveSummary(2);
    EXPECT_EQ(pop.Summary().Subject, " Hello");
    EXPECT_EQ(pop.Summary().Bytes, 64);
    pop.Disconnect();
    EXPECT_EQ(Wire(), std::string(kLogin) + "TOP 1 0\r\n" + kLogin + "TOP 2 0\r\nLIST 2\r\nQUIT\r\n");
    // The first retrieval has "start" and "closed" but no "end".
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "start", "closed", "connect", "start", "end", "closed"}));
}

// A close before any status line gives the plain "Connection closed"; a close once the status
// arrived gives the header-specific text, even in the middle of a line.
INSTANTIATE_TEST_SUITE_P(Table, CutTop,
                         testing::Values(CutCase{"BeforeTheStatus", "", false, "sock: Connection closed"},
                                         CutCase{"AfterTheStatus", "+OK\r\n", false, kCutHeader},
                                         CutCase{"AfterWholeLines", "+OK\r\nSubject: x\r\nFrom: y\r\n", false,
                                                 kCutHeader},
                                         CutCase{"InsideALine", "+OK\r\nSubject: x\r\nFrom: y", false, kCutHeader},
                                         CutCase{"ResetInsideTheHeader", "+OK\r\nSubject: x\r\n", true, ""}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- no reply at all

struct ClosedCase {
    const char* name;
    Stage stage;
    // What the client must have sent before the close.
    std::string wire;
    // The expected events after adjacent repeats are folded.
    std::vector<std::string> events;
};

// The session fixture driven by a table of closes.
class ClosedInsteadOfAReply : public Pop3Session, public testing::WithParamInterface<ClosedCase> {};

// A server that closes instead of answering gives an error with a text, never a success and
// never an empty message.
TEST_P(ClosedInsteadOfAReply, IsAnErrorWithAText)
{
    // Each stage scripts the exchanges up to the command left unanswered.
    const ClosedCase& c = GetParam();
    switch (c.stage) {
    case Stage::Greeting:
        // The peer accepts and closes without sending any greeting.
        peer.Accept();
        break;
    case Stage::User:
        peer.Send("+OK\r\n").Expect("USER bob\r\n");
        break;
    case Stage::Stat:
        peer.Send("+OK\r\n")
            .Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply("+OK\r\n")
            .Expect("STAT\r\n");
        break;
    case Stage::Dele:
        LogIn(1).Expect("DELE 1\r\n");
        break;
    case Stage::List:
        LogIn(1).Expect("TOP 1 0\r\n").Reply(std::string("+OK\r\n") + kHeader).Expect("LIST 1\r\n");
        break;
    case Stage::Quit:
        LogIn(0).Expect("QUIT\r\n");
        break;
    }
    // Closes at the point the stage reached, instead of replying.
    peer.CloseNow();
    peer.Start();
    TSockErrorKind kind = TSockErrorKind::Other;
    // The inner catch records the kind and rethrows, so ErrorOf still sees the ESockError and its
    // text.
    const std::string error = ErrorOf([&] {
        try {
            pop.Connect();
            if (c.stage == Stage::Dele)
                pop.DeleteMessage(1);
            if (c.stage == Stage::List)
                pop.RetrieveSummary(1);
            pop.Disconnect();
        } catch (const ESockError& error) {
            kind = error.Kind();
            throw;
        }
    });
    // The same plain text at every stage, whatever command was waiting.
    EXPECT_EQ(error, "sock: Connection closed");
    EXPECT_EQ(kind, TSockErrorKind::Closed);
    EXPECT_FALSE(pop.Connected());
    EXPECT_EQ(Wire(), c.wire);
    // After QUIT found the connection closed, the transport's Disconnect reports closing its
    // spare socket once more; only the order of the events matters here.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    EXPECT_EQ(events, c.events);
    ExpectNotBusy();
}

// In the Stat row "closed" comes before "connect (closed)", as with a refused STAT. In the Quit
// row the log-in succeeded, yet Disconnect raises the closed connection.
INSTANTIATE_TEST_SUITE_P(
    Table, ClosedInsteadOfAReply,
    testing::Values(
        ClosedCase{"Greeting", Stage::Greeting, "", {"closed"}},
        ClosedCase{"User", Stage::User, "USER bob\r\n", {"closed"}},
        ClosedCase{"Stat", Stage::Stat, kLogin, {"closed", "connect (closed)"}},
        ClosedCase{"Dele", Stage::Dele, std::string(kLogin) + "DELE 1\r\n", {"connect", "closed"}},
        ClosedCase{"List", Stage::List, std::string(kLogin) + "TOP 1 0\r\nLIST 1\r\n", {"connect", "start", "closed"}},
        ClosedCase{"Quit", Stage::Quit, std::string(kLogin) + "QUIT\r\n", {"connect", "closed"}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- the kind of a failure

// A response cut short by the end of the connection, in every listing the component reads.
struct CutListCase {
    const char* name;
    std::string command;
    // The operation that reads the listing.
    std::function<void(TNMPOP3&)> call;
    // What arrives before the connection ends.
    std::string partial;
    // The expected Message(), which is compared without the ErrorOf prefix.
    std::string text;
};

// The session fixture driven by a table of cut listings.
class CutList : public Pop3Session, public testing::WithParamInterface<CutListCase> {};

TEST_P(CutList, IsTheClosedKind)
{
    const CutListCase& c = GetParam();
    // The peer sends the partial listing and closes, with no terminating dot line.
    LogIn(1).Expect(c.command).Reply(c.partial).CloseNow();
    peer.Start();
    pop.Connect();
    try {
        c.call(pop);
        // Non-fatal; it marks a call that returned as if the listing were whole.
        ADD_FAILURE() << "a cut response was taken";
    } catch (const ESockError& error) {
        EXPECT_EQ(error.Message(), c.text);
        // Each listing has its own text, but every one is the Closed kind.
        EXPECT_EQ(error.Kind(), TSockErrorKind::Closed);
    }
    // The connection is left closed after a cut listing.
    EXPECT_FALSE(pop.Connected());
}

// Only the capability listing uses the plain "Connection closed"; the unique-id listing and the
// message name what was being read.
INSTANTIATE_TEST_SUITE_P(
    Table, CutList,
    testing::Values(CutListCase{"Capabilities", "CAPA\r\n", [](TNMPOP3& p) { p.Capa(); }, "+OK\r\nUIDL\r\n",
                                "Connection closed"},
                    CutListCase{"UniqueIds", "UIDL\r\n",
                                [](TNMPOP3& p) {
                                    // Filled through the reference; the call is expected to throw
                                    // before it returns.
                                    std::vector<std::pair<int, std::string>> ids;
                                    p.RetrieveUniqueIds(ids);
                                },
                                "+OK\r\n1 a\r\n", "Connection closed while reading the unique-id listing"},
                    CutListCase{"Message", "RETR 1\r\n", [](TNMPOP3& p) { p.RetrieveMessage(1); },
                                "+OK\r\nSubject: x\r\n", "The connection ended before the whole message arrived"}),
    [](const auto& info) { return info.param.name; });

struct RefusalCase {
    const char* name;
    std::function<void(ScriptedPeer&)> script;  // after the component connected
    std::function<void(TNMPOP3&)> setUp;        // before Connect (may be empty)
    bool deletes;                               // DELE 1 after the log-in
    // The expected Message().
    std::string text;
    // Tells a server's refusal from an authentication failure or text the component would not
    // send.
    TPop3ErrorKind kind;
    // The server's line kept whole; empty when nothing was opened.
    std::string reply;
    // The response code taken from the bracketed part of the reply.
    TResponseCode code;
};

// The session fixture driven by a table of refusals.
class Refusal : public Pop3Session, public testing::WithParamInterface<RefusalCase> {};

// The component's own failures say what they are: the kind, the server's reply kept whole and
// what its response code (RFC 2449, RFC 3206) means, whatever the text.
TEST_P(Refusal, CarriesItsKindAndTheReply)
{
    const RefusalCase& c = GetParam();
    // The script is set up before Start, as everywhere.
    c.script(peer);
    peer.ReadUntilClosed();
    peer.Start();
    // An empty std::function tests false, so rows given nullptr skip this.
    if (c.setUp)
        c.setUp(pop);
    try {
        pop.Connect();
        if (c.deletes)
            pop.DeleteMessage(1);
        // Reached only if neither Connect nor DeleteMessage threw.
        ADD_FAILURE() << "no failure";
    } catch (const EPop3Error& error) {
        EXPECT_EQ(error.Message(), c.text);
        EXPECT_EQ(error.Kind(), c.kind);
        EXPECT_EQ(error.Reply(), c.reply);
        EXPECT_EQ(error.Code(), c.code);
    }
    // Ends any session still open without a QUIT, which the Dele row's script does not expect.
    pop.Abort();
    if (c.reply.empty())
        EXPECT_EQ(peer.Connections(), 0);  // refused before anything was opened
    else
        Wire();  // the script ran as written
}

// The Greeting and Stat refusals quote the reply as their text, while USER and PASS refusals carry
// the component's own text and keep the reply alongside. "[SYS/TEMP]", "[AUTH]", "[IN-USE]" and
// "[SYS/PERM]" map to their codes; "no such message" has no bracket and gives None. A user name
// with CR LF is refused as UnsafeText before any connection.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    testing::Values(
        RefusalCase{"Greeting",
                    [](ScriptedPeer& p) { p.Send("-ERR [SYS/TEMP] busy\r\n").Expect("QUIT\r\n").Reply("+OK\r\n"); },
                    nullptr, false, "-ERR [SYS/TEMP] busy\r\n", TPop3ErrorKind::Refused, "-ERR [SYS/TEMP] busy\r\n",
                    TResponseCode::SysTemp},
        RefusalCase{"User",
                    [](ScriptedPeer& p) {
                        p.Send("+OK\r\n").Expect("USER bob\r\n").Reply("-ERR [AUTH] who?\r\n");
                        p.Expect("QUIT\r\n").Reply("+OK\r\n");
                    },
                    nullptr, false, "Authentication failed", TPop3ErrorKind::Authentication, "-ERR [AUTH] who?\r\n",
                    TResponseCode::Auth},
        RefusalCase{"Pass",
                    [](ScriptedPeer& p) {
                        p.Send("+OK\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n");
                        p.Reply("-ERR [IN-USE] locked\r\n").Expect("QUIT\r\n").Reply("+OK\r\n");
                    },
                    nullptr, false, "Authentication failed", TPop3ErrorKind::Authentication, "-ERR [IN-USE] locked\r\n",
                    TResponseCode::InUse},
        RefusalCase{"NoPassword", [](ScriptedPeer&) {}, [](TNMPOP3& p) { p.Password.clear(); }, false,
                    "Authentication failed", TPop3ErrorKind::Authentication, "", TResponseCode::None},
        RefusalCase{"LineBreakInTheUserName", [](ScriptedPeer&) {}, [](TNMPOP3& p) { p.UserID = "bob\r\nDELE 1"; },
                    false, "The user name contains a line break or a zero byte; nothing was sent",
                    TPop3ErrorKind::UnsafeText, "", TResponseCode::None},
        RefusalCase{"Stat",
                    [](ScriptedPeer& p) {
                        p.Send("+OK\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n");
                        p.Reply("+OK\r\n").Expect("STAT\r\n").Reply("-ERR [SYS/PERM] broken\r\n");
                        p.Expect("QUIT\r\n").Reply("+OK\r\n");
                    },
                    nullptr, false, "-ERR [SYS/PERM] broken\r\n", TPop3ErrorKind::Refused, "-ERR [SYS/PERM] broken\r\n",
                    TResponseCode::SysPerm},
        RefusalCase{"Dele",
                    [](ScriptedPeer& p) {
                        p.Send("+OK\r\n").Expect("USER bob\r\n").Reply("+OK\r\n").Expect("PASS pw\r\n");
                        p.Reply("+OK\r\n").Expect("STAT\r\n").Reply("+OK 1 10\r\n");
                        p.Expect("DELE 1\r\n").Reply("-ERR no such message\r\n");
                    },
                    nullptr, true, "-ERR no such message\r\n", TPop3ErrorKind::Refused, "-ERR no such message\r\n",
                    TResponseCode::None}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- the log-in in steps

const char* StageName(TLoginStage stage)
{
    // One name per enumerator, used to compare stage sequences as text.
    switch (stage) {
    case TLoginStage::None:
        return "none";
    case TLoginStage::Connection:
        return "connection";
    case TLoginStage::Tls:
        return "tls";
    case TLoginStage::Greeting:
        return "greeting";
    case TLoginStage::Capabilities:
        return "capabilities";
    case TLoginStage::Stls:
        return "stls";
    case TLoginStage::Encryption:
        return "encryption";
    case TLoginStage::Credentials:
        return "credentials";
    case TLoginStage::Stat:
        return "stat";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// The steps one by one send what Connect sends, and say each part as it ends.
TEST_F(Pop3Session, TheStepsOfTheLogInRunOneByOneAsConnectRunsThem)
{
    // Automatic mode sends CAPA after the greeting.
    pop.Security = TSecurityMode::Automatic;
    // Two identical sessions: one for Connect and one for the steps run by hand.
    for (int run = 0; run < 2; ++run)
        peer.Accept()
            .Send("+OK ready\r\n")
            .Expect("CAPA\r\n")
            .Reply("+OK\r\nUSER\r\n.\r\n")
            .Expect("USER bob\r\n")
            .Reply("+OK\r\n")
            .Expect("PASS pw\r\n")
            .Reply("+OK\r\n")
            .Expect("STAT\r\n")
            .Reply("+OK 3 300\r\n")
            .Expect("QUIT\r\n")
            .Reply("+OK\r\n");
    peer.Start();
    std::vector<std::string> done;
    // Records each stage as it completes, in order.
    pop.OnLoginStageDone = [&](TLoginStage stage) { done.push_back(StageName(stage)); };

    pop.Connect();
    pop.Disconnect();
    // Kept to compare against the stages the manual steps report.
    const std::vector<std::string> byConnect = done;
    done.clear();

    // After Disconnect, LoginStage still names the last stage reached.
    EXPECT_EQ(pop.LoginStage(), TLoginStage::Stat);
    // Open sets the stage back to Connection.
    pop.Open();
    EXPECT_EQ(pop.LoginStage(), TLoginStage::Connection);
    // The greeting is returned with its line end.
    EXPECT_EQ(pop.ReadGreeting(), "+OK ready\r\n");
    // Sends CAPA; with no STLS offered, it reaches the encryption stage without any TLS.
    pop.Secure();
    EXPECT_TRUE(pop.CapaAnswered());
    // The credentials go to the method directly, not through UserID and Password.
    TUserPassLogin method("bob", "pw");
    pop.LogIn(method);
    EXPECT_TRUE(method.PasswordSent());
    // Returns STAT's raw reply and sets the count from it, 3.
    EXPECT_EQ(pop.Stat(), "+OK 3 300\r\n");
    EXPECT_EQ(pop.MessageCount(), 3);
    pop.Disconnect();

    // The hand-run steps report the same stages as Connect.
    EXPECT_EQ(done, byConnect);
    EXPECT_EQ(done, (std::vector<std::string>{"connection", "greeting", "capabilities", "encryption", "credentials",
                                              "stat"}));
    // Both sessions put the same bytes on the wire.
    const std::string session = "CAPA\r\nUSER bob\r\nPASS pw\r\nSTAT\r\nQUIT\r\n";
    EXPECT_EQ(Wire(), session + session);
}

struct StageCase {
    const char* name;
    std::function<void(ScriptedPeer&)> script;
    // The stage LoginStage must name after Connect fails.
    TLoginStage stage;
};

// The session fixture driven by a table of failing stages.
class FailedStage : public Pop3Session, public testing::WithParamInterface<StageCase> {};

// After Connect failed, LoginStage names the part where it did.
TEST_P(FailedStage, IsNamed)
{
    // Automatic mode, so the capability and STLS stages take part.
    pop.Security = TSecurityMode::Automatic;
    GetParam().script(peer);
    peer.ReadUntilClosed();
    peer.Start();
    // Any exception derived from Exception passes this check.
    EXPECT_THROW(pop.Connect(), Exception);
    EXPECT_EQ(pop.LoginStage(), GetParam().stage);
}

// In the Credentials and Stat rows CAPA is refused with "-ERR", and the log-in goes on to USER: a
// refused CAPA does not stop it.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedStage,
    testing::Values(
        StageCase{"Greeting", [](ScriptedPeer& p) { p.Send("-ERR no\r\n").Expect("QUIT\r\n").Reply("+OK\r\n"); },
                  TLoginStage::Greeting},
        StageCase{"Capabilities", [](ScriptedPeer& p) { p.Send("+OK\r\n").Expect("CAPA\r\n").CloseNow(); },
                  TLoginStage::Capabilities},
        StageCase{"Stls",
                  [](ScriptedPeer& p) {
                      p.Send("+OK\r\n").Expect("CAPA\r\n").Reply("+OK\r\nSTLS\r\n.\r\n").Expect("STLS\r\n");
                      p.Reply("-ERR no\r\n").Expect("QUIT\r\n").Reply("+OK\r\n");
                  },
                  TLoginStage::Stls},
        StageCase{"Credentials",
                  [](ScriptedPeer& p) {
                      p.Send("+OK\r\n").Expect("CAPA\r\n").Reply("-ERR\r\n").Expect("USER bob\r\n");
                      p.Reply("-ERR\r\n").Expect("QUIT\r\n").Reply("+OK\r\n");
                  },
                  TLoginStage::Credentials},
        StageCase{"Stat",
                  [](ScriptedPeer& p) {
                      p.Send("+OK\r\n").Expect("CAPA\r\n").Reply("-ERR\r\n").Expect("USER bob\r\n").Reply("+OK\r\n");
                      p.Expect("PASS pw\r\n").Reply("+OK\r\n").Expect("STAT\r\n").Reply("-ERR\r\n");
                      p.Expect("QUIT\r\n").Reply("+OK\r\n");
                  },
                  TLoginStage::Stat}),
    [](const auto& info) { return info.param.name; });

// A SASL mechanism (RFC 5034) as another log-in method: AUTH with its name, the server's "+ "
// challenge, an answer line, and the server's verdict. The component's own steps around it
// stay as they are.
class ChallengeLogin : public TLoginMethod {
public:
    // Runs in the credentials step in place of USER and PASS.
    void LogIn(TNMPOP3& pop3) override
    {
        // Recorded from the capabilities already read, before any command goes out.
        offered = ListsCapability(pop3.Capabilities(), "SASL");
        // Sends the command line and returns the server's reply.
        std::string reply = pop3.Command("AUTH X-TEST");
        // A "+ " reply is a challenge and gets one answer line; anything else goes straight to the
        // verdict.
        if (reply.starts_with("+ "))
            reply = pop3.Respond("dGVzdA==");
        // A refusal becomes an authentication failure carrying the server's line, from which the
        // test reads Code Auth.
        if (!IsAcceptance(reply))
            throw EPop3Error::AuthenticationFailed(reply);
    }
    // Read by the test to confirm the capability was seen.
    bool offered = false;
};

TEST_F(Pop3Session, AnotherLogInMethodTakesTheCredentialsStep)
{
    // Automatic mode, so Secure sends CAPA and the SASL line is listed.
    pop.Security = TSecurityMode::Automatic;
    // Scripts an accepted session and then a refused one, in the order the loop below runs them.
    for (const bool accepted : {true, false}) {
        peer.Accept()
            .Send("+OK\r\n")
            .Expect("CAPA\r\n")
            .Reply("+OK\r\nSASL X-TEST\r\n.\r\n")
            .Expect("AUTH X-TEST\r\n")
            .Reply("+ \r\n")
            .Expect("dGVzdA==\r\n");
        // Accepted: "+OK welcome", then STAT.
        if (accepted)
            peer.Reply("+OK welcome\r\n").Expect("STAT\r\n").Reply("+OK 0 0\r\n");
        else
            peer.Reply("-ERR [AUTH] no\r\n");
        peer.Expect("QUIT\r\n").Reply("+OK\r\n");
    }
    peer.Start();
    // Runs the steps by hand instead of Connect, so the custom method can be passed in.
    for (const bool accepted : {true, false}) {
        ChallengeLogin method;
        pop.Open();
        pop.ReadGreeting();
        // Reads the capabilities the method later consults.
        pop.Secure();
        if (accepted) {
            pop.LogIn(method);
            // After the custom method, STAT runs as in a USER and PASS log-in.
            EXPECT_EQ(pop.Stat(), "+OK 0 0\r\n");
        } else {
            try {
                pop.LogIn(method);
                ADD_FAILURE() << "a refused log-in passed";
            } catch (const EPop3Error& error) {
                EXPECT_EQ(error.Kind(), TPop3ErrorKind::Authentication);
                EXPECT_EQ(error.Code(), TResponseCode::Auth);
            }
            // The failure is placed at the credentials stage, as for a refused USER.
            EXPECT_EQ(pop.LoginStage(), TLoginStage::Credentials);
        }
        // "SASL X-TEST" counts as listing "SASL".
        EXPECT_TRUE(method.offered);
        // Disconnect sends the QUIT each session's script expects.
        pop.Disconnect();
    }
    // A line with a line end in it never goes out.
    EXPECT_THROW(pop.Respond("a\r\nDELE 1"), EPop3Error);
    // Called for its checks that both sessions ran as scripted.
    Wire();
}

}  // namespace
