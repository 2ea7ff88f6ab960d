#pragma once
// The few HTTP requests a sign-in makes: a form POST and a GET, each waited for by running the
// event loop, with a time-out. No cookies, no redirects followed, no credentials kept: every
// request stands alone. Only https, except to a loopback address (a local test server).

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace skywren::oauth {

struct THttpResponse {
    int Status = 0;
    QByteArray Body;
};

class THttpClient {
public:
    int TimeOutMs = 30000;
    // Polled while waiting: returning true ends the wait with a Cancelled error.
    std::function<bool()> Cancelled;

    // Raises EOAuthError (Network, InsecureEndpoint) when no HTTP answer arrives.
    THttpResponse PostForm(const QUrl& url, const QUrlQuery& form) const;
    THttpResponse PostJson(const QUrl& url, const QByteArray& json) const;
    THttpResponse Get(const QUrl& url) const;

    // https, or http to 127.0.0.0/8, ::1 or "localhost".
    static bool AllowedEndpoint(const QUrl& url);
};

}  // namespace skywren::oauth
