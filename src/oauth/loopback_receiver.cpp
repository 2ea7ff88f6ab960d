#include "oauth/loopback_receiver.h"

#include "oauth/oauth_error.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <vector>

namespace skywren::oauth {

namespace {

// Headers that are still not ended after 16 KiB get a 431 answer and the connection is closed.
constexpr qsizetype kMaxRequest = 16 * 1024;

const char kPage[] = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Skywren</title></head>"
                     "<body><p>Skywren has the answer of the sign-in. You can close this window.</p></body></html>\n";

// Connection: close together with disconnectFromHost makes each socket serve one request, and
// Content-Length tells the browser when the page is whole.
void Reply(QTcpSocket* socket, const char* status, const QByteArray& body)
{
    QByteArray response = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/html; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    response += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n\r\n" + body;
    socket->write(response);
    socket->flush();
    socket->disconnectFromHost();
}

}  // namespace

TLoopbackReceiver::TLoopbackReceiver()
{
    // Port 0 asks the system for any free port, and serverPort() then reports the port it chose.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw EOAuthError(TOAuthErrorKind::Network, "cannot listen on 127.0.0.1 for the sign-in's answer: " +
                                                        server_.errorString().toStdString());
}

TLoopbackReceiver::~TLoopbackReceiver() = default;

std::string TLoopbackReceiver::RedirectUri() const
{
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
}

std::map<std::string, std::string> TLoopbackReceiver::WaitForRedirect(int timeOutMs,
                                                                      const std::function<bool()>& cancelled)
{
    std::map<std::string, std::string> result;
    bool done = false;
    bool stopped = false;
    QEventLoop loop;

    auto handle = [&](QTcpSocket* socket, QByteArray& received) {
        received += socket->readAll();
        // Data may arrive in pieces, so nothing is parsed until the blank line that ends the
        // headers is in the buffer. Any body is ignored.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) {
            if (received.size() > kMaxRequest)
                Reply(socket, "431 Request Header Fields Too Large", {});
            return;
        }
        const QByteArray requestLine = received.left(received.indexOf("\r\n"));
        const QList<QByteArray> parts = requestLine.split(' ');
        // Example: "GET /?code=abc&state=xyz HTTP/1.1" splits into three parts and goes on. A
        // POST, or a target holding a space, gets 405.
        if (parts.size() != 3 || parts[0] != "GET") {
            Reply(socket, "405 Method Not Allowed", {});
            return;
        }
        const QUrl target(QString::fromLatin1(parts[1]));
        const QUrlQuery query(target.query(QUrl::FullyEncoded));
        // A request to / without code or error, or to another path such as /favicon.ico, gets 404
        // and the wait goes on.
        if (target.path() != "/" || (!query.hasQueryItem("code") && !query.hasQueryItem("error"))) {
            Reply(socket, "404 Not Found", {});
            return;
        }
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            result[key.toStdString()] = value.toStdString();
        Reply(socket, "200 OK", kPage);
        done = true;
        loop.quit();
    };

    // The vector, not the sockets, owns the buffers, so a pointer captured by a readyRead handler
    // stays valid until the wait returns, even after its socket is deleted.
    std::vector<std::unique_ptr<QByteArray>> buffers;
    QObject::connect(&server_, &QTcpServer::newConnection, &loop, [&] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            buffers.push_back(std::make_unique<QByteArray>());
            QByteArray* received = buffers.back().get();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, &loop, [&, socket, received] {
                if (!done)
                    handle(socket, *received);
            });
        }
    });

    QTimer timeOut;
    timeOut.setSingleShot(true);
    QObject::connect(&timeOut, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeOut.start(timeOutMs);
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled()) {
                stopped = true;
                loop.quit();
            }
        });
        poll.start(100);
    }
    loop.exec();
    // Disconnecting first stops a connection accepted during the flush below from reaching
    // handlers that capture this call's locals.
    QObject::disconnect(&server_, nullptr, &loop, nullptr);
    // Let the answer page reach the browser before the listener goes.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(1000);
    server_.close();
    if (done)
        return result;
    if (stopped)
        throw EOAuthError(TOAuthErrorKind::Cancelled, "the sign-in was stopped");
    throw EOAuthError(TOAuthErrorKind::Network, "the browser did not come back with the sign-in's answer in time");
}

}  // namespace skywren::oauth
