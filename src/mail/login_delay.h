#pragma once
// The servers' log-in delays (RFC 2449 section 6.5) as the program keeps them: what one log-in
// learns of the delay, and the log-ins of Delete and Open, which count as much as a check's.

#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

namespace skywren {

class TNMPOP3;

// The seconds the server wants between log-ins, as one log-in finds them. `beforeLogIn` is the
// capability list from before the log-in; `afterLogIn` the one asked for after it (null when it
// was not asked, or refused); `known` the delay remembered from earlier log-ins.
//
// A value announced after the log-in is the user's own and wins (RFC 2449 allows a per-user
// value there). Otherwise a value announced before the log-in holds; one marked "USER" there
// may differ per user, so without the list from after the log-in the larger of it and `known`
// is kept. A server that names no delay before the log-in has none when the list from after it
// names none either; when that list was not asked for, `known` stays.
int LoginDelayFound(const std::vector<std::string>& beforeLogIn, const std::vector<std::string>* afterLogIn, int known);

// Remembers a log-in to the account's server that was not a check's (Delete, Open), with the
// delay its capabilities name (LoginDelayFound, nothing asked after the log-in): automatic
// checks wait out the server's delay from it as from their own. A settings store that cannot
// keep it costs only this memory: `log` (optional) gets a line that says so.
void RecordLogIn(const std::string& address, const TNMPOP3& pop3, const QDateTime& when,
                 const std::function<void(const std::string&)>& log);

}  // namespace skywren
