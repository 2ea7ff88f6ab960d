#pragma once
// TSecretStore: secrets kept outside the program's files, each found again by a set of
// attributes (name and value texts) and shown to the user under a label. The desktop's
// keyring (secret_service.h) is the store the program uses; account passwords and other
// credentials share it through this interface.

#include "platform/exception.h"

#include <map>
#include <optional>
#include <string>

namespace skywren {

using TSecretAttributes = std::map<std::string, std::string>;

// Why a store could not do what was asked; the text says it in words for the user.
class ESecretError : public Exception {
public:
    enum class TKind {
        NoBus,        // no session bus to reach the store on
        NoService,    // nothing on the bus offers the store
        Locked,       // the secrets are locked and the caller may not ask to unlock them
        NotUnlocked,  // the user was asked to unlock them and did not
        Failed,       // anything else the store answered
    };
    ESecretError(TKind kind, std::string message) : Exception(std::move(message)), kind_(kind) {}
    TKind Kind() const { return kind_; }

private:
    TKind kind_;
};

class TSecretStore {
public:
    virtual ~TSecretStore() = default;

    // The secret of an item whose attributes include all of these; none when no item has them.
    virtual std::optional<std::string> Lookup(const TSecretAttributes& attributes) = 0;
    // Keeps secret under exactly these attributes and this label, replacing the item that
    // has the same attributes.
    virtual void Store(const TSecretAttributes& attributes, const std::string& label, const std::string& secret) = 0;
    // Deletes every item whose attributes include all of these; returns how many there were.
    virtual int Remove(const TSecretAttributes& attributes) = 0;
};

}  // namespace skywren
