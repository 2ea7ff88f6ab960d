#pragma once
// The window program's status on the session bus, shared by the service (in the window
// program) and its reader (skywren-cli status).
//
//   name       org.skywren.Skywren
//   object     /org/skywren/Skywren
//   interface  org.skywren.Skywren.Status
//     GetState() -> a{sv} state
//     Check()                      starts a check, as the Receive button does but within the
//                                  servers' log-in delays (RFC 2449 LOGIN-DELAY); fails with
//                                  org.skywren.Skywren.Error.Busy while a check or another
//                                  operation runs. Returns at once; StateChanged tells the end.
//     signal StateChanged(a{sv} state)   after every check, and whenever the list changed
//
// The state (missing keys read as empty, zero or false):
//   "Count"          u       the number of waiting messages
//   "Checking"       b       a check or another mail operation runs now
//   "LastCheck"      s       when the last check ended, ISO 8601 UTC; "" before the first
//   "AccountsError"  s       why the accounts file could not be read; "" when it could
//   "AccountsFile"   s       the full name of the accounts file the program works on
//   "Messages"       aa{sv}  in list order: "Account" s, "Number" i, "From" s, "Subject" s
//                            (as a person reads them), "Bytes" i, "UniqueId" s
//   "Accounts"       aa{sv}  in slot order: "Address" s, "Messages" u, "Failing" b,
//                            "LastSuccess" s, "LastFailure" s, "LastError" s,
//                            "LastLogin" s, "LoginDelay" i (seconds), "NeedsSignIn" b (an
//                            OAuth account that must be signed in again)
// Texts are UTF-8 (bytes that are not are read as Latin-1).

#include "status/status_state.h"

#include <QVariantMap>

namespace skywren {

inline constexpr const char* kStatusService = "org.skywren.Skywren";
inline constexpr const char* kStatusPath = "/org/skywren/Skywren";
inline constexpr const char* kStatusInterface = "org.skywren.Skywren.Status";
inline constexpr const char* kStatusBusyError = "org.skywren.Skywren.Error.Busy";

// Makes the nested types of the state known to the bus; call before any state is sent or read.
void RegisterStatusBusTypes();

QVariantMap StatusToBus(const TStatusState& state);
// Whatever a peer sent: values of the wrong type read as missing.
TStatusState StatusFromBus(const QVariantMap& map);

}  // namespace skywren
