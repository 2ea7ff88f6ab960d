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
    // Opens a file or URL with its default program; false when the desktop could not. A local
    // file goes through the desktop portal where one is on the session bus (OpenFile with a
    // file descriptor, so that a viewer in a sandbox with a /tmp of its own can read it);
    // the portal answers later, and a failure then is shown as kMsgOpenFileError.
    std::function<bool(const QUrl& url)> OpenUrl;
};

// The message when the desktop cannot open a file.
inline constexpr const char* kMsgOpenFileError = QT_TRANSLATE_NOOP("skywren", "Error opening message file.");

// The desktop portal's name on the session bus.
inline constexpr const char* kDesktopPortalService = "org.freedesktop.portal.Desktop";
// True when the portal runs on the session bus, or the bus can start it.
bool DesktopPortalAvailable();

// The hooks in use; the defaults ask the real desktop.
TDesktop& Desktop();
// Restores the real desktop's hooks.
void ResetDesktop();

// How long the desktop may take to name a default application before the answer is no.
inline constexpr int kDesktopQueryTimeoutMs = 3000;

// The same question without waiting (yes at once where the desktop portal is on the bus: it
// lets the user choose a program): the desktop's tool runs in the background and `answer`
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
