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

// What one check of an account did, recorded when it has ended.
struct TCheckOutcome {
    enum class TResult {
        Succeeded,
        Failed,
        NotCounted,  // ended by something outside the account (the machine slept)
    };
    QDateTime Ended;
    TResult Result = TResult::Succeeded;
    std::string Reason;  // of a failure
    QDateTime LoggedIn;  // when the password was accepted; invalid: no log-in
    int LoginDelay = 0;  // the server's LOGIN-DELAY at that log-in
};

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
    // The health once the outcome is recorded: what TAccountHealthBook::RecordCheck stores.
    void Record(const TCheckOutcome& outcome);
};

class TAccountHealthBook {
public:
    static constexpr const char* kRootKey = "Software\\Skywren\\Health";

    static TAccountHealth Read(const std::string& address);
    // The whole outcome of one check, in one write of the store.
    static void RecordCheck(const std::string& address, const TCheckOutcome& outcome);
};

}  // namespace skywren
