/*
 * Implements TSecretStore over the Secret Service D-Bus API. Every public method first copies
 * PromptTimeOutMs into TImpl, then makes blocking method calls through Call and Send, which run a
 * local event loop until the reply comes. The session is opened lazily once and then reused: the
 * encrypted algorithm is tried first, and the plain one only when the service answers
 * NotSupported. Locked items and collections go through Unlock and RunPrompt, which under
 * TUnlockPolicy::Refuse fail at once. ErrorOf turns D-Bus error replies into ESecretError kinds,
 * and KeyringBus picks the connection from a process-wide setting.
 */
#include "secrets/secret_service.h"

#include "secrets/session_crypto.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QObject>
#include <QTimer>

namespace skywren::secret_service_detail {

// The Secret Service's secret: (oayays) = session, parameters, value, content type.
struct TWireSecret {
    // The path of the session that sealed Value; with the plain session Parameters stays empty and
    // Value is the secret's bytes.
    QDBusObjectPath Session;
    QByteArray Parameters;
    QByteArray Value;
    QString ContentType;
};

// Fields are streamed in the order of the (oayays) signature; changing the order would change the
// signature on the wire.
QDBusArgument& operator<<(QDBusArgument& argument, const TWireSecret& secret)
{
    argument.beginStructure();
    argument << secret.Session << secret.Parameters << secret.Value << secret.ContentType;
    argument.endStructure();
    return argument;
}

// Reads the fields in the same order they are written above.
const QDBusArgument& operator>>(const QDBusArgument& argument, TWireSecret& secret)
{
    argument.beginStructure();
    argument >> secret.Session >> secret.Parameters >> secret.Value >> secret.ContentType;
    argument.endStructure();
    return argument;
}

using TWireSecrets = QMap<QDBusObjectPath, TWireSecret>;  // a{o(oayays)}
using TWireAttributes = QMap<QString, QString>;           // a{ss}

// Takes the prompt's Completed signal (b dismissed, v result).
class TPromptWatch : public QObject {
    Q_OBJECT
public:
    // Set only by Completed. RunPrompt checks it before running the loop, because the signal can
    // already arrive during the nested loop of the Prompt call.
    bool Done = false;
    bool Dismissed = false;
    QDBusVariant Result;
    QEventLoop* Loop = nullptr;

public Q_SLOTS:
    void Completed(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        Done = true;
        // A signal with no arguments counts as dismissed, so a malformed answer never passes as an
        // unlock.
        Dismissed = args.isEmpty() || args[0].toBool();
        if (args.size() > 1)
            Result = qvariant_cast<QDBusVariant>(args[1]);
        if (Loop)
            Loop->quit();
    }
};

}  // namespace skywren::secret_service_detail

// Declared at global scope so QVariant::fromValue and qdbus_cast can carry TWireSecret.
Q_DECLARE_METATYPE(skywren::secret_service_detail::TWireSecret)

namespace skywren {

using namespace secret_service_detail;

namespace {

constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
// The algorithm offered first in OpenSession; a NotSupported reply to it makes the session fall
// back to kPlainAlgorithm.
constexpr const char* kEncryptedAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
constexpr const char* kPlainAlgorithm = "plain";
// A method call the service does not answer in this time has failed (libdbus's own default).
constexpr int kCallTimeOutMs = 25000;

// The API answers "/" for "no object". For example, Unlock returns "/" as its prompt when nothing
// needs asking, and CreateItem returns "/" as the item when a prompt must run first.
bool NoPrompt(const QDBusObjectPath& prompt)
{
    return prompt.path().isEmpty() || prompt.path() == QLatin1String("/");
}

// The static initializer runs the registration once per process, before any of these types is
// marshalled; each constructor calls it.
void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<TWireSecret>();
        qDBusRegisterMetaType<TWireSecrets>();
        qDBusRegisterMetaType<TWireAttributes>();
        return true;
    }();
    (void)registered;
}

// Converts to a{ss} with UTF-8 names and values.
TWireAttributes WireAttributes(const TSecretAttributes& attributes)
{
    TWireAttributes wire;
    for (const auto& [name, value] : attributes)
        wire.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return wire;
}

