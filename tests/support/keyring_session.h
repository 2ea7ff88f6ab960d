#pragma once
// A desktop keyring of the test's own: a private session bus (a dbus-daemon that starts no
// service on demand) with a real GNOME Keyring on it, in a temporary home, so that no test
// reads or writes the user's keyring. While it lives, DBUS_SESSION_BUS_ADDRESS names its bus
// (programs the test starts find it there) and the program's keyring code uses it.
//
// The keyring can be unlocked with the test password, locked (the login keyring exists but
// the daemon was started without its password, as after an automatic log-in) or absent (the
// bus has no Secret Service at all).

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace skywren::test {

class KeyringSession {
public:
    enum class TState { Unlocked, Locked, Absent };

    static constexpr const char* kPassword = "test keyring password";

    // Whether dbus-daemon and gnome-keyring-daemon are installed; why not in whyNot.
    static bool Available(std::string& whyNot);

    explicit KeyringSession(TState state);
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    // False when the bus or the keyring did not come up; Error() says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // Stops the keyring and starts it again, unlocked or locked (its items stay).
    bool Restart(TState state);

    QString Address() const { return address_; }
    QDBusConnection Bus() const;

    struct TToolRun {
        int ExitCode = -1;
        std::string Out, Err;
    };
    // secret-tool (libsecret-tools) on this bus, with input on its standard input.
    TToolRun SecretTool(const QStringList& args, const QByteArray& input = {}) const;

private:
    bool StartBus();
    bool StartKeyring(TState state);
    void StopKeyring();
    QProcessEnvironment Environment() const;

    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    QString connectionName_;
    QByteArray previousAddress_;
    bool hadAddress_ = false;
    std::string error_;
};

}  // namespace skywren::test
