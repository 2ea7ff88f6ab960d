// The Dovecot fixture against a plain POP3 conversation (RFC 1939) over a socket: the
// server it starts must serve what was delivered, byte for byte, and go away again.

#include "integration/dovecot_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace skywren::test {
namespace {

// Bounds each connect and each wait for more bytes, so a silent server fails a test after ten
// seconds instead of hanging it.
constexpr int kWaitMs = 10000;

// A minimal blocking POP3 talker: enough to check the server, nothing more.
class RawPop3 {
public:
    bool Connect(quint16 port)
    {
        // Always dials Host(), so it reaches only servers listening on 127.0.0.1.
        socket_.connectToHost(DovecotServer::Host(), port);
        return socket_.waitForConnected(kWaitMs);
    }

    // One line without its CRLF; nothing when the server stays silent or hangs up.
    std::optional<QByteArray> ReadLine()
    {
        // A complete line already buffered is returned before the socket is read again, so lines
        // that arrived together come out one at a time: buffer "+OK 2 10\r\n+OK\r\n" yields "+OK 2
        // 10" and keeps "+OK\r\n".
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end >= 0) {
                QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                return line;
            }
            // A timeout or a closed connection ends the read; a partial line stays in buffer_.
            if (!socket_.waitForReadyRead(kWaitMs))
                return std::nullopt;
            buffer_ += socket_.readAll();
        }
    }

    // Only the first reply line is returned; the body of a multi-line reply must then be read with
    // ReadMultiLine.
    QByteArray Command(const QByteArray& command)
    {
        socket_.write(command + "\r\n");
        socket_.flush();
        // A placeholder stands in for a missing reply, so startsWith checks fail and comparisons
        // print a readable value.
        return ReadLine().value_or("<no reply>");
    }

    // The lines of a multi-line reply up to the terminating ".", still dot-stuffed.
    QList<QByteArray> ReadMultiLine()
    {
        QList<QByteArray> lines;
        // Lines are kept as sent, so a stuffed line such as "..x" stays doubled; expectations are
        // therefore built with Stuffed.
        while (auto line = ReadLine()) {
            if (*line == ".")
                return lines;
            lines.append(*line);
        }
        // The marker makes a reply cut short differ from any expected list.
        lines.append("<no terminating dot>");
        return lines;
    }

    bool Login(const QByteArray& user, const QByteArray& password)
    {
        // The greeting is consumed first, and && stops at the first refusal, so PASS is never sent
        // after a refused USER.
        const auto greeting = ReadLine();
        return greeting && greeting->startsWith("+OK") && Command("USER " + user).startsWith("+OK") &&
               Command("PASS " + password).startsWith("+OK");
    }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

// The message as it travels inside a multi-line reply: CRLF lines, a leading dot doubled.
QList<QByteArray> Stuffed(const QByteArray& message)
{
    // Splitting on LF and dropping the empty last element undoes the final CRLF: "a\r\n.b\r\n"
    // becomes "a\r", ".b\r", "" and then "a", "..b".
    QList<QByteArray> lines = message.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only a leading dot is doubled, which is what ReadMultiLine keeps.
        if (line.startsWith('.'))
            line.prepend('.');
    }
    return lines;
}

QByteArray HeaderOf(const QByteArray& message)
{
    // Keeps the header and the empty line after it: "A: 1\r\n\r\nbody" gives "A: 1\r\n\r\n", what
    // TOP n 0 sends.
    return message.left(message.indexOf("\r\n\r\n") + 4);
}

class DovecotServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here stops every test of this fixture before any server is started when
        // dovecot, python3 or the script is absent.
        if (const QString why = DovecotServer::MissingReason(); !why.isEmpty())
            GTEST_SKIP() << "no Dovecot here: " << why.toStdString();
    }

    DovecotServer server_;
};

// A plain TEST, so it runs even where Dovecot is missing; each sample must be nonempty, under 4096
// bytes, end in CRLF and have an empty line after at least one byte of header.
TEST(DovecotSamples, AreSmallCrlfMessagesWithHeaderAndBody)
{
    const QStringList names = DovecotServer::SampleNames();
    // Fewer than seven samples fails the test.
    ASSERT_GE(names.size(), 7);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray message = DovecotServer::Sample(name);
        ASSERT_FALSE(message.isEmpty());
        EXPECT_LT(message.size(), 4096);
        EXPECT_TRUE(message.endsWith("\r\n"));
        EXPECT_GT(message.indexOf("\r\n\r\n"), 0) << "no empty line between header and body";
        // Every LF must follow a CR and every CR must precede an LF, so a sample with a bare line
        // end fails at the offset of the first one.
        for (qsizetype i = 0; i < message.size(); ++i) {
            if (message[i] == '\n') {
                ASSERT_TRUE(i > 0 && message[i - 1] == '\r') << "bare LF at " << i;
            }
            if (message[i] == '\r') {
                ASSERT_TRUE(i + 1 < message.size() && message[i + 1] == '\n') << "bare CR at " << i;
            }
        }
    }
}

