// skywren-cli accounts sign-in: signs an OAuth account in, with the browser on this machine
// (a loopback redirect) or, with --device, with a code entered on another one.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "oauth/account_sign_in.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "secrets/secret_service.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <iostream>

namespace skywren::cli {

namespace {

// Runs the Qt event loop for ms milliseconds, so network replies and timers go on while the device
// sign-in waits between polls; it always returns true.
bool PumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

// Returns an empty string for an invalid time. Otherwise it returns a leading blank plus the note,
// so the result can be appended straight after "signed in".
std::string Until(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    std::string text(1, ' ');
    text += Said(QT_TRANSLATE_NOOP("cli", "(access token valid until %1)"),
                 {when.toLocalTime().toString(Qt::ISODate).toStdString()});
    return text;
}

}  // namespace

int SignInCommand(const QStringList& args)
{
    bool device = false;
    bool openBrowser = true;
    QString address;
    // Any argument starting with '-' other than the two flags, or a second address, is a usage
    // error.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--device"))
            device = true;
        else if (arg == QLatin1String("--no-browser"))
            openBrowser = false;
        else if (arg.startsWith('-') || !address.isEmpty())
            return Fail(kExitUsage, UsageText("usage: skywren-cli accounts sign-in ADDRESS [--device] [--no-browser]"));
        else
            address = arg;
    }
    // The address is required, so no arguments at all is a usage error too.
    if (address.isEmpty())
        return Fail(kExitUsage, UsageText("usage: skywren-cli accounts sign-in ADDRESS [--device] [--no-browser]"));

    int status = kExitOk;
    const auto state = LoadAccountsFile(true, status);
    if (!state)
        return status;
    const std::string wanted = address.toStdString();
    const Account* account = nullptr;
    // The first non-empty slot with exactly this address is used, and the search stops there.
    for (const Account& slot : state->Slots)
        if (!slot.Address.empty() && slot.Address == wanted) {
            account = &slot;
            break;
        }
    if (!account)
        return Fail(kExitAccountsFile,
                    Said(QT_TRANSLATE_NOOP("cli", "no account with the address %1 in the accounts file"), {wanted}));
    // Without OAuth settings for the address, the account logs in with a password, so signing in
    // does not apply.
    const auto settings = oauth::ReadOAuthSettings(wanted);
    if (!settings)
        return Fail(
            kExitUsage,
            Said(QT_TRANSLATE_NOOP("cli", "%1 signs in with a password, not OAuth (add it with --oauth PROVIDER)"),
                 {wanted}));

    try {
        oauth::THttpClient http;
        // The keyring refuses to show its unlock prompt, so a locked keyring fails the sign-in
        // with ESecretError.
        TSecretService keyring(TUnlockPolicy::Refuse);
        oauth::TTokens tokens;
        if (device) {
            oauth::TDeviceSignIn how;
            // The code and address come from the server, so both pass through ConsoleText before
            // reaching the terminal.
            how.Show = [](const oauth::TDeviceAuthorization& d) {
                std::cerr << Said(QT_TRANSLATE_NOOP("cli", "On any device, open %1 and enter the code %2"),
                                  {ConsoleText(d.VerificationUri), ConsoleText(d.UserCode)})
                          << std::endl;
            };
            how.Wait = PumpFor;
            tokens = oauth::SignInAccountWithDevice(*account, *settings, keyring, http, how);
        } else {
            oauth::TBrowserSignIn how;
            // The hint goes to standard error and the bare URL to standard output, so it can be
            // captured. xdg-open is started detached and its outcome is not checked.
            how.OpenBrowser = [openBrowser](const std::string& url) {
                std::cerr << Said(QT_TRANSLATE_NOOP("cli", "Sign in at this address (it opens in your browser):"))
                          << std::endl;
                std::cout << url << std::endl;
                if (openBrowser)
                    QProcess::startDetached("xdg-open", {QString::fromStdString(url)});
            };
            tokens = oauth::SignInAccount(*account, *settings, keyring, http, how);
        }
        // The success line goes to standard error, followed by the token's expiry when it is
        // known.
        std::cerr << ConsoleText(wanted) << ": " << Said(QT_TRANSLATE_NOOP("cli", "signed in"))
                  << Until(tokens.ExpiresAt) << std::endl;
        return kExitOk;
    } catch (const oauth::EOAuthError& error) {
        // An OAuth failure means the sign-in itself did not work.
        return Fail(kExitFailed, wanted + ": " + error.Shown());
    } catch (const ESecretError& error) {
        // A keyring failure is reported as the sign-in having worked but its token not being kept.
        return Fail(kExitFailed,
                    Said(QT_TRANSLATE_NOOP("cli", "%1: the sign-in worked, but its token cannot be kept: %2"),
                         {wanted, error.Shown()}));
    } catch (const Exception& error) {
        return Fail(kExitFailed,
                    Said(QT_TRANSLATE_NOOP("cli", "%1: the sign-in worked, but its settings cannot be kept: %2"),
                         {wanted, error.Shown()}));
    }
}

}  // namespace skywren::cli
