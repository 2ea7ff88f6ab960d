/*
 * Queues the server side of a POP3 conversation on a shared ScriptedPeer, one step at a time, in
 * the order the client speaks. Each method adds its Send, Expect and Reply steps to the peer and
 * returns the script, so calls chain. The optional capability list decides whether CAPA gets a
 * dot-terminated list or a refusal, both at log-in and again in CheckConnect.
 */
#include "fakes/pop3_script.h"

namespace skywren::test {

namespace {

std::string Line(const std::string& text)
{
    return text + "\r\n";
}

}  // namespace

std::vector<std::string> PlainCapabilities()
{
    return {"TOP", "UIDL", "USER"};
}

std::vector<std::string> NumberedIds(int count)
{
    std::vector<std::string> ids;
    for (int n = 1; n <= count; ++n)
        ids.push_back("uid-" + std::to_string(n));
    return ids;
}

Pop3Script::Pop3Script(ScriptedPeer& peer, std::optional<std::vector<std::string>> capabilities)
    : peer_(peer), capabilities_(std::move(capabilities))
{}

Pop3Script& Pop3Script::Greet(const std::string& greeting)
{
    peer_.Send(Line(greeting));
    // Greet always ends with the CAPA exchange, so a test that calls Greet must not add its own
    // AnswerCapa for the first CAPA.
    return AnswerCapa();
}

Pop3Script& Pop3Script::AnswerCapa()
{
    if (!capabilities_) {
        peer_.Expect("CAPA\r\n").Reply("-ERR\r\n");
        return *this;
    }
    // The multi-line answer is "+OK", one line per capability, then a lone dot. For example,
    // PlainCapabilities gives "+OK\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n".
    std::string list = "+OK\r\n";
    for (const std::string& capability : *capabilities_)
        list += Line(capability);
    peer_.Expect("CAPA\r\n").Reply(list + ".\r\n");
    return *this;
}

Pop3Script& Pop3Script::LogIn(const std::string& user, const std::string& password)
{
    peer_.Expect(Line("USER " + user)).Reply("+OK\r\n").Expect(Line("PASS " + password)).Reply("+OK\r\n");
    return *this;
}

Pop3Script& Pop3Script::Stat(int count, int64_t size)
{
    peer_.Expect("STAT\r\n").Reply(Line("+OK " + std::to_string(count) + " " + std::to_string(size)));
    return *this;
}

Pop3Script& Pop3Script::Connect(int count, int64_t size)
{
    return Greet().LogIn().Stat(count, size);
}

Pop3Script& Pop3Script::CheckConnect(int count, int64_t size)
{
    Connect(count, size);
    // The second CAPA is queued only when the server answered the first one; with no capabilities
    // the client is not expected to ask again.
    if (capabilities_)
        AnswerCapa();
    return *this;
}

Pop3Script& Pop3Script::Uidl(const std::vector<std::string>& ids)
{
    std::string listing = "+OK\r\n";
    // Message numbers start at 1, so ids {"a", "b"} give the lines "1 a" and "2 b".
    for (size_t i = 0; i < ids.size(); ++i)
        listing += Line(std::to_string(i + 1) + " " + ids[i]);
    peer_.Expect("UIDL\r\n").Reply(listing + ".\r\n");
    return *this;
}

Pop3Script& Pop3Script::Quit(const std::string& reply)
{
    peer_.Expect("QUIT\r\n").Reply(Line(reply));
    return *this;
}

}  // namespace skywren::test
