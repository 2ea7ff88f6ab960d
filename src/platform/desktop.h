#pragma once
// What the program asks of the desktop: is there a default application for a file type,
// and open a file or link with it. Tests replace the hooks.

#include <QString>
#include <QUrl>
#include <functional>

namespace skywren {

struct TDesktop {
    // True when the desktop names a default application for the MIME type
    // (the freedesktop associations, as "xdg-mime query default" answers).
    std::function<bool(const QString& mimeType)> HasDefaultApplication;
    // Opens a file or URL with its default program; false when the desktop could not.
    std::function<bool(const QUrl& url)> OpenUrl;
};

// The hooks in use; the defaults ask the real desktop.
TDesktop& Desktop();
// Restores the real desktop's hooks.
void ResetDesktop();

// The ".eml" test: can the desktop show a mail file?
inline bool HasMailViewer()
{
    return Desktop().HasDefaultApplication("message/rfc822");
}

}  // namespace skywren
