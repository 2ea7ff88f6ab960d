#pragma once
// The everyday POP3 conversation for a scripted peer (scripted_peer.h), as the client speaks it
// in its default security mode (Automatic) on a plain port: the greeting, CAPA, USER and PASS,
// STAT, UIDL and QUIT. Each step expects the client's exact bytes and answers as a plain server
// does, so that a test writes only the part of the conversation it is about.
//
//   test::ScriptedPeer peer;
//   test::Pop3Script pop3(peer);
//   pop3.Connect(2, 100).Uidl({"a", "b"});
//   peer.Expect("DELE 1\r\n").Reply("+OK\r\n");
//   pop3.Quit();
//
// Lines are given without their line end; the script adds CRLF.

#include "fakes/scripted_peer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skywren::test {

// What a plain POP3 server lists on CAPA: no STLS, so the password goes in plain text.
std::vector<std::string> PlainCapabilities();

// The unique ids "uid-1" ... "uid-<count>".
std::vector<std::string> NumberedIds(int count);

class Pop3Script {
public:
    // capabilities: the server's answer to CAPA; none for a server that refuses CAPA ("-ERR").
    explicit Pop3Script(ScriptedPeer& peer, std::optional<std::vector<std::string>> capabilities = PlainCapabilities());

    // The greeting, then the CAPA the client asks before its log-in.
    Pop3Script& Greet(const std::string& greeting = "+OK ready");
    // Expects "CAPA" and answers with the capabilities (or "-ERR").
    Pop3Script& AnswerCapa();
    // Expects USER and PASS and accepts both.
    Pop3Script& LogIn(const std::string& user = "bob", const std::string& password = "pw");
    // Expects STAT and answers "+OK count size".
    Pop3Script& Stat(int count, int64_t size);
    // Greet, LogIn as bob with "pw", Stat: the log-in of every connection (TNMPOP3::Connect).
    Pop3Script& Connect(int count, int64_t size);
    // Connect, then the CAPA the check run asks again once logged in, where the server
    // answered the first one (RFC 2449: the capabilities may differ after log-in).
    Pop3Script& CheckConnect(int count, int64_t size);
    // Expects UIDL and lists message n with ids[n - 1].
    Pop3Script& Uidl(const std::vector<std::string>& ids);
    // Expects QUIT and answers reply; the connection stays open for the script's next step.
    Pop3Script& Quit(const std::string& reply = "+OK");

    ScriptedPeer& Peer() { return peer_; }

private:
    ScriptedPeer& peer_;
    std::optional<std::vector<std::string>> capabilities_;
};

}  // namespace skywren::test
