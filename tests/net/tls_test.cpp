// StartTls on the transport: the handshake's wait ends by Cancel like every other wait, and a
// connection that is not there is refused at once.

#include "net_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using namespace skywren::test;

namespace {

std::pair<std::string, TSockErrorKind> StartTlsFailure(TPowersock& sock)
{
    try {
        sock.StartTls();
    } catch (const ESockError& error) {
        return {error.what(), error.Kind()};
    }
    return {"(encrypted)", TSockErrorKind::Other};
}

}  // namespace

TEST(Tls, CancelEndsTheHandshakeWaitAndClosesTheConnection)
{
    ScriptedPeer silent;
    silent.Accept();
    silent.Start();
    RecordingSock rec(silent.Port());
    rec.sock.TimeOut = 10000;
    int disconnects = 0;
    rec.sock.OnDisconnect = [&](QObject*) { ++disconnects; };
    rec.sock.Connect();
    After(100, &rec.sock, [&] { rec.sock.Cancel(); });
    const auto [text, kind] = StartTlsFailure(rec.sock);
    EXPECT_EQ(text, "TLS handshake with 127.0.0.1 canceled");
    EXPECT_EQ(kind, TSockErrorKind::Canceled);
    EXPECT_FALSE(rec.sock.Connected());
    EXPECT_FALSE(rec.sock.Encrypted());
    EXPECT_EQ(disconnects, 1);
    // The cancellation was the handshake's: the component is usable again at once.
    ScriptedPeer next;
    next.Send("+OK\r\n");
    next.Start();
    rec.sock.Port = next.Port();
    rec.sock.Connect();
    EXPECT_EQ(rec.sock.ReadLn(), "+OK\r\n");
}

TEST(Tls, StartTlsNeedsAConnection)
{
    RecordingSock rec;
    EXPECT_EQ(StartTlsFailure(rec.sock),
              std::make_pair(std::string("10057:Socket is not connected"), TSockErrorKind::SocketError));
}
