/*
 * Tracks whether a notification area is available from two independent sources and calls OnChange
 * whenever either one changes. On X11, the nested TSystemTrayWatch uses its own xcb connection to
 * follow the owner of the tray selection. It learns of new owners from MANAGER messages on the
 * root window and of lost owners from the owner window's destruction, and reports each flip of
 * presence through a callback. On the session bus, a change of the watcher name's owner, or either
 * of the watcher's host signals, leads to AskWatcher. AskWatcher is an asynchronous property Get
 * whose answer sets statusNotifierHost_, and question_ numbers the questions so that only the
 * newest answer counts. Settled turns true with the first bus answer, or at once when there is no
 * bus.
 */
#include "notify/tray_host_watcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace skywren {

// The X11 side: a connection of its own to the display (so that the events it asks for do not
// change what the toolkit's connection receives), the root window's structure events (a tray
// that starts announces itself there with the client message MANAGER) and the current tray's
// destruction.
class TTrayHostWatcher::TSystemTrayWatch {
public:
    explicit TSystemTrayWatch(std::function<void(bool)> changed) : changed_(std::move(changed))
    {
        int screenNumber = 0;
        // With a null display name the DISPLAY environment is used; screenNumber receives its
        // default screen, which picks both the root window and the selection's suffix.
        connection_ = xcb_connect(nullptr, &screenNumber);
        // A failed connection leaves owner_ empty, so Present() stays false and no notifier
        // exists; the destructor still disconnects the object.
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // Steps the iterator to the default screen; if there are fewer screens, rem reaches 0 and
        // the watch gives up.
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return;
        root_ = screens.data->root;
        // For screen 0 this is "_NET_SYSTEM_TRAY_S0".
        selection_ = Atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        manager_ = Atom("MANAGER");
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        // The notifier itself is the context, so the connection ends with the notifier.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReadEvents(); });
        FollowOwner(CurrentOwner());
        // The blocking replies above can read events into xcb's queue without new socket data
        // arriving, so they are drained here rather than left for the notifier.
        ReadEvents();
    }
    ~TSystemTrayWatch()
    {
        // Reset before disconnecting, so the notifier never watches a closed descriptor.
        notifier_.reset();
        if (connection_)
            xcb_disconnect(connection_);
    }
    TSystemTrayWatch(const TSystemTrayWatch&) = delete;
    TSystemTrayWatch& operator=(const TSystemTrayWatch&) = delete;

    bool Present() const { return owner_ != XCB_WINDOW_NONE; }

private:
    xcb_atom_t Atom(const std::string& name)
    {
        // A round trip that waits for the server; an only_if_exists of 0 creates the atom, and a
        // missing reply gives XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_window_t CurrentOwner()
    {
        // Waits for the server; XCB_WINDOW_NONE when no tray holds the selection or there is no
        // reply.
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    // Watches `owner` for its end. A tray that went away between the question and this is
    // found by asking again once the watch is in place.
    void FollowOwner(xcb_window_t owner)
    {
        // Example: A is announced, the mask is set on A, and the selection now names B because A
        // quit and B took over, so B is watched and asked about in the next round. After at most
        // three rounds the last answer is kept.
        for (int round = 0; round < 3; ++round) {
            if (owner != XCB_WINDOW_NONE) {
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(connection_, owner, XCB_CW_EVENT_MASK, &mask);
            }
            const xcb_window_t now = CurrentOwner();
            if (now == owner)
                break;
            owner = now;
        }
        const bool was = Present();
        owner_ = owner;
        xcb_flush(connection_);
        // Only a change between some owner and none is reported; one tray replacing another is
        // silent.
        if (was != Present() && changed_)
            changed_(Present());
    }

    void ReadEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The 0x7f mask drops the bit that marks events sent with SendEvent, which is how
            // trays deliver MANAGER.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // In MANAGER, data32[1] is the selection and data32[2] the new owner, so
                // announcements for other screens' trays are ignored.
                if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_)
                    FollowOwner(message->data.data32[2]);
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                // The owner may have a successor or none; asking again covers both.
                if (destroyed->window == owner_ && owner_ != XCB_WINDOW_NONE)
                    FollowOwner(CurrentOwner());
            }
            std::free(event);
        }
        // A broken connection would keep the socket readable, so the notifier stops and the last
        // presence is kept.
        if (xcb_connection_has_error(connection_))
            notifier_->setEnabled(false);
    }

    std::function<void(bool)> changed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};

