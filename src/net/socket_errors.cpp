/*
 * Turns socket failures into the numbered codes and texts that the component reports.
 * SocketErrorFromErrno maps a system errno to one of the codes listed in the table.
 * SocketErrorMessage finds a code's English message in that table. SocketErrorText and
 * ShownSocketErrorText build "<code>:<message>" from that message: the first as stored, the second
 * in the user's language. ELineTooLong::LineTooLongText writes its limit with thousands
 * separators. No state is kept, so each function depends only on its argument and the constant
 * table.
 */
#include "net/socket_errors.h"

#include "platform/translations.h"

#include <QtGlobal>

#include <cerrno>
#include <iterator>

namespace skywren {

namespace {

// One row of kErrorTable: a code and its English message. The message is marked for translation in
// the "socket" context, and ShownSocketErrorText passes the same English text to TrMarked.
struct ErrorEntry {
    int code;
    const char* message;
};

// Searched from the start to the end. The messages are English as stored; ShownSocketErrorText
// looks them up in the user's language.
constexpr ErrorEntry kErrorTable[] = {
    {10004, QT_TRANSLATE_NOOP("socket", "Interrupted system call")},
    {10009, QT_TRANSLATE_NOOP("socket", "Bad file number")},
    {10013, QT_TRANSLATE_NOOP("socket", "Permission denied")},
    {10014, QT_TRANSLATE_NOOP("socket", "Bad address")},
    {10022, QT_TRANSLATE_NOOP("socket", "Invalid argument")},
    {10024, QT_TRANSLATE_NOOP("socket", "Too many open files")},
    {10035, QT_TRANSLATE_NOOP("socket", "Operation would block")},
    {10036, QT_TRANSLATE_NOOP("socket", "Operation now in progress")},
    {10037, QT_TRANSLATE_NOOP("socket", "Operation already in progress")},
    {10038, QT_TRANSLATE_NOOP("socket", "Socket operation on non-socket")},
    {10039, QT_TRANSLATE_NOOP("socket", "Destination address required")},
    {10040, QT_TRANSLATE_NOOP("socket", "Message too long")},
    {10041, QT_TRANSLATE_NOOP("socket", "Wrong protocol type for socket")},
    {10042, QT_TRANSLATE_NOOP("socket", "Bad protocol option")},
    {10043, QT_TRANSLATE_NOOP("socket", "Protocol not supported")},
    {10044, QT_TRANSLATE_NOOP("socket", "Socket type not supported")},
    {10045, QT_TRANSLATE_NOOP("socket", "Operation not supported on socket")},
    {10046, QT_TRANSLATE_NOOP("socket", "Protocol family not supported")},
    {10047, QT_TRANSLATE_NOOP("socket", "Address family not supported by protocol family")},
    {10048, QT_TRANSLATE_NOOP("socket", "Address already in use")},
    {10049, QT_TRANSLATE_NOOP("socket", "Can't assign requested address")},
    {10050, QT_TRANSLATE_NOOP("socket", "Network is down")},
    {10051, QT_TRANSLATE_NOOP("socket", "Network is unreachable")},
    {10052, QT_TRANSLATE_NOOP("socket", "Network dropped connection or reset")},
    {10053, QT_TRANSLATE_NOOP("socket", "Software caused connection abort")},
    {10054, QT_TRANSLATE_NOOP("socket", "Connection reset by peer")},
    {10055, QT_TRANSLATE_NOOP("socket", "No buffer space available")},
    {10056, QT_TRANSLATE_NOOP("socket", "Socket is already connected")},
    {10057, QT_TRANSLATE_NOOP("socket", "Socket is not connected")},
    {10058, QT_TRANSLATE_NOOP("socket", "Can't send after socket shutdown")},
    {10059, QT_TRANSLATE_NOOP("socket", "Too many references, can't splice")},
    {10060, QT_TRANSLATE_NOOP("socket", "Connection timed out")},
    {10061, QT_TRANSLATE_NOOP("socket", "Connection refused")},
    {10062, QT_TRANSLATE_NOOP("socket", "Too many levels of symbolic links")},
    {10063, QT_TRANSLATE_NOOP("socket", "File name too long")},
    {10064, QT_TRANSLATE_NOOP("socket", "Host is down")},
    {10065, QT_TRANSLATE_NOOP("socket", "No route to Host")},
    {10066, QT_TRANSLATE_NOOP("socket", "Directory not empty")},
    {10067, QT_TRANSLATE_NOOP("socket", "Too many processes")},
    {10068, QT_TRANSLATE_NOOP("socket", "Too many users")},
    {10069, QT_TRANSLATE_NOOP("socket", "Disc quota exceeded")},
    {10070, QT_TRANSLATE_NOOP("socket", "Stale NFS file handle")},
    {10071, QT_TRANSLATE_NOOP("socket", "Too many levels of remote in path")},
    {10091, QT_TRANSLATE_NOOP("socket", "Network subsystem is unavailable")},
    {10092, QT_TRANSLATE_NOOP("socket", "Incompatible version of WINSOCK.DLL")},
    {10093, QT_TRANSLATE_NOOP("socket", "Successful WSAStartup not yet performed")},
    {11001, QT_TRANSLATE_NOOP("socket", "Host not found")},
    {11002, QT_TRANSLATE_NOOP("socket", "Non-Authoritative Host not found")},
    {11003, QT_TRANSLATE_NOOP("socket", "Non-Recoverable error: FORMERR, REFUSED, NOTIMP")},
    {11004, QT_TRANSLATE_NOOP("socket", "Valid name, no data record of requested type")},
};

}  // namespace

// Zero stays zero, meaning no error. Several errno values share one code: EACCES and EPERM both
// give 10013, EMFILE and ENFILE give 10024, and ENOBUFS and ENOMEM give 10055.
int SocketErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    // EAGAIN, EWOULDBLOCK and EINPROGRESS all give kWsaWouldBlock, so a non-blocking connect still
    // in progress reads the same as a send or receive that would block. The guard is needed
    // because where EWOULDBLOCK equals EAGAIN, a second case label with the same value would not
    // compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return kWsaWouldBlock;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return kWsaConnReset;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return kWsaNotConnected;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    // Any other errno becomes 20000 plus its value. No table entry lies that high, so
    // SocketErrorText gives "Unknown Error No. 20005" for errno 5.
    default:
        return 20000 + error;
    }
}

