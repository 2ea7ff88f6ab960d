#include "about/open_url.h"

#include "platform/desktop.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>

namespace skywren {

namespace {

// The busy cursor for the whole application while it lives, also when opening throws.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A text with a scheme ("mailto:", "https:", "file:") is a link; anything else is a file
// name, taken relative to the working folder as a shell would.
QUrl ToUrl(const QString& text)
{
    QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty() && !QDir::isAbsolutePath(text))
        return url;
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
}

}  // namespace

void OpenURL(const QString& Url)
{
    BusyCursor busy;
    (void)Desktop().OpenUrl(ToUrl(Url));
}

}  // namespace skywren
