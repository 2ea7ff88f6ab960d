// skywren-cli status [--format plain|json|waybar|polybar] [--watch] [--hide-zero]
// [--timeout SECONDS]: one line for a status bar. When the window program runs in this
// session, the line is made from its state on the session bus (status/status_bus.h), so that no bar logs in to a server itself;
// otherwise from one check of our own.
//
// Only a window program on the same accounts file counts (the state names its file); one on
// another file is treated as if none ran.
//
// --watch prints a new line whenever the line changes, following the program's StateChanged
// signal; it never asks a server anything on a timer of its own. When no window program runs
// at the start, it makes one check of its own and waits for the program to appear. When the
// program ends, the last line stands until it is back: several bars must not all log in at
// once. Without a session bus it makes the one check and ends.

#include "cli/cli_commands.h"
#include "cli/cli_console_text.h"
#include "cli/cli_options.h"
#include "mail/check_run.h"
#include "pop3/pop3_client.h"
#include "settings/accounts_file.h"
#include "status/status_bus.h"
#include "status/status_format.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

#include <iostream>
#include <optional>

namespace skywren::cli {

namespace {

// How long a call to the window program may take before it counts as gone.
constexpr int kCallTimeOutMs = 10000;
// How long a one-shot status waits for the program's first check to end.
constexpr int kFirstCheckWaitMs = 10 * 60 * 1000;

constexpr const char* kUsage = "usage: skywren-cli status [--format plain|json|waybar|polybar] [--watch] [--hide-zero]"
                               " [--timeout SECONDS]\n";

struct TStatusOptions {
    TStatusFormat Format = TStatusFormat::Plain;
    bool Watch = false;
    bool HideZero = false;
    int32_t TimeOut = kDefaultTimeOut;  // ms, for a check of our own
};

std::optional<TStatusOptions> ParseOptions(const QStringList& args)
{
    TStatusOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--watch")) {
            options.Watch = true;
        } else if (arg == QLatin1String("--hide-zero")) {
            options.HideZero = true;
        } else if (const TOptionMatch match = TakeTimeOut(args, i, options.TimeOut); match != TOptionMatch::NotThis) {
            if (match == TOptionMatch::Bad)
                return std::nullopt;
        } else if (arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format="))) {
            const bool joined = arg.size() > 8;
            if (!joined && ++i >= args.size())
                return std::nullopt;
            const auto format = StatusFormatNamed((joined ? arg.mid(9) : args[i]).toStdString());
            if (!format)
                return std::nullopt;
            options.Format = *format;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// A window program on another accounts file knows nothing of ours: its state is not shown.
bool OnOurAccountsFile(const TStatusState& state)
{
    return SameAccountsFile(state.AccountsFile, AccountsFileName());
}

// Our own check: no log; one line on standard error per account that failed or was not
// checked (as check -q). The health of each account is as the check run recorded it.
TStatusState OwnCheck(int32_t timeOut, int* exitStatus = nullptr)
{
    struct TQuietView : TCheckRunView {
        void AddSummaryLine(const std::string&) override {}
        void AccountDone(const TAccountOutcome& account) override
        {
            if (account.Result != TAccountResult::Checked)
                std::cerr << "skywren-cli: " << ConsoleText(account.Address) << ": "
                          << ConsoleText(account.ReasonShown()) << '\n';
        }
    } view;
    TNMPOP3 pop3;
    pop3.ReportLevel = 2;
    pop3.TimeOut = timeOut;
    TMailChecker checker(pop3, view);
    const TCheckResult result = checker.CheckMail();
    PrintAccountsFileFailure(result);
    TStatusState state = StatusStateOf(result);
    if (exitStatus)
        *exitStatus = CheckExitStatus(state);
    return state;
}

// The window program's status object, as seen from here.
class TProgramStatus : public QObject {
    Q_OBJECT

public:
    explicit TProgramStatus(QDBusConnection bus) : bus_(std::move(bus)) { RegisterStatusBusTypes(); }

    // The program's unique name on the bus; empty when none runs.
    QString Owner() const
    {
        if (!bus_.isConnected())
            return {};
        const QDBusReply<QString> owner = bus_.interface()->serviceOwner(QString::fromLatin1(kStatusService));
        return owner.isValid() ? owner.value() : QString();
    }

    std::optional<TStatusState> State()
    {
        const QDBusMessage reply = bus_.call(Call("GetState"), QDBus::Block, kCallTimeOutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}"))
            return std::nullopt;
        return StatusFromBus(qdbus_cast<QVariantMap>(reply.arguments().front()));
    }

    enum class TCheckAnswer { Taken, Busy, Failed };
    TCheckAnswer AskCheck()
    {
        const QDBusMessage reply = bus_.call(Call("Check"), QDBus::Block, kCallTimeOutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return TCheckAnswer::Taken;
        return reply.errorName() == QLatin1String(kStatusBusyError) ? TCheckAnswer::Busy : TCheckAnswer::Failed;
    }

    // From now on every StateChanged goes to `changed`.
    bool Follow(std::function<void(const TStatusState&)> changed)
    {
        changed_ = std::move(changed);
        return bus_.connect(QString::fromLatin1(kStatusService), QString::fromLatin1(kStatusPath),
                            QString::fromLatin1(kStatusInterface), QStringLiteral("StateChanged"), this,
                            SLOT(OnStateChanged(QVariantMap)));
    }

private Q_SLOTS:
    void OnStateChanged(const QVariantMap& state)
    {
        if (changed_)
            changed_(StatusFromBus(state));
    }

private:
    QDBusMessage Call(const char* method) const
    {
        return QDBusMessage::createMethodCall(QString::fromLatin1(kStatusService), QString::fromLatin1(kStatusPath),
                                              QString::fromLatin1(kStatusInterface), QString::fromLatin1(method));
    }

    QDBusConnection bus_;
    std::function<void(const TStatusState&)> changed_;
};

// False when standard output is gone (the bar ended): time to end too.
bool PrintLine(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
    return static_cast<bool>(std::cout);
}

// A program that has not ended a check yet has nothing to show: ask it for one. True when a
// check runs or was taken, so that its end will be signalled.
bool FirstCheckComing(const TStatusState& state, TProgramStatus& program)
{
    if (state.LastCheck.isValid())
        return false;
    if (state.Checking)
        return true;
    switch (program.AskCheck()) {
    case TProgramStatus::TCheckAnswer::Taken:
        return true;
    case TProgramStatus::TCheckAnswer::Busy: {
        // Another reader asked first, or the user pressed Receive: that check's end is
        // signalled too. (Busy with a question on screen, it is not checking.)
        const std::optional<TStatusState> now = program.State();
        return now && now->Checking;
    }
    case TProgramStatus::TCheckAnswer::Failed:
        break;
    }
    return false;
}

int StatusOnce(const TStatusOptions& options)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Before the program's proxy, so that they outlive whatever it still delivers.
    std::optional<TStatusState> received;
    QEventLoop wait;
    TProgramStatus program(bus);
    if (!program.Owner().isEmpty()) {
        program.Follow([&](const TStatusState& state) {
            received = state;
            wait.quit();
        });
        std::optional<TStatusState> state = program.State();
        if (state && !OnOurAccountsFile(*state))
            state.reset();
        if (state) {
            if (FirstCheckComing(*state, program)) {
                QDBusServiceWatcher gone(QString::fromLatin1(kStatusService), bus,
                                         QDBusServiceWatcher::WatchForUnregistration);
                QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &wait, &QEventLoop::quit);
                QTimer::singleShot(kFirstCheckWaitMs, &wait, &QEventLoop::quit);
                if (!received)
                    wait.exec();
                if (received)
                    state = received;
                else if (program.Owner().isEmpty())
                    state.reset();  // the program ended meanwhile
            }
            if (state) {
                PrintLine(FormatStatus(*state, options.Format, options.HideZero));
                return CheckExitStatus(*state);
            }
        }
    }
    int exitStatus = kExitOk;
    const TStatusState state = OwnCheck(options.TimeOut, &exitStatus);
    PrintLine(FormatStatus(state, options.Format, options.HideZero));
    return exitStatus;
}

// --watch: follows whichever program owns the name; our own check when none does at the start.
class TStatusWatch {
public:
    TStatusWatch(const TStatusOptions& options, QDBusConnection bus)
        : options_(options), program_(bus),
          watcher_(QString::fromLatin1(kStatusService), bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &watcher_, [this] { Schedule(); });
        program_.Follow([this](const TStatusState& state) {
            if (!following_.isEmpty() && !busy_ && OnOurAccountsFile(state))
                Print(state);
        });
    }