// Returns the first entry with this code in table order, or the empty text when none matches; both
// callers below treat the empty text as an unknown code.
std::string SocketErrorMessage(int code)
{
    for (const ErrorEntry& entry : kErrorTable)
        if (entry.code == code)
            return entry.message;
    return {};
}

// Gives the text as stored: 10061 gives "10061:Connection refused", and a code absent from the
// table, such as 0, gives "Unknown Error No. 0".
std::string SocketErrorText(int code)
{
    const std::string message = SocketErrorMessage(code);
    if (message.empty())
        return "Unknown Error No. " + std::to_string(code);
    return std::to_string(code) + ":" + message;
}

// Same shape as SocketErrorText, but in the user's language. The table message goes through
// TrMarked in the "socket" context, and the unknown case fills the translated template's %1 with
// the code; the number and the colon are never translated.
std::string ShownSocketErrorText(int code)
{
    const std::string message = SocketErrorMessage(code);
    if (message.empty())
        return TrFilled("socket", QT_TRANSLATE_NOOP("socket", "Unknown Error No. %1"), {std::to_string(code)});
    return std::to_string(code) + ":" + TrMarked("socket", message.c_str());
}

TTwoTexts ELineTooLong::LineTooLongText(size_t most)
{
    // Thousands apart with commas, as the limit is written everywhere: 65,536.
    const std::string digits = std::to_string(most);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the count of digits from i onward is a multiple of
        // three. For 65536, which has five digits, only i = 2 qualifies, giving "65,536". For
        // 1234567, commas go before i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return TrBoth("net", QT_TRANSLATE_NOOP("net", "Line from the server longer than %1 bytes"), {grouped});
}

// The number of rows in kErrorTable, taken at compile time from the array itself.
int SocketErrorTableSize()
{
    return static_cast<int>(std::size(kErrorTable));
}

}  // namespace skywren
