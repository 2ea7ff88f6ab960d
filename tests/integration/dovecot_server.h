#pragma once
// A real Dovecot POP3 server on 127.0.0.1 (or ::1) for one test, run through
// scripts/dovecot_local.py in a temporary folder of its own.
//
//   if (auto why = DovecotServer::MissingReason(); !why.isEmpty())
//       GTEST_SKIP() << why.toStdString();
//   DovecotServer server;
//   ASSERT_TRUE(server.Start({{"alice", "secret"}})) << server.Error().toStdString();
//   ASSERT_TRUE(server.AddMessage("alice", DovecotServer::Sample("plain.eml")));
//   ... connect to DovecotServer::Host():server.Port() ...
//
// The destructor stops the server and removes the folder. Should the test program die
// without running it, the script's watcher stops the server once the program has gone.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace skywren::test {

class DovecotServer {
public:
    struct User {
        QString name;      // letters, digits, '.', '_' and '-'
        QString password;  // anything but ':' and line ends
    };

    DovecotServer() = default;
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Empty when a server can be started here; otherwise why not (no dovecot, no python3).
    static QString MissingReason();

    // Sets up a fresh folder with these users (their mailboxes empty), starts Dovecot and
    // waits until it greets. False with Error() set when it does not come up.
    bool Start(const std::vector<User>& users = {{QStringLiteral("demo"), QStringLiteral("demo")}});
    // The same with TLS: STLS on Port() and POP3 over TLS from the first byte on TlsPort(),
    // with this certificate (PEM, the chain after it) and key.
    bool StartWithTls(const std::vector<User>& users, const QString& certFile, const QString& keyFile,
                      bool onIPv6 = false);
    // The same as Start, listening on ::1 instead of 127.0.0.1 (ListenAddress() says which).
    bool StartOnIPv6(const std::vector<User>& users);
    // The same as Start, also taking OAuth 2.0 bearer tokens signed with the raw HS256 key in
    // keyFile (tests/support/fake_oauth.h), over these SASL mechanisms ("xoauth2 oauthbearer").
    bool StartWithOAuth(const std::vector<User>& users, const QString& keyFile,
                        const QString& mechanisms = QStringLiteral("xoauth2 oauthbearer"));
    // The same as Start, with one POP3 session per user at a time: a second log-in waits about
    // ten seconds for the first to end, then is refused with "-ERR [IN-USE]".
    bool StartWithSessionLock(const std::vector<User>& users);
    // Stops the server and waits until its processes are gone; the folder stays until
    // destruction. Safe to call more than once.
    void Stop();

    bool Running() const { return started_ && port_ != 0; }
    static QString Host() { return QStringLiteral("127.0.0.1"); }
    QString ListenAddress() const { return ipv6_ ? QStringLiteral("::1") : Host(); }
    quint16 Port() const { return port_; }
    quint16 TlsPort() const { return tlsPort_; }

    // Delivers one message (RFC 822 bytes, stored as given) to the user's mailbox; a
    // session opened afterwards sees it. False with Error() set on failure.
    bool AddMessage(const QString& user, const QByteArray& message);
    // Messages in the user's mailbox (new and seen), -1 on failure.
    int MessageCount(const QString& user);

    // The last failure: the script's own message with the tail of Dovecot's log.
    QString Error() const { return error_; }
    // The server's folder and its log, for diagnostics.
    QString Directory() const;
    QByteArray Log() const;

    // The sample messages in tests/integration/data.
    static QString DataDir();
    static QByteArray Sample(const QString& fileName);
    static QStringList SampleNames();

    // The program that runs the server (scripts/dovecot_local.py) and the Python 3 that runs it.
    static QString ScriptPath();
    static QString PythonPath();

private:
    bool Run(const QStringList& arguments, QByteArray* output, int timeoutMs);
    bool StartServer(const std::vector<User>& users, const QStringList& extraArguments);

    std::unique_ptr<QTemporaryDir> dir_;
    bool started_ = false;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    bool ipv6_ = false;
    int messageSerial_ = 0;
    QString error_;
};

}  // namespace skywren::test
