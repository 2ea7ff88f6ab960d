#pragma once
// TTlsStream: TLS (1.2 or newer, OpenSSL 3) over another byte stream, the connection's plain
// socket. It takes the socket's place behind the TByteStream seam once its handshake is done,
// so that the read-ahead, the line operations and the waits above it stay as they are.
//
// It never blocks: every call moves what it can and says what it waits for (WantRead,
// WantWrite); the transport waits for that on the event loop, as it does for the plain socket.
// The TLS library reads and writes through the plain stream (a BIO of our own), so failures of
// the socket keep their socket error numbers and texts.
//
// The server's certificate is checked against the system's trust store (OpenSSL's default
// paths, so SSL_CERT_FILE and SSL_CERT_DIR apply) and against the host: a name by its DNS
// entries (the name is also sent as SNI), an IPv4 address by its IP entries. The handshake
// itself does not stop on a certificate that fails: the caller reads Verification() afterwards
// and decides (a remembered fingerprint, a question to the user) before any data moves.

#include "net/byte_stream.h"
#include "net/tls_certificate.h"

#include <string>

struct ssl_st;
struct ssl_ctx_st;
struct bio_st;

namespace skywren {

class TTlsStream : public TByteStream {
public:
    // What one step of the handshake found.
    enum class THandshake { Done, WantRead, WantWrite, Failed };

    // A client for host over lower (which must outlive this object). Raises ESockError
    // (TlsFailed) when the TLS library cannot be set up.
    TTlsStream(TByteStream& lower, const std::string& host, uint16_t port);
    ~TTlsStream() override;
    TTlsStream(const TTlsStream&) = delete;
    TTlsStream& operator=(const TTlsStream&) = delete;

    // Moves the handshake on as far as it goes now.
    THandshake Handshake();
    // Why the handshake or the stream failed, for the user ("wrong version number", "the
    // server closed the connection", ...); empty before a failure.
    const std::string& FailureText() const { return failure_; }
    // The socket error number when a failure was the plain socket's (0 otherwise).
    int SocketError() const { return socketError_; }
    // The handshake failed because the server offers only protocol versions this client
    // refuses (older than TLS 1.2).
    bool VersionRefused() const { return versionRefused_; }

    // After the handshake: empty when the certificate is valid for the host, else why not.
    std::string Verification() const;
    // The kind of that: None when the certificate is valid for the host.
    TCertificateProblem VerificationProblem() const;
    // The server's certificate, described, with the session's protocol and cipher.
    TCertificateInfo PeerCertificate() const;
    // The negotiated protocol ("TLSv1.3").
    std::string Protocol() const;
    // The negotiated cipher suite ("TLS_AES_256_GCM_SHA384"); empty before the handshake.
    std::string Cipher() const;

    // Sends close_notify once when the stream is healthy; never waits for the answer.
    void Shutdown();

    TResult Receive(std::span<char> Into) override;
    TResult Send(std::span<const char> Bytes) override;
    bool HasInput() override;

private:
    friend struct TTlsBio;
    // The status of a failed TLS call, with its text kept in failure_.
    TResult Failure(int result);

    TByteStream& lower_;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
    std::string host_;
    uint16_t port_;
    std::string failure_;
    int socketError_ = 0;      // the lower stream's last failure
    bool lowerEnded_ = false;  // the lower stream reported its end
    bool broken_ = false;      // a fatal error: no close_notify may follow
    bool versionRefused_ = false;
};

}  // namespace skywren