    void Schedule()
    {
        dirty_ = true;
        if (!busy_)
            QTimer::singleShot(0, &watcher_, [this] { Step(); });
    }

private:
    // Brings what we follow in line with who owns the name now. Our own check and the calls
    // wait in nested event loops, so a change meanwhile only marks the work as due again.
    void Step()
    {
        if (busy_)
            return;
        busy_ = true;
        while (dirty_) {
            dirty_ = false;
            const QString owner = program_.Owner();
            if (!owner.isEmpty()) {
                if (owner == following_ || owner == ignored_)
                    continue;
                following_ = owner;
                const std::optional<TStatusState> state = program_.State();
                if (!state) {
                    dirty_ = true;  // gone again already: look once more
                    following_.clear();
                    continue;
                }
                if (!OnOurAccountsFile(*state)) {
                    // As if none ran: our own check, then waiting for one on our file.
                    ignored_ = owner;
                    following_.clear();
                    if (!printed_)
                        Print(OwnCheck(options_.TimeOut));
                    continue;
                }
                if (!FirstCheckComing(*state, program_))
                    Print(*state);
            } else {
                following_.clear();
                ignored_.clear();
                if (!printed_)
                    Print(OwnCheck(options_.TimeOut));
            }
        }
        busy_ = false;
    }

