#pragma once
// TNotificationIcon: one icon in the desktop's notification area, its tooltip, its popup
// menu and the mouse events on it, plus the balloon message shown at it.
//
// The component talks to the notification area through a TNotifyShell (add, modify and
// delete with a filled-in record, like the classic shell call). The shell reports mouse
// activity as notification codes (the classic mouse message numbers), which
// HandleNotification turns into the component's events. The real shell is the desktop's tray
// through QSystemTrayIcon (tray_shell.h); tests install their own.

#include "platform/events.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace skywren {

class TNotificationIcon;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The state of the modifier keys and mouse buttons at the time of an event.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TMouseEvent = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)>;

// The notification codes of the icon's callback: the classic mouse message numbers.
enum TNotifyCode : int {
    NotifyMouseMove = 0x0200,
    NotifyLButtonDown = 0x0201,
    NotifyLButtonUp = 0x0202,
    NotifyLButtonDblClk = 0x0203,
    NotifyRButtonDown = 0x0204,
    NotifyRButtonUp = 0x0205,
    NotifyRButtonDblClk = 0x0206,
    NotifyMButtonDown = 0x0207,
    NotifyMButtonUp = 0x0208,
    NotifyMButtonDblClk = 0x0209,
};

// The callback message number the icon registers with the shell.
inline constexpr int kNotifyCallbackMessage = 45156;

// Record flags: which fields of the record the shell should use.
inline constexpr std::uint32_t NIF_MESSAGE = 0x01;
inline constexpr std::uint32_t NIF_ICON = 0x02;
inline constexpr std::uint32_t NIF_TIP = 0x04;
inline constexpr std::uint32_t NIF_INFO = 0x10;

// Balloon icon flags.
inline constexpr std::int32_t NIIF_NONE = 0;
inline constexpr std::int32_t NIIF_INFO = 1;
inline constexpr std::int32_t NIIF_WARNING = 2;
inline constexpr std::int32_t NIIF_ERROR = 3;

// Field limits of the record, in characters. The classic shell's record held a 127-character
// tip and a 255-character balloon; the desktop's tray and notification service take more, so
// that the tooltip names every failing account and a notice names who wrote.
inline constexpr int kMaxTipLength = 4096;
inline constexpr int kMaxBalloonTextLength = 2048;
inline constexpr int kMaxBalloonTitleLength = 63;

// An action offered on a balloon: its key (what the choice reports) and its label. The key
// "default" is the click on the notice itself and has no label of its own.
struct TBalloonAction {
    QString Key;
    QString Label;
};

// The record handed to the shell with every call.
struct TNotifyIconData {
    std::uint32_t Flags = 0;
    int CallbackMessage = kNotifyCallbackMessage;
    QIcon Icon;
    QString Tip;
    QString Info;              // balloon text
    std::int32_t Timeout = 0;  // balloon time-out, milliseconds
    QString InfoTitle;         // balloon title
    std::int32_t InfoFlags = 0;
    // With NIF_INFO: where the balloon goes when the shell answers later that it could not
    // show it (the component then draws its own). Empty otherwise.
    std::function<void()> BalloonRefused;
    // With NIF_INFO: the actions offered where the shell shows actions, and what runs with the
    // key of the one the user chose.
    std::vector<TBalloonAction> Actions;
    std::function<void(const QString& key)> OnAction;
};

// The notification area as the component sees it.
class TNotifyShell {
public:
    virtual ~TNotifyShell() = default;
    // Puts the icon in; true when the notification area accepted it.
    virtual bool Add(const TNotifyIconData& data) = 0;
    // Changes the icon, its tooltip, or (with NIF_INFO) shows a balloon.
    virtual void Modify(const TNotifyIconData& data) = 0;
    // Takes the icon out (whether or not it is there).
    virtual void Delete(const TNotifyIconData& data) = 0;
    // True when the shell may draw balloons of its own (Modify with NIF_INFO). Answers
    // without asking anyone; a shell that finds out later that it cannot show a balloon
    // calls the record's BalloonRefused.
    virtual bool HasBalloons() = 0;
    // The icon's rectangle on screen; empty when the desktop does not tell.
    virtual QRect IconGeometry() = 0;

