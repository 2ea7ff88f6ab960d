// skywren-cli accounts sign-in: signs an OAuth account in, with the browser on this machine
// (a loopback redirect) or, with --device, with a code entered on another one.

#include "cli/cli_accounts_file.h"
#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "oauth/http_client.h"
#include "oauth/oauth_account.h"
#include "oauth/oauth_error.h"
#include "oauth/oauth_tokens.h"
#include "oauth/sign_in.h"
#include "secrets/secret_service.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <iostream>

namespace skywren::cli {

namespace {

bool PumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

std::string Until(const QDateTime& when)
{
    return when.isValid() ? " (access token valid until " + when.toLocalTime().toString(Qt::ISODate).toStdString() + ")"
                          : std::string();
}

}  // namespace

int SignInCommand(const QStringList& args)
{
    bool device = false;
    bool openBrowser = true;
    QString address;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--device"))
            device = true;
        else if (arg == QLatin1String("--no-browser"))
            openBrowser = false;
        else if (arg.startsWith('-') || !address.isEmpty())
            return Fail(kExitUsage, "usage: skywren-cli accounts sign-in ADDRESS [--device] [--no-browser]");
        else
            address = arg;
    }
    if (address.isEmpty())
        return Fail(kExitUsage, "usage: skywren-cli accounts sign-in ADDRESS [--device] [--no-browser]");

    int status = kExitOk;
    const auto state = LoadAccountsFile(true, status);
    if (!state)
        return status;
    const std::string wanted = address.toStdString();
    const Account* account = nullptr;
    for (const Account& slot : state->Slots)
        if (!slot.Address.empty() && slot.Address == wanted) {
            account = &slot;
            break;
        }
    if (!account)
        return Fail(kExitAccountsFile, "no account with the address " + wanted + " in the accounts file");
    const auto settings = oauth::ReadOAuthSettings(wanted);
    if (!settings)
        return Fail(kExitUsage, wanted + " signs in with a password, not OAuth (add it with --oauth PROVIDER)");

    try {
        oauth::THttpClient http;
        oauth::TOAuthSettings used;
        oauth::TTokens tokens;
        if (device) {
            oauth::TDeviceSignIn how;
            how.Show = [](const oauth::TDeviceAuthorization& d) {
                std::cerr << "On any device, open " << ConsoleText(d.VerificationUri) << " and enter the code "
                          << ConsoleText(d.UserCode) << std::endl;
            };
            how.Wait = PumpFor;
            tokens = oauth::SignInWithDevice(*settings, http, how, &used);
        } else {
            oauth::TBrowserSignIn how;
            how.LoginHint = account->AccountName;
            how.OpenBrowser = [openBrowser](const std::string& url) {
                std::cerr << "Sign in at this address (it opens in your browser):" << std::endl;
                std::cout << url << std::endl;
                if (openBrowser)
                    QProcess::startDetached("xdg-open", {QString::fromStdString(url)});
            };
            tokens = oauth::SignInWithBrowser(*settings, http, how, &used);
        }
        TSecretService keyring(TUnlockPolicy::Refuse);
        oauth::TOAuthTokens source(keyring, http);
        source.SignedIn(*account, tokens);
        // A client id from a registration, or endpoints from an issuer's metadata, are kept so
        // that refreshing needs neither again.
        if (!oauth::IsBuiltInProvider(used.Provider))
            oauth::WriteOAuthSettings(wanted, used);
        std::cerr << ConsoleText(wanted) << ": signed in" << Until(tokens.ExpiresAt) << std::endl;
        return kExitOk;
    } catch (const oauth::EOAuthError& error) {
        return Fail(kExitFailed, wanted + ": " + error.Message());
    } catch (const ESecretError& error) {
        return Fail(kExitFailed, wanted + ": the sign-in worked, but its token cannot be kept: " + error.Message());
    }
}

}  // namespace skywren::cli