    void Print(const TStatusState& state)
    {
        const std::string line = FormatStatus(state, options_.Format, options_.HideZero);
        if (printed_ && line == last_)
            return;
        printed_ = true;
        last_ = line;
        if (!PrintLine(line))
            QCoreApplication::exit(kExitOk);
    }

    const TStatusOptions& options_;
    TProgramStatus program_;
    QDBusServiceWatcher watcher_;
    QString following_;  // the unique name of the program we follow; empty: none runs
    QString ignored_;    // the unique name of a program on another accounts file
    bool busy_ = false;
    bool dirty_ = false;
    bool printed_ = false;
    std::string last_;
};

}  // namespace

int CheckExitStatus(const TStatusState& state)
{
    if (!state.AccountsError.empty())
        return kExitAccountsFile;
    return state.UncheckedAccounts() > 0 ? kExitFailed : kExitOk;
}

int StatusCommand(const QStringList& args)
{
    const std::optional<TStatusOptions> options = ParseOptions(args);
    if (!options) {
        std::cerr << UsageText(kUsage);
        return kExitUsage;
    }
    if (!options->Watch)
        return StatusOnce(*options);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Nothing could ever tell us of a change: one line, and done.
        std::cerr << "skywren-cli: "
                  << Said(QT_TRANSLATE_NOOP("cli", "no session bus; --watch shows one check and ends")) << '\n';
        int exitStatus = kExitOk;
        const TStatusState state = OwnCheck(options->TimeOut, &exitStatus);
        PrintLine(FormatStatus(state, options->Format, options->HideZero));
        return exitStatus;
    }
    TStatusWatch watch(*options, bus);
    watch.Schedule();
    return QCoreApplication::exec();
}

}  // namespace skywren::cli

#include "cli_status.moc"
