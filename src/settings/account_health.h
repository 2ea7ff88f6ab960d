#pragma once
// TAccountHealthBook: what the program remembers of each account between checks, shared by the
// window program and the command line through the settings store (platform/registry.h):
//
//   [Software\Skywren\Health\ann@example.org]
//   LastSuccess="2026-12-12T19:04:05.123Z"
//   LastFailure="2026-12-12T18:59:00Z"
//   LastError="No answer from the server within 60 seconds"
//   LastLogin="2026-12-12T19:04:04Z"
//   LoginDelay=dword:0000012c
//
// One key per account, named by its address (characters other than letters, digits, '.', '-',
// '_' and '@' written as %XX). Times are UTC. A value that is missing or damaged reads as
// "never" or zero: the worst a damaged entry does is allow one log-in too early.

#include <QDateTime>
#include <string>

namespace skywren {

struct TAccountHealth {
    QDateTime LastSuccess;  // the end of the last check that went well; invalid: never
    QDateTime LastFailure;  // the end of the last check that failed; invalid: never
    std::string LastError;  // the reason of the last failure, on one line
    QDateTime LastLogin;    // when the password was last sent to the server
    int LoginDelay = 0;     // seconds the server wants between log-ins (RFC 2449 LOGIN-DELAY); 0: none

    // The last check ended in failure.
    bool Failing() const;
    // The earliest time the next log-in may be sent; invalid when there is no limit.
    QDateTime NextLoginAllowed() const;
};

class TAccountHealthBook {
public:
    static constexpr const char* kRootKey = "Software\\Skywren\\Health";

    static TAccountHealth Read(const std::string& address);
    static void RecordSuccess(const std::string& address, const QDateTime& when);
    static void RecordFailure(const std::string& address, const std::string& reason, const QDateTime& when);
    // A log-in was sent at `when`; loginDelay is the server's LOGIN-DELAY (0 when it names none).
    static void RecordLogin(const std::string& address, const QDateTime& when, int loginDelay);
    // Forgets everything remembered of every account.
    static void ForgetAll();
};

}  // namespace skywren