TTrayHostWatcher::TTrayHostWatcher(QObject* parent, QDBusConnection bus) : QObject(parent), bus_(std::move(bus))
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        systemTrayWatch_ = std::make_unique<TSystemTrayWatch>([this](bool present) { SystemTrayChanged(present); });
        // The watch's constructor may already have reported through the callback; reading
        // Present() again gives the same state either way.
        systemTray_ = systemTrayWatch_->Present();
    }
    // Without a bus there is no status-notifier host, and the answers count as settled
    // immediately.
    if (!bus_.isConnected()) {
        busAnswered_ = true;
        settled_ = true;
        return;
    }
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kStatusNotifierWatcherService), bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TTrayHostWatcher::WatcherOwnerChanged);
    // From whichever program owns the watcher's name now or later.
    bus_.connect(QString(), QString::fromLatin1(kStatusNotifierWatcherPath),
                 QString::fromLatin1(kStatusNotifierWatcherInterface), QStringLiteral("StatusNotifierHostRegistered"),
                 this, SLOT(HostRegistered()));
    // Unregistration uses the same slot: either signal is answered by asking the property again.
    bus_.connect(QString(), QString::fromLatin1(kStatusNotifierWatcherPath),
                 QString::fromLatin1(kStatusNotifierWatcherInterface), QStringLiteral("StatusNotifierHostUnregistered"),
                 this, SLOT(HostRegistered()));
    AskWatcher();
}

TTrayHostWatcher::~TTrayHostWatcher() = default;

void TTrayHostWatcher::AskWatcher()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QString::fromLatin1(kStatusNotifierWatcherService), QString::fromLatin1(kStatusNotifierWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QString::fromLatin1(kStatusNotifierWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that the bus could start on demand is not started for this question.
    ask.setAutoStartService(false);
    const unsigned question = ++question_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kBusTimeoutMs), this);
    // The call's context is this, so the lambda never runs after the watcher is destroyed.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (question != question_)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // An error or a timeout after kBusTimeoutMs counts as no host.
        const bool host = reply.isValid() && reply.value().variant().toBool();
        const bool first = !busAnswered_;
        busAnswered_ = true;
        settled_ = true;
        if (host != statusNotifierHost_) {
            statusNotifierHost_ = host;
            Changed();
        } else if (first) {
            Changed();
        }
    });
}

void TTrayHostWatcher::HostRegistered()
{
    AskWatcher();
}

void TTrayHostWatcher::WatcherOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    if (newOwner.isEmpty()) {
        ++question_;  // an answer still on its way is about the watcher that went
        // With no owner of the watcher's name there can be no registered host.
        SetStatusNotifierHost(false);
        return;
    }
    AskWatcher();
}

void TTrayHostWatcher::SetStatusNotifierHost(bool present)
{
    // Repeats are ignored, so OnChange fires only on real changes.
    if (present == statusNotifierHost_)
        return;
    statusNotifierHost_ = present;
    Changed();
}

void TTrayHostWatcher::SystemTrayChanged(bool present)
{
    if (present == systemTray_)
        return;
    systemTray_ = present;
    Changed();
}

void TTrayHostWatcher::Changed()
{
    // OnChange may be unset, as it is until the owner assigns it after construction.
    if (OnChange)
        OnChange();
}

}  // namespace skywren