TEST_F(DovecotServerTest, ServesDeliveredMessagesAndDeletesOnQuit)
{
    // The default Start creates the single user demo with password demo.
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    ASSERT_NE(server_.Port(), 0);
    const QByteArray first = DovecotServer::Sample("plain.eml");
    const QByteArray second = DovecotServer::Sample("leading-dot.eml");
    ASSERT_TRUE(server_.AddMessage("demo", first)) << server_.Error().toStdString();
    ASSERT_TRUE(server_.AddMessage("demo", second)) << server_.Error().toStdString();
    EXPECT_EQ(server_.MessageCount("demo"), 2);

    {
        RawPop3 pop;
        ASSERT_TRUE(pop.Connect(server_.Port()));
        ASSERT_TRUE(pop.Login("demo", "demo"));
        // STAT gives the message count and total octets: samples of 300 and 250 bytes give "+OK 2
        // 550", showing both were stored exactly as given.
        EXPECT_EQ(pop.Command("STAT"), "+OK 2 " + QByteArray::number(first.size() + second.size()));

        ASSERT_TRUE(pop.Command("LIST").startsWith("+OK"));
        EXPECT_EQ(pop.ReadMultiLine(), (QList<QByteArray>{"1 " + QByteArray::number(first.size()),
                                                          "2 " + QByteArray::number(second.size())}));

        // TOP n 0: the header and the empty line behind it, no body.
        ASSERT_TRUE(pop.Command("TOP 1 0").startsWith("+OK"));
        // Both sides are stuffed and split the same way, so the header is compared line by line.
        EXPECT_EQ(pop.ReadMultiLine(), Stuffed(HeaderOf(first)));

        // Body lines that begin with a dot come doubled (RFC 1939, section 3).
        ASSERT_TRUE(pop.Command("RETR 2").startsWith("+OK"));
        const QList<QByteArray> lines = pop.ReadMultiLine();
        EXPECT_EQ(lines, Stuffed(second));
        // These lines begin with a dot in leading-dot.eml's body; checking them directly shows the
        // doubling happened rather than only that both sides agree.
        EXPECT_TRUE(lines.contains("..hidden-config"));
        EXPECT_TRUE(lines.contains(".."));

        EXPECT_TRUE(pop.Command("DELE 1").startsWith("+OK"));
        EXPECT_TRUE(pop.Command("QUIT").startsWith("+OK"));
    }
    // The DELE took effect because QUIT was acknowledged; the socket was destroyed at the end of
    // the scope above before this count.
    EXPECT_EQ(server_.MessageCount("demo"), 1);

    RawPop3 again;
    ASSERT_TRUE(again.Connect(server_.Port()));
    ASSERT_TRUE(again.Login("demo", "demo"));
    // Only the second message is left, now numbered 1, so the total equals its size.
    EXPECT_EQ(again.Command("STAT"), "+OK 1 " + QByteArray::number(second.size()));
    EXPECT_TRUE(again.Command("QUIT").startsWith("+OK"));
}

TEST_F(DovecotServerTest, DeleteWithoutQuitKeepsTheMessage)
{
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    ASSERT_TRUE(server_.AddMessage("demo", DovecotServer::Sample("plain.eml")));
    {
        RawPop3 pop;
        ASSERT_TRUE(pop.Connect(server_.Port()));
        ASSERT_TRUE(pop.Login("demo", "demo"));
        // Only marked for deletion; the socket closes at the end of this scope.
        EXPECT_TRUE(pop.Command("DELE 1").startsWith("+OK"));
    }  // hangs up without QUIT: no UPDATE state, nothing is removed
    RawPop3 again;
    ASSERT_TRUE(again.Connect(server_.Port()));
    ASSERT_TRUE(again.Login("demo", "demo"));
    EXPECT_TRUE(again.Command("STAT").startsWith("+OK 1 "));
    EXPECT_TRUE(again.Command("QUIT").startsWith("+OK"));
}

