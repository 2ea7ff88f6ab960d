#pragma once
// The stand-in authorization server (tests/support/fake_oauth_server.py) as a test's fixture:
// started on 127.0.0.1 on a free port with a fresh signing key, stopped with the fixture.

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <string>

#ifndef SKYWREN_SOURCE_DIR
#error "SKYWREN_SOURCE_DIR must name the project's folder"
#endif

namespace skywren::test {

class FakeOAuthServer {
public:
    explicit FakeOAuthServer(const QStringList& options = {})
    {
        QByteArray key(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
        keyFile_ = dir_.filePath("oauth.key");
        QFile file(keyFile_);
        if (file.open(QIODevice::WriteOnly))
            file.write(key);
        file.close();
        key_ = key;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("python3",
                       QStringList{SKYWREN_SOURCE_DIR "/tests/support/fake_oauth_server.py", "--key-file", keyFile_} +
                           options);
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~FakeOAuthServer()
    {
        process_.closeWriteChannel();  // the server ends when its input closes
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    FakeOAuthServer(const FakeOAuthServer&) = delete;
    FakeOAuthServer& operator=(const FakeOAuthServer&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& path) const { return Base() + path; }
    // The raw signing key (a Dovecot in local validation mode reads the same).
    const QByteArray& Key() const { return key_; }
    QString KeyFile() const { return keyFile_; }

    // POST /admin with the given form (token_lifetime, revoke_all, deny).
    void Admin(const QUrlQuery& form) { Request("/admin", form.query().toUtf8()); }
    // How often a request was made, e.g. "POST /token".
    int Count(const std::string& what)
    {
        return QJsonDocument::fromJson(Request("/stats", {})).object().value(QString::fromStdString(what)).toInt();
    }
    // A stand-in browser step: GET a URL and ignore what comes back.
    QByteArray Get(const std::string& url) { return Fetch(QUrl(QString::fromStdString(url)), {}, false); }

private:
    QByteArray Request(const std::string& path, const QByteArray& form)
    {
        return Fetch(QUrl(QString::fromStdString(Url(path))), form, !form.isEmpty() || path == "/admin");
    }
    static QByteArray Fetch(const QUrl& url, const QByteArray& form, bool post)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = post ? manager.post(request, form) : manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }

    QTemporaryDir dir_;
    QString keyFile_;
    QByteArray key_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace skywren::test
