#pragma once
// The socket layer's error numbers. The system reports every socket failure with the classic
// Windows sockets numbers (10061 for a refused connection, 11001 for an unknown host, ...), so
// the texts the user sees are the same everywhere; the POSIX errno values are mapped onto them.

#include <string>

namespace skywren {

inline constexpr int kWsaBaseError = 10000;
inline constexpr int kWsaWouldBlock = 10035;  // the normal answer of a non-blocking call
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaConnReset = 10054;
inline constexpr int kWsaHostNotFound = 11001;  // a failed name look-up
inline constexpr int kWsaNoRecovery = 11003;

// The socket error number for an errno value. EINPROGRESS (a non-blocking connect under way)
// is the would-block answer, as it is for the Windows sockets. An errno with no counterpart
// maps to 20000 + errno, which has no message ("Unknown Error No. 2xxxx") but is never taken
// for a harmless value.
int SocketErrorFromErrno(int error);

// The message of a socket error number from the table ("Connection refused"), or empty when
// the number is not in it.
std::string SocketErrorMessage(int code);

// The number of entries in the table (50).
int SocketErrorTableSize();

}  // namespace skywren