ESecretError Locked()
{
    return ESecretError(ESecretError::TKind::Locked, "the keyring is locked");
}

// The service's error reply in words.
ESecretError ErrorOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    const std::string detail = reply.errorMessage().toStdString();
    // Both names mean nobody owns org.freedesktop.secrets on this bus.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return ESecretError(ESecretError::TKind::NoService,
                            std::string("no Secret Service (") + kSecretServiceName +
                                ") on the session bus: the desktop's keyring is not running");
    // Covers every Spawn.* error the bus gives when activating the service fails.
    if (name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn")))
        return ESecretError(ESecretError::TKind::NoService, std::string("the Secret Service (") + kSecretServiceName +
                                                                ") could not be started: " + detail);
    if (name == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        return Locked();
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return ESecretError(ESecretError::TKind::NoBus, "the session bus closed the connection to the keyring");
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return ESecretError(ESecretError::TKind::Failed, "the desktop's keyring did not answer");
    // Uses the service's own message, or the error name when that message is empty.
    return ESecretError(ESecretError::TKind::Failed,
                        "the desktop's keyring refused: " + (detail.empty() ? name.toStdString() : detail));
}

}  // namespace

struct TSecretService::TImpl {
    TImpl(TUnlockPolicy policy, const QDBusConnection& bus) : Policy(policy), Bus(bus) {}

    TUnlockPolicy Policy;
    QDBusConnection Bus;
    QDBusObjectPath Session;  // empty until opened
    std::string Algorithm;
    std::unique_ptr<TSessionCrypto> Crypto;  // with the encrypted session
    // Refreshed from the public PromptTimeOutMs at the start of each public operation, so a change
    // takes effect on the next call.
    int PromptTimeOutMs = 0;

    QDBusMessage Message(const QString& path, const char* interface, const char* method) const
    {
        return QDBusMessage::createMethodCall(kSecretServiceName, path, interface, method);
    }

    // Sends the call and waits for its answer while the event loop runs; an error answer
    // raises ESecretError.
    QDBusMessage Call(const QDBusMessage& message)
    {
        // Error replies become exceptions here; Send alone returns them so OpenSession can inspect
        // NotSupported.
        const QDBusMessage reply = Send(message);
        if (reply.type() == QDBusMessage::ErrorMessage)
            throw ErrorOf(reply);
        return reply;
    }

    // The answer as it came, error or not.
    QDBusMessage Send(const QDBusMessage& message)
    {
        // Checked first so a missing bus gives NoBus with the connection's own reason, rather than
        // a failed call.
        if (!Bus.isConnected()) {
            const QString why = Bus.lastError().message();
            throw ESecretError(ESecretError::TKind::NoBus,
                               std::string("no session bus, so the desktop's keyring (") + kSecretServiceName +
                                   ") cannot be reached" + (why.isEmpty() ? std::string() : ": " + why.toStdString()));
        }
        // Sends asynchronously so other events keep being processed while waiting; a reply that
        // has already arrived skips the loop.
        QDBusPendingCall pending = Bus.asyncCall(message, kCallTimeOutMs);
        if (!pending.isFinished()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            loop.exec();
            // The loop also ends when the program does.
            if (!pending.isFinished())
                throw ESecretError(ESecretError::TKind::Failed, "the program is ending");
        }
        // May be an error reply, including the bus's own NoReply once kCallTimeOutMs passes.
        return pending.reply();
    }

    // Bounds-checks the reply so a short answer raises Failed instead of indexing past the list.
    static QVariant Argument(const QDBusMessage& reply, int index)
    {
        const QList<QVariant> args = reply.arguments();
        if (index >= args.size())
            throw ESecretError(ESecretError::TKind::Failed, "the desktop's keyring gave a short answer");
        return args[index];
    }

    static QList<QDBusObjectPath> Paths(const QVariant& value) { return qdbus_cast<QList<QDBusObjectPath>>(value); }

