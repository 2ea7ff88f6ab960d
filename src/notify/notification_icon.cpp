/*
 * Keeps one notification-area icon through a TNotifyShell made by a replaceable factory
 * (TTrayShell by default). It packs icon, tip and balloon into data_ and calls the shell's Add,
 * Modify or Delete according to active_, icon_ and shown_. Shell codes come in through
 * HandleNotification and become mouse-down, click, double-click, up and move callbacks with the
 * current cursor and modifier keys; a right click opens the popup menu. Balloons go to the shell
 * when it supports them, else to a TBalloonHint window, which is also the fallback when the shell
 * refuses one. Exceptions from callbacks are reported and not passed on.
 */
#include "notify/notification_icon.h"

#include "notify/balloon_hint.h"
#include "notify/tray_shell.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace skywren {

namespace {

// Stored on the QMenu itself, so any menu can carry them.
const char* const kAutoPopupProperty = "AutoPopup";
const char* const kPopupComponentProperty = "PopupComponent";

TNotifyShellFactory DefaultFactory()
{
    return
        [](TNotificationIcon& owner) -> std::unique_ptr<TNotifyShell> { return std::make_unique<TTrayShell>(owner); };
}

TNotifyShellFactory& FactorySlot()
{
    // Built on first use; NotifyShellFactory hands out this slot for replacement and
    // ResetNotifyShellFactory restores TTrayShell.
    static TNotifyShellFactory factory = DefaultFactory();
    return factory;
}

// At most max characters, never ending in the first half of a surrogate pair.
QString Cut(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    int n = max;
    // Example: max 3 and "ab" followed by a surrogate pair: at(2) is a high surrogate, so "ab" is
    // returned instead of a lone half.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

TShiftState KeyState()
{
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    TShiftState state = 0;
    if (mods & Qt::ShiftModifier)
        state |= ssShift;
    if (mods & Qt::ControlModifier)
        state |= ssCtrl;
    if (mods & Qt::AltModifier)
        state |= ssAlt;
    return state;
}

}  // namespace

TNotifyShellFactory& NotifyShellFactory()
{
    return FactorySlot();
}

void ResetNotifyShellFactory()
{
    FactorySlot() = DefaultFactory();
}

void SetAutoPopup(QMenu& menu, bool autoPopup)
{
    menu.setProperty(kAutoPopupProperty, autoPopup);
}

bool AutoPopup(const QMenu& menu)
{
    const QVariant value = menu.property(kAutoPopupProperty);
    // A menu that never had the property pops up automatically.
    return !value.isValid() || value.toBool();
}

QString GetShortHint(const QString& hint)
{
    // "Save|Saves the file" gives "Save"; a hint without a bar is returned whole.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

TNotificationIcon::TNotificationIcon(QObject* owner) : QObject(owner)
{
    // Created here, so every later member can use shell_ without a check; the shell's shown
    // changes are routed to ShellShownChange.
    shell_ = NotifyShellFactory()(*this);
    shell_->OnShownChange = [this](bool shown) { ShellShownChange(shown); };
}

void TNotificationIcon::ShellShownChange(bool shown)
{
    // Only an icon the component has put in can be there.
    shown_ = shown && active_ && !icon_.isNull();
    if (shown_) {
        // A press seen before the icon reappeared must not turn into a click.
        leftDown_ = rightDown_ = false;
    }
    if (OnShownChange) {
        try {
            OnShownChange(this);
        } catch (const std::exception& error) {
            ReportException(error);
        } catch (...) {
            ReportUnknownException();
        }
    }
}

TNotificationIcon::~TNotificationIcon()
{
    // Cleared first so HandleNotification ignores codes during teardown; the callback is detached
    // so RemoveIcon's Delete cannot reach ShellShownChange.
    enabled_ = false;
    shell_->OnShownChange = nullptr;
    RemoveIcon();
}

void TNotificationIcon::SetActive(bool value)
{
    if (value == active_)
        return;
    active_ = value;
    if (active_)
        AddIcon();
    else
        RemoveIcon();
}

void TNotificationIcon::SetHint(const QString& value)
{
    if (value == hint_)
        return;
    hint_ = value;
    UpdateIcon();
}

void TNotificationIcon::SetIcon(const QIcon& value)
{
    // Updates every time, unlike SetHint, which ignores an equal value.
    icon_ = value;
    UpdateIcon();
}

void TNotificationIcon::AddIcon()
{
    // Removing first means Add is never issued for an icon already there; an empty icon leaves
    // nothing shown.
    RemoveIcon();
    if (icon_.isNull())
        return;
    leftDown_ = rightDown_ = false;
    UpdateNotifyData();
    shown_ = shell_->Add(data_);
}

void TNotificationIcon::RemoveIcon()
{
    shell_->Delete(data_);
    shown_ = false;
    leftDown_ = rightDown_ = false;
}

void TNotificationIcon::UpdateIcon()
{
    // Shown with its icon cleared: removed; shown: modified; hidden but active: added; inactive:
    // the values are only stored.
    if (shown_) {
        if (icon_.isNull()) {
            RemoveIcon();
        } else {
            UpdateNotifyData();
            shell_->Modify(data_);
        }
    } else if (active_) {
        AddIcon();
    }
}

void TNotificationIcon::Loaded()
{
    if (active_)
        AddIcon();
}

void TNotificationIcon::UpdateNotifyData()
{
    data_.CallbackMessage = kNotifyCallbackMessage;
    data_.Icon = icon_;
    data_.Tip = Cut(GetShortHint(hint_), kMaxTipLength);
    data_.Info = Cut(BalloonText, kMaxBalloonTextLength);
    data_.InfoTitle = Cut(BalloonTitle, kMaxBalloonTitleLength);
    data_.Timeout = BalloonTimeout;
    data_.InfoFlags = BalloonFlags;
    // A pending balloon text sends the balloon (NIF_INFO) instead of the tip; actions and their
    // handler go only with a balloon.
    data_.Flags = NIF_MESSAGE | NIF_ICON | (BalloonText.isEmpty() ? NIF_TIP : NIF_INFO);
    data_.Actions = BalloonText.isEmpty() ? std::vector<TBalloonAction>() : BalloonActions;
    data_.OnAction = BalloonText.isEmpty() ? nullptr : OnBalloonAction;
}

void TNotificationIcon::HandleNotification(int code)
{
    if (!enabled_)
        return;
    try {
        Dispatch(code);
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        ReportUnknownException();
    }
}

void TNotificationIcon::Dispatch(int code)
{
    // The shell's notification carries no position: read the cursor and keys now.
    const QPoint pos = QCursor::pos();
    const TShiftState keys = KeyState();
    // A callback may delete this object, so each step after a callback checks self before touching
    // members.
    const QPointer<TNotificationIcon> self(this);
    switch (code) {
    case NotifyMouseMove:
        // While ProbeActive is set, a move only sets ProbeHit and no callback runs.
        if (ProbeActive)
            ProbeHit = true;
        else
            MouseMove(keys, pos.x(), pos.y());
        break;
    case NotifyLButtonDown:
        MouseDown(TMouseButton::mbLeft, keys | ssLeft, pos.x(), pos.y());
        if (self)
            leftDown_ = true;
        break;
    case NotifyLButtonUp:
        // A release without a press seen since the icon was added gives no Click; the flag is
        // cleared first, so a nested call cannot click twice.
        if (leftDown_) {
            leftDown_ = false;
            Click(TMouseButton::mbLeft, keys, pos.x(), pos.y());
        }
        if (self)
            MouseUp(TMouseButton::mbLeft, keys | ssLeft, pos.x(), pos.y());
        break;
    case NotifyLButtonDblClk:
        // DblClick and then MouseDown with ssDouble; leftDown_ stays false, so the release that
        // follows is not a click.
        DblClick();
        if (self)
            MouseDown(TMouseButton::mbLeft, keys | ssDouble, pos.x(), pos.y());
        break;
    case NotifyRButtonDown:
        MouseDown(TMouseButton::mbRight, keys | ssRight, pos.x(), pos.y());
        if (self)
            rightDown_ = true;
        break;
    case NotifyRButtonUp:
        if (rightDown_) {
            rightDown_ = false;
            Click(TMouseButton::mbRight, keys, pos.x(), pos.y());
        }
        if (self)
            MouseUp(TMouseButton::mbRight, keys | ssRight, pos.x(), pos.y());
        break;
    case NotifyRButtonDblClk:
        // Right and middle double clicks only report a MouseDown.
        MouseDown(TMouseButton::mbRight, keys | ssDouble, pos.x(), pos.y());
        break;
    case NotifyMButtonDown:
        MouseDown(TMouseButton::mbMiddle, keys | ssMiddle, pos.x(), pos.y());
        break;
    case NotifyMButtonUp:
        MouseUp(TMouseButton::mbMiddle, keys | ssMiddle, pos.x(), pos.y());
        break;
    case NotifyMButtonDblClk:
        MouseDown(TMouseButton::mbMiddle, keys | ssDouble, pos.x(), pos.y());
        break;
    default:
        break;
    }
}

bool TNotificationIcon::CanPopup() const
{
    return active_ && popupMenu_;
}

bool TNotificationIcon::PopupAtCursor()
{
    // False lets Click go on to OnClick: no menu, an inactive icon or a menu with auto-popup off.
    if (!CanPopup() || !AutoPopup(*popupMenu_))
        return false;
    const QPointer<TNotificationIcon> self(this);
    QMenu* menu = popupMenu_;
    // Records this icon on the menu, so whatever handles the menu can tell which icon opened it.
    menu->setProperty(kPopupComponentProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // A capture or drag in progress elsewhere would keep the menu from getting the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Events run here may delete this icon or clear the menu, hence the checks; true still keeps
    // Click from calling OnClick.
    QCoreApplication::processEvents();
    if (!self || !popupMenu_)
        return true;
    // A popup grabs the pointer, so a click elsewhere closes it; exec returns then.
    popupMenu_->exec(QCursor::pos());
    return true;
}

void TNotificationIcon::Click(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbRight && PopupAtCursor())
        return;
    if (OnClick)
        OnClick(this, button, shift, x, y);
}

void TNotificationIcon::DblClick()
{
    if (CanPopup()) {
        QMenu* menu = popupMenu_;
        QAction* item = menu->defaultAction();
        // The default action is triggered only when enabled and still in the menu; otherwise
        // OnDblClick runs.
        if (item && item->isEnabled() && menu->actions().contains(item)) {
            item->trigger();
            return;
        }
    }
    if (OnDblClick)
        OnDblClick(this);
}

void TNotificationIcon::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TNotificationIcon::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TNotificationIcon::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TNotificationIcon::ShowBalloonHint(const QString& Text, const QString& Title, std::uint8_t Kind, int Timeout)
{
    if (shell_->HasBalloons()) {
        BalloonText = Text;
        BalloonTitle = Title;
        // A Kind above 2 keeps the previous BalloonFlags.
        switch (Kind) {
        case 0:
            BalloonFlags = NIIF_INFO;
            break;
        case 1:
            BalloonFlags = NIIF_WARNING;
            break;
        case 2:
            BalloonFlags = NIIF_ERROR;
            break;
        default:
            break;
        }
        // Seconds to milliseconds without overflowing; the shell applies its own limits.
        const qint64 ms = qint64(Timeout) * 1000;
        // Example: 3000000 seconds is 3000000000 ms, clamped to 2147483647.
        BalloonTimeout = std::int32_t(std::clamp<qint64>(ms, INT32_MIN, INT32_MAX));
        UpdateNotifyData();
        // A shell that cannot show it after all hands it back to the own window.
        data_.BalloonRefused = [icon = QPointer<TNotificationIcon>(this), Text, Title, Kind, Timeout] {
            if (icon)
                icon->ShowOwnBalloon(Text, Title, Kind, Timeout);
        };
        shell_->Modify(data_);
        // Cleared after the call, so later Modify calls do not carry the fallback.
        data_.BalloonRefused = nullptr;
        // Later updates of the icon are plain ones again.
        BalloonText.clear();
        BalloonActions.clear();
        OnBalloonAction = nullptr;
        data_.Actions.clear();
        data_.OnAction = nullptr;
        return;
    }
    // Actions are dropped here because the own balloon does not show them.
    BalloonActions.clear();
    OnBalloonAction = nullptr;
    ShowOwnBalloon(Text, Title, Kind, Timeout);
}

void TNotificationIcon::ShowOwnBalloon(const QString& Text, const QString& Title, std::uint8_t Kind, int Timeout)
{
    // The own balloon points near the icon's top-left corner. Without a position from the
    // tray it points at the bottom-right corner of the available screen area.
    QPoint position;
    const QRect icon = shell_->IconGeometry();
    if (icon.isValid() && !icon.isEmpty()) {
        position = icon.topLeft();
    } else {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
        // Example: an area of 1920x1040 at (0, 0) gives (1909, 1035); X becomes 1919 and the tip
        // at (X, Y + 4) is (1919, 1039).
        position = QPoint(area.right() - 10, area.bottom() - 4);  // tail tip on the corner pixel
    }
    auto* balloon = new TBalloonHint;
    balloon->Title = Title;
    balloon->Text = Text;
    balloon->Kind = Kind;
    // Seconds clamped to 10..60: 5 gives 10000 ms, 120 gives 60000 ms.
    balloon->Duration = std::clamp(Timeout, 10, 60) * 1000;
    // The tip points 10 pixels right of the icon's left edge.
    balloon->X = position.x() + 10;
    balloon->Y = position.y();
    balloon->Start();
}

}  // namespace skywren
