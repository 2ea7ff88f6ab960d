/*
 * PostForm, PostJson and Get each build a body and pass it to Send. Send checks the endpoint,
 * makes a fresh network manager with cookie and credential reuse off, and runs a local event loop.
 * The loop ends when the reply finishes, the time-out fires or Cancelled returns true. Only a
 * finished reply that carries an HTTP status becomes a response; any other outcome raises
 * EOAuthError.
 */
#include "oauth/http_client.h"

#include "oauth/oauth_error.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace skywren::oauth {

namespace {

enum class TMethod { Get, PostForm, PostJson };

THttpResponse Send(const THttpClient& client, TMethod method, const QUrl& url, const QByteArray& body)
{
    // The check comes before any network object is made, so a refused URL never opens a
    // connection.
    if (!THttpClient::AllowedEndpoint(url))
        throw EOAuthError(TOAuthErrorKind::InsecureEndpoint,
                          "refusing to send a sign-in request over plain http to " + url.host().toStdString());
    QNetworkAccessManager manager;
    manager.setCookieJar(nullptr);
    // A redirect comes back as its own 3xx response, so a request is never carried on to a URL
    // that AllowedEndpoint did not check.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, "Skywren");

    QNetworkReply* reply = nullptr;
    switch (method) {
    case TMethod::Get:
        reply = manager.get(request);
        break;
    case TMethod::PostForm:
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, body);
        break;
    case TMethod::PostJson:
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = manager.post(request, body);
        break;
    }

    QEventLoop loop;
    QTimer timeOut;
    timeOut.setSingleShot(true);
    QObject::connect(&timeOut, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // This timer polls every 100 ms, and only when a Cancelled callback is set. The cancelled flag
    // records why the loop ended, because both the time-out and cancellation leave the reply
    // unfinished.
    QTimer cancelPoll;
    bool cancelled = false;
    if (client.Cancelled) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (client.Cancelled()) {
                cancelled = true;
                loop.quit();
            }
        });
        cancelPoll.start(100);
    }
    timeOut.start(client.TimeOutMs);
    loop.exec();

    const auto host = url.host().toStdString();
    if (!reply->isFinished()) {
        reply->abort();
        delete reply;
        if (cancelled)
            throw EOAuthError(TOAuthErrorKind::Cancelled, "the sign-in was stopped");
        throw EOAuthError(TOAuthErrorKind::Network, host + " did not answer in time");
    }
    THttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means no HTTP answer came, such as when the connection could not be made.
    // An error status such as 400 still has a status and is returned for the caller to judge.
    if (!status.isValid()) {
        const std::string reason = reply->errorString().toStdString();
        delete reply;
        throw EOAuthError(TOAuthErrorKind::Network, "cannot reach " + host + ": " + reason);
    }
    response.Status = status.toInt();
    // A token answer is small; anything far larger is not one.
    response.Body = reply->read(1 << 20);
    delete reply;
    return response;
}

}  // namespace

bool THttpClient::AllowedEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == "https")
        return true;
    if (url.scheme() != "http")
        return false;
    if (url.host() == "localhost")
        return true;
    // A host name other than localhost parses to a null QHostAddress and is refused, so only
    // literal loopback addresses pass here.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

THttpResponse THttpClient::PostForm(const QUrl& url, const QUrlQuery& form) const
{
    // application/x-www-form-urlencoded with every reserved character escaped: QUrlQuery keeps
    // '+', which a form reader takes for a blank.
    QByteArray body;
    // Example: the value a+b decodes to a+b and is sent as a%2Bb, so the server reads the plus
    // sign and not a blank.
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded)) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return Send(*this, TMethod::PostForm, url, body);
}

THttpResponse THttpClient::PostJson(const QUrl& url, const QByteArray& json) const
{
    return Send(*this, TMethod::PostJson, url, json);
}

THttpResponse THttpClient::Get(const QUrl& url) const
{
    return Send(*this, TMethod::Get, url, {});
}

}  // namespace skywren::oauth