    // Shows the service's prompt (Prompt policy) and waits for the user's answer; its result.
    QDBusVariant RunPrompt(const QDBusObjectPath& prompt)
    {
        // Under Refuse the prompt is dismissed without waiting for an answer, and Locked is
        // raised.
        if (Policy == TUnlockPolicy::Refuse) {
            // Nobody will answer it: tell the service to drop it, and say why nothing happened.
            Bus.asyncCall(Message(prompt.path(), kPromptInterface, "Dismiss"));
            throw Locked();
        }
        TPromptWatch watch;
        QEventLoop loop;
        watch.Loop = &loop;
        // Connected before Prompt is called, so a Completed signal sent right after the call
        // cannot be missed.
        if (!Bus.connect(kSecretServiceName, prompt.path(), kPromptInterface, "Completed", &watch,
                         SLOT(Completed(QDBusMessage))))
            throw ESecretError(ESecretError::TKind::Failed, "cannot follow the keyring's prompt");
        // Disconnects on every way out, including exceptions, so no signal is delivered to the
        // stack-held watch after it is gone.
        struct TDisconnect {
            TImpl& Self;
            const QDBusObjectPath& Prompt;
            TPromptWatch& Watch;
            ~TDisconnect()
            {
                Self.Bus.disconnect(kSecretServiceName, Prompt.path(), kPromptInterface, "Completed", &Watch,
                                    SLOT(Completed(QDBusMessage)));
            }
        } disconnect{*this, prompt, watch};

        // No window of ours to put the prompt on top of: the service places it.
        Call(Message(prompt.path(), kPromptInterface, "Prompt") << QString());
        // Runs the loop only if Completed has not come yet; a quit issued before exec would not
        // end it.
        if (!watch.Done) {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            // With the default, the user gets 5 * 60 * 1000 = 300000 ms to answer.
            limit.start(PromptTimeOutMs);
            loop.exec();
        }
        if (!watch.Done) {
            // On time-out the prompt left open is dismissed before NotUnlocked is raised.
            Bus.asyncCall(Message(prompt.path(), kPromptInterface, "Dismiss"));
            throw ESecretError(ESecretError::TKind::NotUnlocked, "the keyring was not unlocked in time");
        }
        if (watch.Dismissed)
            throw ESecretError(ESecretError::TKind::NotUnlocked, "the keyring was not unlocked");
        return watch.Result;
    }

    void Unlock(const QList<QDBusObjectPath>& objects)
    {
        if (Policy == TUnlockPolicy::Refuse)
            throw Locked();
        const QDBusMessage reply =
            Call(Message(kServicePath, kServiceInterface, "Unlock") << QVariant::fromValue(objects));
        // The reply's first argument (the objects unlocked at once) is not used; only the prompt
        // decides whether the user must answer.
        const auto prompt = qvariant_cast<QDBusObjectPath>(Argument(reply, 1));
        if (!NoPrompt(prompt))
            RunPrompt(prompt);
    }

    void OpenSession()
    {
        // Idempotent: once opened, the session and its algorithm are reused for the rest of this
        // object's life.
        if (!Session.path().isEmpty())
            return;
        auto crypto = std::make_unique<TSessionCrypto>();
        QDBusMessage message = Message(kServicePath, kServiceInterface, "OpenSession");
        // The encrypted request carries this side's Diffie-Hellman public key as a variant; the
        // reply carries the service's key.
        message << QString(kEncryptedAlgorithm) << QVariant::fromValue(QDBusVariant(crypto->PublicKey()));
        const QDBusMessage encrypted = Send(message);
        if (encrypted.type() != QDBusMessage::ErrorMessage) {
            const QByteArray peer = qvariant_cast<QDBusVariant>(Argument(encrypted, 0)).variant().toByteArray();
            // On failure Session stays empty and the crypto is discarded, so a later call starts
            // the exchange again.
            if (!crypto->Agree(peer))
                throw ESecretError(ESecretError::TKind::Failed, "the desktop's keyring sent an invalid session key");
            Session = qvariant_cast<QDBusObjectPath>(Argument(encrypted, 1));
            Algorithm = kEncryptedAlgorithm;
            Crypto = std::move(crypto);
            return;
        }
        // A service without the encrypted session has the plain one; the session bus is private
        // to this user either way.
        if (encrypted.errorName() != QLatin1String("org.freedesktop.DBus.Error.NotSupported"))
            throw ErrorOf(encrypted);
        message = Message(kServicePath, kServiceInterface, "OpenSession");
        // The plain algorithm takes an empty string as its input.
        message << QString(kPlainAlgorithm) << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage reply = Call(message);
        Session = qvariant_cast<QDBusObjectPath>(Argument(reply, 1));
        Algorithm = kPlainAlgorithm;
    }

