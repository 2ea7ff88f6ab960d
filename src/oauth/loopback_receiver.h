#pragma once
// The redirect target of a desktop sign-in (RFC 8252 section 7.3): a listener on 127.0.0.1 on
// a free port that takes the browser's one request carrying the authorization response,
// answers with a page that says the window can be closed, and stops listening.

#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace skywren::oauth {

class TLoopbackReceiver {
public:
    TLoopbackReceiver();  // listens at once; raises EOAuthError (Network) when it cannot
    ~TLoopbackReceiver();
    TLoopbackReceiver(const TLoopbackReceiver&) = delete;
    TLoopbackReceiver& operator=(const TLoopbackReceiver&) = delete;

    // "http://127.0.0.1:PORT/"
    std::string RedirectUri() const;

    // Runs the event loop until a request with "code" or "error" in its query arrives (other
    // requests, a browser's icon for one, get 404), the time-out passes or cancelled() says
    // so. Returns the query's parameters; raises EOAuthError (Network or Cancelled) otherwise.
    std::map<std::string, std::string> WaitForRedirect(int timeOutMs, const std::function<bool()>& cancelled = {});

private:
    QTcpServer server_;
};

}  // namespace skywren::oauth