    // Set by the component. A shell whose notification area comes and goes (a panel that
    // starts after the program, restarts or ends) calls it with true while the icon added
    // last is in a notification area, false while it is not; also once when it first knows.
    std::function<void(bool shown)> OnShownChange;
};

// Makes the shell for a new component. The default is the desktop's tray (tray_shell.h).
using TNotifyShellFactory = std::function<std::unique_ptr<TNotifyShell>(TNotificationIcon& owner)>;
TNotifyShellFactory& NotifyShellFactory();
void ResetNotifyShellFactory();

// The menu's automatic popup setting (on unless switched off).
void SetAutoPopup(QMenu& menu, bool autoPopup);
bool AutoPopup(const QMenu& menu);

// The short part of a hint: the text before the first "|".
QString GetShortHint(const QString& hint);

class TNotificationIcon : public QObject {
public:
    explicit TNotificationIcon(QObject* owner = nullptr);
    ~TNotificationIcon() override;
    TNotificationIcon(const TNotificationIcon&) = delete;
    TNotificationIcon& operator=(const TNotificationIcon&) = delete;

    bool Active() const { return active_; }
    void SetActive(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& value);
    const QIcon& Icon() const { return icon_; }
    void SetIcon(const QIcon& value);
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    // Only meaningful in a form designer, which this program does not have.
    bool ShowDesign = false;

    // The icon is in a notification area now: the shell accepted it and has not reported it
    // gone since.
    bool Shown() const { return shown_; }
    // After the shell reported whether the icon is in a notification area (a panel appeared,
    // went, or the shell's first answer); Shown() has the new state.
    TNotifyEvent OnShownChange;

    TMouseEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    void AddIcon();
    void RemoveIcon();
    void UpdateIcon();
    // Called by the owner once its properties are set: puts the icon in when active.
    void Loaded();

    // The callback: one notification code from the shell. Ignored while not Enabled.
    void HandleNotification(int code);

    // A balloon message at the icon. Kind: 0 information, 1 warning, 2 error.
    // Timeout in seconds. The shell draws it when it can, else the component's own window.
    void ShowBalloonHint(const QString& Text, const QString& Title, std::uint8_t Kind, int Timeout);
    // The component's own balloon window, pointing at the icon, for Timeout clamped to 10..60 s.
    void ShowOwnBalloon(const QString& Text, const QString& Title, std::uint8_t Kind, int Timeout);

    // The icon-position probe of the classic shell: a mouse move while ProbeActive only sets
    // ProbeHit. The tray here tells the icon's position, so nothing sets ProbeActive.
    bool ProbeActive = false;
    bool ProbeHit = false;
    // The shell balloon being sent; BalloonText is empty except while a balloon is sent.
    QString BalloonText;
    QString BalloonTitle;
    std::int32_t BalloonFlags = NIIF_NONE;
    std::int32_t BalloonTimeout = 0;
    // The actions of the next balloon and what runs when one is chosen; the balloon takes
    // them and they are empty again afterwards.
    std::vector<TBalloonAction> BalloonActions;
    std::function<void(const QString& key)> OnBalloonAction;

    TNotifyShell& Shell() { return *shell_; }
    const TNotifyIconData& NotifyData() const { return data_; }

protected:
    // Fills the shell record from the properties.
    virtual void UpdateNotifyData();

    virtual void DblClick();
    virtual void Click(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

private:
    void ShellShownChange(bool shown);
    bool CanPopup() const;
    bool PopupAtCursor();
    void Dispatch(int code);

    bool active_ = true;
    bool shown_ = false;
    bool leftDown_ = false;
    bool rightDown_ = false;
    bool enabled_ = true;
    TNotifyIconData data_;
    QIcon icon_;
    QString hint_;
    QPointer<QMenu> popupMenu_;
    std::unique_ptr<TNotifyShell> shell_;
};

}  // namespace skywren