    std::pair<QList<QDBusObjectPath>, QList<QDBusObjectPath>> Search(const TSecretAttributes& attributes)
    {
        const QDBusMessage reply = Call(Message(kServicePath, kServiceInterface, "SearchItems")
                                        << QVariant::fromValue(WireAttributes(attributes)));
        // SearchItems answers with the unlocked matches first and the locked ones second.
        return {Paths(Argument(reply, 0)), Paths(Argument(reply, 1))};
    }

    std::string SecretOf(const QDBusObjectPath& item)
    {
        OpenSession();
        const QDBusMessage reply =
            Call(Message(kServicePath, kServiceInterface, "GetSecrets")
                 << QVariant::fromValue(QList<QDBusObjectPath>{item}) << QVariant::fromValue(Session));
        const auto secrets = qdbus_cast<TWireSecrets>(Argument(reply, 0));
        const auto found = secrets.constFind(item);
        if (found == secrets.constEnd())
            throw Locked();  // the service leaves out what it could not unlock
        // With no Crypto the session is plain and Value is the secret as is.
        if (!Crypto)
            return found->Value.toStdString();
        std::optional<std::string> plain = Crypto->Open(found->Parameters, found->Value);
        if (!plain)
            throw ESecretError(ESecretError::TKind::Failed,
                               "the desktop's keyring sent a secret that does not decrypt");
        return std::move(*plain);
    }

    QDBusObjectPath DefaultCollection()
    {
        // ReadAlias answers "/" when no collection has the alias "default".
        QDBusMessage reply = Call(Message(kServicePath, kServiceInterface, "ReadAlias") << QString("default"));
        auto collection = qvariant_cast<QDBusObjectPath>(Argument(reply, 0));
        if (!NoPrompt(collection))
            return collection;
        // Creating a collection needs the user to choose its password, so under Refuse it fails
        // instead.
        if (Policy == TUnlockPolicy::Refuse)
            throw ESecretError(ESecretError::TKind::Failed,
                               "the desktop's keyring has no default collection to keep passwords in");
        // The service asks the user for the new collection's password.
        QVariantMap properties;
        properties.insert("org.freedesktop.Secret.Collection.Label", QString("Default keyring"));
        reply = Call(Message(kServicePath, kServiceInterface, "CreateCollection") << properties << QString("default"));
        collection = qvariant_cast<QDBusObjectPath>(Argument(reply, 0));
        // CreateCollection returns "/" when a prompt must run first; the prompt's result then
        // holds the new path.
        if (NoPrompt(collection))
            collection =
                qvariant_cast<QDBusObjectPath>(RunPrompt(qvariant_cast<QDBusObjectPath>(Argument(reply, 1))).variant());
        if (NoPrompt(collection))
            throw ESecretError(ESecretError::TKind::Failed, "the desktop's keyring made no collection");
        return collection;
    }

    bool CollectionLocked(const QDBusObjectPath& collection)
    {
        const QDBusMessage reply = Call(QDBusMessage::createMethodCall(kSecretServiceName, collection.path(),
                                                                       "org.freedesktop.DBus.Properties", "Get")
                                        << QString(kCollectionInterface) << QString("Locked"));
        // Reads the collection's Locked property through org.freedesktop.DBus.Properties.Get.
        return qvariant_cast<QDBusVariant>(Argument(reply, 0)).variant().toBool();
    }
};

// Uses the bus KeyringBus() returns at construction time; a later SetKeyringBus does not affect
// this object.
TSecretService::TSecretService(TUnlockPolicy policy) : TSecretService(policy, KeyringBus()) {}

TSecretService::TSecretService(TUnlockPolicy policy, const QDBusConnection& bus)
    : impl_(std::make_unique<TImpl>(policy, bus))
{
    RegisterTypes();
}

