#pragma once
// What the program asks of the desktop: is there a default application for a file type,
// and open a file or link with it. Tests replace the hooks.

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace skywren {

struct TDesktop {
    // True when the desktop names a default application for the MIME type (the freedesktop
    // associations, as "xdg-mime query default" answers). The default asks the desktop and
    // waits for its answer; a test that sets its own hook also answers AskDefaultApplication.
    std::function<bool(const QString& mimeType)> HasDefaultApplication;
    // Opens a file or URL with its default program; false when the desktop could not.
    std::function<bool(const QUrl& url)> OpenUrl;
};

// The hooks in use; the defaults ask the real desktop.
TDesktop& Desktop();
// Restores the real desktop's hooks.
void ResetDesktop();

// How long the desktop may take to name a default application before the answer is no.
inline constexpr int kDesktopQueryTimeoutMs = 3000;

// The same question without waiting: the desktop's tool runs in the background and `answer`
// runs once, on context's thread, when it has answered (no after kDesktopQueryTimeoutMs, or
// when the tool cannot run). Nothing runs when context is destroyed first. With a hook set
// by a test, `answer` runs at once with the hook's answer.
void AskDefaultApplication(const QString& mimeType, QObject* context, std::function<void(bool)> answer);

// The ".eml" test: can the desktop show a mail file?
inline constexpr const char* kMailMimeType = "message/rfc822";
inline bool HasMailViewer()
{
    return Desktop().HasDefaultApplication(kMailMimeType);
}
inline void AskMailViewer(QObject* context, std::function<void(bool)> answer)
{
    AskDefaultApplication(kMailMimeType, context, std::move(answer));
}

}  // namespace skywren