TEST_F(DovecotServerTest, RefusesWrongPasswordAndUnknownUser)
{
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    struct Case {
        QByteArray user;
        QByteArray password;
    };
    // Wrong password, wrong case, empty password and unknown user; each case uses a new connection
    // so one refusal cannot affect the next.
    for (const Case& c : {Case{"demo", "wrong"}, Case{"demo", "Demo"}, Case{"demo", ""}, Case{"nobody", "demo"}}) {
        SCOPED_TRACE((c.user + " / " + c.password).toStdString());
        RawPop3 pop;
        ASSERT_TRUE(pop.Connect(server_.Port()));
        // The greeting is read by hand since Login would stop before PASS on any refusal.
        ASSERT_TRUE(pop.ReadLine().value_or("").startsWith("+OK"));
        pop.Command("USER " + c.user);  // Dovecot accepts any name here and judges at PASS
        EXPECT_TRUE(pop.Command("PASS " + c.password).startsWith("-ERR"));
    }
}

TEST_F(DovecotServerTest, KeepsOneMailboxPerUser)
{
    // A password may contain a space; only ':' and line ends are kept out of users.in.
    ASSERT_TRUE(server_.Start({{"alice", "s3cret pass"}, {"bob", "hunter2"}})) << server_.Error().toStdString();
    ASSERT_TRUE(server_.AddMessage("alice", DovecotServer::Sample("folded.eml")));
    ASSERT_TRUE(server_.AddMessage("alice", DovecotServer::Sample("attachment.eml")));
    // Delivery to a user not in users.in fails with Error() set; the counts below show that
    // nothing reached alice or bob.
    EXPECT_FALSE(server_.AddMessage("carol", DovecotServer::Sample("plain.eml")));
    EXPECT_FALSE(server_.Error().isEmpty());
    EXPECT_EQ(server_.MessageCount("alice"), 2);
    EXPECT_EQ(server_.MessageCount("bob"), 0);

    RawPop3 alice;
    ASSERT_TRUE(alice.Connect(server_.Port()));
    ASSERT_TRUE(alice.Login("alice", "s3cret pass"));
    EXPECT_TRUE(alice.Command("STAT").startsWith("+OK 2 "));
    RawPop3 bob;
    ASSERT_TRUE(bob.Connect(server_.Port()));
    ASSERT_TRUE(bob.Login("bob", "hunter2"));
    // An empty mailbox reports zero messages and zero octets.
    EXPECT_EQ(bob.Command("STAT"), "+OK 0 0");
}

TEST_F(DovecotServerTest, ServesEverySampleByteForByteInDeliveryOrder)
{
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    // Names come sorted and are delivered in that order, so message i + 1 must equal names[i].
    const QStringList names = DovecotServer::SampleNames();
    for (const QString& name : names)
        ASSERT_TRUE(server_.AddMessage("demo", DovecotServer::Sample(name))) << server_.Error().toStdString();

    RawPop3 pop;
    ASSERT_TRUE(pop.Connect(server_.Port()));
    ASSERT_TRUE(pop.Login("demo", "demo"));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        ASSERT_TRUE(pop.Command("RETR " + QByteArray::number(i + 1)).startsWith("+OK"));
        EXPECT_EQ(pop.ReadMultiLine(), Stuffed(DovecotServer::Sample(names[i])));
    }
    EXPECT_TRUE(pop.Command("QUIT").startsWith("+OK"));
}

TEST_F(DovecotServerTest, RejectsUsersTheMailboxFileCannotHold)
{
    // The script refuses a ':' in a password and quotes ':' in its message.
    EXPECT_FALSE(server_.Start({{"demo", "pass:word"}}));
    EXPECT_NE(server_.Error().indexOf("':'"), -1) << server_.Error().toStdString();
    // A name with slashes and dots is refused too, and a failed Start leaves Running() false.
    EXPECT_FALSE(server_.Start({{"../evil", "x"}}));
    EXPECT_NE(server_.Error().indexOf("user name"), -1) << server_.Error().toStdString();
    EXPECT_FALSE(server_.Running());
}

TEST_F(DovecotServerTest, StopClosesThePortAndCanBeRepeated)
{
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    const quint16 port = server_.Port();
    server_.Stop();
    EXPECT_FALSE(server_.Running());
    // started_ is already false, so this second call returns without running the script.
    server_.Stop();

    QTcpSocket socket;
    socket.connectToHost(DovecotServer::Host(), port);
    // Passes when the connect fails or when a connection gets no bytes within a second, e.g. if
    // another program took the freed port.
    EXPECT_FALSE(socket.waitForConnected(kWaitMs) && socket.waitForReadyRead(1000));
}

// Runs the server program directly (not through the fixture), as a test program that dies
// would have left it: with its parent's pid and the request to remove the folder.
struct DirectRun {
    // -1 also stands for a run that did not end normally.
    int exitCode = -1;
    QByteArray out, err;
};

DirectRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(DovecotServer::PythonPath(), QStringList{DovecotServer::ScriptPath()} + arguments);
    // The result is not checked; exitStatus then decides whether exitCode is reported.
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// Only connects, reads no greeting, and gives up after two seconds.
bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(DovecotServer::Host(), port);
    return socket.waitForConnected(2000);
}

TEST_F(DovecotServerTest, TheWatcherStopsTheServerAndRemovesTheFolderWhenItsParentDies)
{
    // A folder of its own under temp, outside any fixture, since the program is run directly.
    QTemporaryDir base(QDir::temp().filePath(QStringLiteral("skywren-watch-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    base.setAutoRemove(false);  // the watcher removes it
    const QString dir = base.path();

    // Killing this sleep process, whose pid goes into the environment, plays a test program that
    // dies.
    QProcess parent;  // stands in for a test program that is about to crash
    parent.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    ASSERT_TRUE(parent.waitForStarted());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DOVECOT_LOCAL_PARENT_PID"), QString::number(parent.processId()));
    environment.insert(QStringLiteral("DOVECOT_LOCAL_REMOVE_WITH_PARENT"), QStringLiteral("1"));
    const DirectRun started = RunProgram({QStringLiteral("start"), dir}, environment);
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    // A plain start prints one line, so the whole trimmed output is the port.
    const auto port = static_cast<quint16>(started.out.trimmed().toUInt());
    ASSERT_NE(port, 0);
    ASSERT_TRUE(Accepts(port));

    parent.kill();
    parent.waitForFinished();
    QElapsedTimer clock;
    clock.start();
    // Polls every 100 ms for up to 20 s and stops as soon as the watcher has removed the folder.
    while (QFileInfo::exists(dir) && clock.elapsed() < 20000)
        QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the folder outlived its parent";
    EXPECT_FALSE(Accepts(port)) << "the server outlived its parent";
    // Only when the watcher did not act: stop the server and remove the folder, since auto-removal
    // was turned off.
    if (QFileInfo::exists(dir)) {
        RunProgram({QStringLiteral("stop"), dir}, QProcessEnvironment::systemEnvironment());
        QDir(dir).removeRecursively();
    }
}

// Runs the script directly with a self-signed certificate made for this test, and no parent pid,
// so the server is stopped explicitly at the end.
TEST_F(DovecotServerTest, WithACertificateServesStlsAndImplicitTls)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no openssl program or no TLS in Qt here";
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("skywren-tls-XXXXXX")));
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    // A self-signed certificate for 127.0.0.1, made now, trusted by this test only.
    ASSERT_EQ(
        QProcess::execute(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
        0);
    // With --tls-cert the script prints two lines: the plain port, then the implicit TLS port.
    const DirectRun started = RunProgram({"start", dir.path(), "--tls-cert", cert, "--tls-key", key},
                                         QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    const QList<QByteArray> ports = started.out.trimmed().split('\n');
    ASSERT_EQ(ports.size(), 2) << started.out.toStdString();
    const auto plainPort = static_cast<quint16>(ports[0].trimmed().toUInt());
    const auto tlsPort = static_cast<quint16>(ports[1].trimmed().toUInt());

    {
        RawPop3 pop;
        ASSERT_TRUE(pop.Connect(plainPort));
        ASSERT_TRUE(pop.ReadLine().value_or("").startsWith("+OK"));
        // The CAPA list on the plain port must offer STLS.
        ASSERT_TRUE(pop.Command("CAPA").startsWith("+OK"));
        EXPECT_TRUE(pop.ReadMultiLine().contains("STLS"));
    }
    {
        QSslSocket socket;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(cert));
        socket.setSslConfiguration(config);
        socket.connectToHostEncrypted(DovecotServer::Host(), tlsPort);
        ASSERT_TRUE(socket.waitForEncrypted(kWaitMs)) << socket.errorString().toStdString();
        // The greeting may already be buffered after the handshake, so canReadLine is checked
        // before waiting.
        ASSERT_TRUE(socket.canReadLine() || socket.waitForReadyRead(kWaitMs));
        EXPECT_TRUE(socket.readLine().startsWith("+OK"));
    }
    // Stopped by hand since no fixture owns this server; the QTemporaryDir then removes the folder
    // at scope end.
    RunProgram({"stop", dir.path()}, QProcessEnvironment::systemEnvironment());
    EXPECT_FALSE(Accepts(plainPort));
    EXPECT_FALSE(Accepts(tlsPort));
}

}  // namespace
}  // namespace skywren::test