TSecretService::~TSecretService()
{
    // Only a session that was opened is closed, and only while the bus is still connected.
    if (!impl_->Session.path().isEmpty() && impl_->Bus.isConnected()) {
        // The service also closes it when this connection goes; no answer is awaited.
        impl_->Bus.asyncCall(impl_->Message(impl_->Session.path(), kSessionInterface, "Close"));
    }
}

std::string TSecretService::SessionAlgorithm()
{
    impl_->PromptTimeOutMs = PromptTimeOutMs;
    impl_->OpenSession();
    return impl_->Algorithm;
}

std::optional<std::string> TSecretService::Lookup(const TSecretAttributes& attributes)
{
    impl_->PromptTimeOutMs = PromptTimeOutMs;
    // When several items match, the first unlocked one wins; if none is unlocked, only the first
    // locked one is unlocked and read.
    auto [unlocked, locked] = impl_->Search(attributes);
    if (unlocked.isEmpty()) {
        if (locked.isEmpty())
            return std::nullopt;
        impl_->Unlock({locked.front()});
        unlocked = {locked.front()};
    }
    return impl_->SecretOf(unlocked.front());
}

void TSecretService::Store(const TSecretAttributes& attributes, const std::string& label, const std::string& secret)
{
    impl_->PromptTimeOutMs = PromptTimeOutMs;
    // Order matters: the collection must exist and be unlocked before the item is created, and the
    // session must be open before the secret is sealed.
    const QDBusObjectPath collection = impl_->DefaultCollection();
    if (impl_->CollectionLocked(collection))
        impl_->Unlock({collection});
    impl_->OpenSession();

    TWireSecret wire;
    wire.Session = impl_->Session;
    wire.ContentType = "text/plain";
    if (impl_->Crypto) {
        TSessionCrypto::TSealed sealed = impl_->Crypto->Seal(secret);
        wire.Parameters = std::move(sealed.Parameters);
        wire.Value = std::move(sealed.Value);
    } else {
        // The plain session sends the secret's bytes unchanged.
        wire.Value = QByteArray(secret.data(), static_cast<qsizetype>(secret.size()));
    }
    QVariantMap properties;
    properties.insert("org.freedesktop.Secret.Item.Label", QString::fromUtf8(label));
    properties.insert("org.freedesktop.Secret.Item.Attributes", QVariant::fromValue(WireAttributes(attributes)));
    const QDBusMessage reply = impl_->Call(impl_->Message(collection.path(), kCollectionInterface, "CreateItem")
                                           << properties << QVariant::fromValue(wire) << true);
    const auto item = qvariant_cast<QDBusObjectPath>(TImpl::Argument(reply, 0));
    // An item path of "/" means the service needs a prompt before creating the item.
    if (NoPrompt(item))
        impl_->RunPrompt(qvariant_cast<QDBusObjectPath>(TImpl::Argument(reply, 1)));
}

int TSecretService::Remove(const TSecretAttributes& attributes)
{
    impl_->PromptTimeOutMs = PromptTimeOutMs;
    auto [unlocked, locked] = impl_->Search(attributes);
    // All locked matches are unlocked with a single Unlock call before any is deleted.
    if (!locked.isEmpty())
        impl_->Unlock(locked);
    const QList<QDBusObjectPath> items = unlocked + locked;
    for (const QDBusObjectPath& item : items) {
        const QDBusMessage reply = impl_->Call(impl_->Message(item.path(), kItemInterface, "Delete"));
        const auto prompt = qvariant_cast<QDBusObjectPath>(TImpl::Argument(reply, 0));
        if (!NoPrompt(prompt))
            impl_->RunPrompt(prompt);
    }
    // Counts every item matched and deleted, locked or not; with no match it is zero.
    return static_cast<int>(items.size());
}

namespace {

std::optional<QDBusConnection>& ChosenBus()
{
    // Empty until SetKeyringBus is called; the setting is shared by the whole process.
    static std::optional<QDBusConnection> bus;
    return bus;
}

}  // namespace

QDBusConnection KeyringBus()
{
    return ChosenBus() ? *ChosenBus() : QDBusConnection::sessionBus();
}

void SetKeyringBus(const QDBusConnection& bus)
{
    ChosenBus() = bus;
}

}  // namespace skywren

#include "secret_service.moc"
