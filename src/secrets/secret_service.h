#pragma once
// TSecretService: the desktop's keyring through the freedesktop Secret Service API
// (org.freedesktop.secrets on the session bus), spoken directly over QtDBus. GNOME Keyring,
// KDE's wallet and KeePassXC all offer it.
//
// Secrets travel over the bus encrypted (the "dh-ietf1024-sha256-aes128-cbc-pkcs7"
// session: a Diffie-Hellman exchange, an AES key derived with HKDF-SHA256), or in plain text
// where the service offers nothing else. New items go into the collection with the alias
// "default".
//
// Locked secrets: with TUnlockPolicy::Refuse every operation that would need the user to
// unlock them fails at once with "the keyring is locked" and no prompt ever appears (the
// command line: nobody may be there to answer it). With TUnlockPolicy::Prompt the service is
// asked to show its own unlock prompt, and the call waits for the user's answer while the
// event loop runs.

#include "secrets/secret_store.h"

#include <QDBusConnection>
#include <memory>

namespace skywren {

enum class TUnlockPolicy { Refuse, Prompt };

inline constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

class TSecretService : public TSecretStore {
public:
    // On the bus KeyringBus() names.
    explicit TSecretService(TUnlockPolicy policy);
    TSecretService(TUnlockPolicy policy, const QDBusConnection& bus);
    ~TSecretService() override;
    TSecretService(const TSecretService&) = delete;
    TSecretService& operator=(const TSecretService&) = delete;

    std::optional<std::string> Lookup(const TSecretAttributes& attributes) override;
    void Store(const TSecretAttributes& attributes, const std::string& label, const std::string& secret) override;
    int Remove(const TSecretAttributes& attributes) override;

    // The session's algorithm ("plain" or the encrypted one); opens the session when none is.
    std::string SessionAlgorithm();

    // How long the user may take to answer an unlock prompt before the operation gives up.
    int PromptTimeOutMs = 5 * 60 * 1000;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// The bus the keyring is looked for on: the session bus, unless another was set.
QDBusConnection KeyringBus();
void SetKeyringBus(const QDBusConnection& bus);

}  // namespace skywren
