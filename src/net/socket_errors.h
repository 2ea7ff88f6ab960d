#pragma once
// The socket layer's error numbers and the transport's exceptions. The system reports every
// socket failure with the classic Windows sockets numbers (10061 for a refused connection, 11001
// for an unknown host, ...), so the texts the user sees are the same everywhere; the POSIX errno
// values are mapped onto them.

#include "net/tls_certificate.h"
#include "platform/exception.h"

#include <string>

namespace skywren {

inline constexpr int kWsaBaseError = 10000;
inline constexpr int kWsaWouldBlock = 10035;  // the normal answer of a non-blocking call
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaConnReset = 10054;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnRefused = 10061;   // nothing accepts connections on that port
inline constexpr int kWsaHostNotFound = 11001;  // a failed name look-up
inline constexpr int kWsaNoRecovery = 11003;
// Not a socket layer number: the encrypted stream failed (a bad record, a protocol error). The
// text of such a failure comes from the TLS stream, not from the table.
inline constexpr int kTlsStreamError = 12000;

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

// The text of a socket error number: "10061:Connection refused", or "Unknown Error No. <code>"
// for a number that is not in the table.
std::string SocketErrorText(int code);
// The same in the user's language ("10061:Verbindung abgelehnt"), for showing it.
std::string ShownSocketErrorText(int code);

// What went wrong, so that callers decide by kind and never by the text.
enum class TSockErrorKind {
    SocketError,            // a call of the socket layer failed; Code() holds its number
    TimedOut,               // the time-out ended a look-up or a connect
    Canceled,               // Cancel ended a look-up or a connect
    Aborted,                // a send or a line read ended by Cancel or by the time-out (EAbortError)
    HostNotFound,           // the host gave no address ("Host Lookup Failed", "Null Remote Address")
    ConnectFailed,          // the peer refused or could not be reached; Code() holds the number
    AlreadyConnected,       // Connect on a connected component
    StartUpFailed,          // the component could not make its socket
    TlsFailed,              // the TLS handshake or the encrypted stream failed
    TlsTooOld,              // the handshake failed: the server speaks only TLS older than 1.2
    CertificateRejected,    // the server's certificate could not be verified and was not accepted
                            // (ECertificateError says why, where the server sent one)
    EncryptionUnavailable,  // the server refused STLS, or no longer offers it
    Closed,                 // the peer closed the connection where a reply or a line was due
    Protocol,               // the peer sent what no POP3 server sends: a line or a response over its limit
    Other,                  // a failure named by a caller's own text
};

// The failures that keep a connection from being encrypted as it must be.
inline bool IsSecurityFailure(TSockErrorKind kind)
{
    return kind == TSockErrorKind::TlsFailed || kind == TSockErrorKind::TlsTooOld ||
           kind == TSockErrorKind::CertificateRejected || kind == TSockErrorKind::EncryptionUnavailable;
}

// Every socket-level failure. The text is the one the user sees; the kind (and, where there
// is one, the socket error number) is what code decides by.
class ESockError : public Exception {
public:
    explicit ESockError(std::string message, TSockErrorKind kind = TSockErrorKind::Other, int code = 0)
        : Exception(std::move(message)), kind_(kind), code_(code)
    {}
    ESockError(TTwoTexts texts, TSockErrorKind kind, int code = 0)
        : Exception(std::move(texts)), kind_(kind), code_(code)
    {}
    // The failure of a socket call with error number code, with the text of that number.
    static ESockError FromCode(int code)
    {
        return ESockError(TTwoTexts{SocketErrorText(code), ShownSocketErrorText(code)}, TSockErrorKind::SocketError,
                          code);
    }

    TSockErrorKind Kind() const noexcept { return kind_; }
    // The socket error number, 0 when the failure has none.
    int Code() const noexcept { return code_; }
    // The text, and for a failed connect the socket error it ended with as well:
    // "Connection Failed (10061:Connection refused)".
    std::string FullText() const
    {
        if (kind_ == TSockErrorKind::ConnectFailed && code_ != 0)
            return Message() + " (" + SocketErrorText(code_) + ")";
        return Message();
    }
    // The same in the user's language.
    std::string ShownFullText() const
    {
        if (kind_ == TSockErrorKind::ConnectFailed && code_ != 0)
            return Shown() + " (" + ShownSocketErrorText(code_) + ")";
        return Shown();
    }

private:
    TSockErrorKind kind_;
    int code_;
};

// A send or a line read ended by Cancel or by the time-out. The text is the same either way;
// TimedOut() tells the two apart.
class EAbortError : public ESockError {
public:
    explicit EAbortError(std::string message, bool timedOut = false)
        : ESockError(std::move(message), TSockErrorKind::Aborted), timedOut_(timedOut)
    {}
    explicit EAbortError(TTwoTexts texts, bool timedOut = false)
        : ESockError(std::move(texts), TSockErrorKind::Aborted), timedOut_(timedOut)
    {}
    bool TimedOut() const noexcept { return timedOut_; }

private:
    bool timedOut_;
};

// A line from the peer longer than the transport takes (ReadLn): the same failure for every
// reply, header line or message line, whoever reads it. `most` is the longest line taken,
// without its line feed: "Line from the server longer than 65,536 bytes".
class ELineTooLong : public ESockError {
public:
    explicit ELineTooLong(size_t most = 65536) : ESockError(LineTooLongText(most), TSockErrorKind::Protocol) {}

private:
    static TTwoTexts LineTooLongText(size_t most);
};

// A server certificate that could not be verified and was not accepted, with the certificate
// and why it failed (Certificate().ProblemKind).
class ECertificateError : public ESockError {
public:
    ECertificateError(std::string message, TCertificateInfo certificate)
        : ESockError(std::move(message), TSockErrorKind::CertificateRejected), certificate_(std::move(certificate))
    {}
    ECertificateError(TTwoTexts texts, TCertificateInfo certificate)
        : ESockError(std::move(texts), TSockErrorKind::CertificateRejected), certificate_(std::move(certificate))
    {}
    const TCertificateInfo& Certificate() const noexcept { return certificate_; }

private:
    TCertificateInfo certificate_;
};

}  // namespace skywren
