#include "net/tls_stream.h"

#include "net/host_lookup.h"
#include "net/socket_errors.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <ctime>
#include <memory>

namespace skywren {

// The BIO through which the TLS library reads and writes: it hands every call to the lower
// byte stream and turns its answers into the BIO's retry flags.
struct TTlsBio {
    static TTlsStream& Stream(BIO* bio) { return *static_cast<TTlsStream*>(BIO_get_data(bio)); }

    static int Write(BIO* bio, const char* data, size_t size, size_t* written)
    {
        BIO_clear_retry_flags(bio);
        TTlsStream& stream = Stream(bio);
        const TByteStream::TResult result = stream.lower_.Send({data, size});
        switch (result.Status) {
        case TByteStream::TStatus::Done:
            if (result.Count == 0 && size > 0)
                break;  // takes nothing now: try again later
            *written = result.Count;
            return 1;
        case TByteStream::TStatus::WantWrite:
            break;
        case TByteStream::TStatus::WantRead:
            BIO_set_retry_read(bio);
            return 0;
        case TByteStream::TStatus::Closed:
            stream.lowerEnded_ = true;
            stream.socketError_ = kWsaConnReset;
            return 0;
        case TByteStream::TStatus::Failed:
            stream.socketError_ = result.Error;
            return 0;
        }
        BIO_set_retry_write(bio);
        return 0;
    }

    static int Read(BIO* bio, char* data, size_t size, size_t* read)
    {
        BIO_clear_retry_flags(bio);
        TTlsStream& stream = Stream(bio);
        const TByteStream::TResult result = stream.lower_.Receive({data, size});
        switch (result.Status) {
        case TByteStream::TStatus::Done:
            if (result.Count == 0 && size > 0)
                break;
            *read = result.Count;
            return 1;
        case TByteStream::TStatus::WantRead:
            break;
        case TByteStream::TStatus::WantWrite:
            BIO_set_retry_write(bio);
            return 0;
        case TByteStream::TStatus::Closed:
            stream.lowerEnded_ = true;
            return 0;
        case TByteStream::TStatus::Failed:
            stream.socketError_ = result.Error;
            return 0;
        }
        BIO_set_retry_read(bio);
        return 0;
    }

    static long Control(BIO* bio, int command, long, void*)
    {
        switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;  // nothing is held back: every write goes to the socket at once
        case BIO_CTRL_EOF:
            return Stream(bio).lowerEnded_ ? 1 : 0;
        default:
            return 0;
        }
    }

    static int Create(BIO* bio)
    {
        BIO_set_init(bio, 1);
        return 1;
    }

    static BIO_METHOD* Method()
    {
        // One method table for the program's life.
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "skywren byte stream");
            if (m) {
                BIO_meth_set_write_ex(m, &TTlsBio::Write);
                BIO_meth_set_read_ex(m, &TTlsBio::Read);
                BIO_meth_set_ctrl(m, &TTlsBio::Control);
                BIO_meth_set_create(m, &TTlsBio::Create);
            }
            return m;
        }();
        return method;
    }
};

namespace {

// The text of the TLS library's most recent error, without its codes.
std::string LibraryError()
{
    const unsigned long code = ERR_peek_last_error();
    if (code == 0)
        return {};
    if (const char* reason = ERR_reason_error_string(code))
        return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// A failure of the TLS library that says the two sides have no protocol version in common:
// the server's alert, or this side's refusal of what the server chose.
bool IsVersionRefusal(unsigned long code)
{
    if (code == 0 || ERR_GET_LIB(code) != ERR_LIB_SSL)
        return false;
    switch (ERR_GET_REASON(code)) {
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_VERSION_TOO_LOW:
        return true;
    default:
        return false;
    }
}

std::string NameText(const X509_NAME* name)
{
    if (!name)
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out)
        return {};
    // RFC 2253 form with UTF-8 kept as it is; control characters stay escaped.
    X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string TimeText(const ASN1_TIME* time)
{
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string Fingerprint(const X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace

TTlsStream::TTlsStream(TByteStream& lower, const std::string& host, uint16_t port)
    : lower_(lower), host_(host), port_(port)
{
    ERR_clear_error();
    auto fail = [this](const char* what) {
        const std::string detail = LibraryError();
        ERR_clear_error();
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        ssl_ = nullptr;
        context_ = nullptr;
        throw ESockError(std::string("TLS could not be set up: ") + what + (detail.empty() ? "" : " (" + detail + ")"),
                         TSockErrorKind::TlsFailed);
    };
    // A context per connection: the trust store is read afresh, so a changed SSL_CERT_FILE or
    // an updated system store counts from the next connection on.
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_)
        fail("no context");
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    if (SSL_CTX_set_default_verify_paths(context_) != 1)
        fail("the trust store");
    // The certificate is judged after the handshake (Verification), where an unverified one
    // can still be accepted by its remembered fingerprint or by the user.
    SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
    // An end without close_notify is an ordinary end of the stream: POP3 itself tells a
    // complete reply (its "." line) from a cut one.
    SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Whole records and more per read of the socket, not a header and a body each.
    SSL_CTX_set_read_ahead(context_, 1);

    ssl_ = SSL_new(context_);
    if (!ssl_)
        fail("no session");
    BIO* bio = BIO_new(TTlsBio::Method());
    if (!bio)
        fail("no stream");
    BIO_set_data(bio, this);
    SSL_set_bio(ssl_, bio, bio);

    if (auto address = THostLookup::Literal(host)) {
        // An address (IPv4, or IPv6 bare or in brackets) is checked against the certificate's
        // IP entries, and sent as no name.
        address->ScopeId = 0;
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), address->Text().c_str()) != 1)
            fail("the address to verify");
    } else {
        SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set_tlsext_host_name(ssl_, host.c_str()) != 1 || SSL_set1_host(ssl_, host.c_str()) != 1)
            fail("the host name to verify");
    }
    SSL_set_connect_state(ssl_);
}

TTlsStream::~TTlsStream()
{
    SSL_free(ssl_);
    SSL_CTX_free(context_);
}

TTlsStream::THandshake TTlsStream::Handshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_);
    if (result == 1)
        return THandshake::Done;
    switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
        return THandshake::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return THandshake::WantWrite;
    default:
        Failure(result);
        return THandshake::Failed;
    }
}

TByteStream::TResult TTlsStream::Failure(int result)
{
    const int error = SSL_get_error(ssl_, result);
    broken_ = error == SSL_ERROR_SYSCALL || error == SSL_ERROR_SSL;
    if (socketError_ != 0) {
        failure_ = SocketErrorText(socketError_);
        ERR_clear_error();
        return {TStatus::Failed, 0, socketError_};
    }
    if (error == SSL_ERROR_ZERO_RETURN || (lowerEnded_ && error == SSL_ERROR_SYSCALL)) {
        failure_ = "the server closed the connection";
        ERR_clear_error();
        return {TStatus::Closed};
    }
    versionRefused_ = IsVersionRefusal(ERR_peek_last_error());
    failure_ = LibraryError();
    if (failure_.empty())
        failure_ = lowerEnded_ ? "the server closed the connection" : "protocol error";
    ERR_clear_error();
    return {TStatus::Failed, 0, kTlsStreamError};
}

std::string TTlsStream::Verification() const
{
    if (!SSL_get0_peer_certificate(ssl_))
        return "the server sent no certificate";
    const long result = SSL_get_verify_result(ssl_);
    if (result == X509_V_OK)
        return {};
    return X509_verify_cert_error_string(result);
}

TCertificateProblem TTlsStream::VerificationProblem() const
{
    if (!SSL_get0_peer_certificate(ssl_))
        return TCertificateProblem::NoCertificate;
    switch (SSL_get_verify_result(ssl_)) {
    case X509_V_OK:
        return TCertificateProblem::None;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return TCertificateProblem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TCertificateProblem::NotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return TCertificateProblem::SelfSigned;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return TCertificateProblem::Untrusted;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return TCertificateProblem::NameMismatch;
    default:
        return TCertificateProblem::Other;
    }
}

TCertificateInfo TTlsStream::PeerCertificate() const
{
    TCertificateInfo info;
    info.Host = host_;
    info.Port = port_;
    info.Problem = Verification();
    info.ProblemKind = VerificationProblem();
    if (const X509* certificate = SSL_get0_peer_certificate(ssl_)) {
        info.Subject = NameText(X509_get_subject_name(certificate));
        info.Issuer = NameText(X509_get_issuer_name(certificate));
        info.NotBefore = TimeText(X509_get0_notBefore(certificate));
        info.NotAfter = TimeText(X509_get0_notAfter(certificate));
        info.Fingerprint = Fingerprint(certificate);
    }
    info.Protocol = Protocol();
    info.Cipher = Cipher();
    return info;
}

std::string TTlsStream::Protocol() const
{
    return SSL_get_version(ssl_);
}

std::string TTlsStream::Cipher() const
{
    const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
    return cipher ? SSL_CIPHER_get_name(cipher) : "";
}

void TTlsStream::Shutdown()
{
    if (broken_ || !SSL_is_init_finished(ssl_) || (SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN))
        return;
    ERR_clear_error();
    SSL_shutdown(ssl_);  // close_notify goes out now or not at all; its answer is not awaited
    ERR_clear_error();
}

TByteStream::TResult TTlsStream::Receive(std::span<char> Into)
{
    size_t total = 0;
    // Takes all that is decrypted or decryptable now, so that nothing waits inside the TLS
    // library while the socket, which alone wakes the event loop, is silent.
    while (total < Into.size()) {
        ERR_clear_error();
        size_t count = 0;
        const int result = SSL_read_ex(ssl_, Into.data() + total, Into.size() - total, &count);
        if (result == 1) {
            total += count;
            continue;
        }
        if (total > 0)
            break;  // hand over what came; the next call meets the same state again
        switch (SSL_get_error(ssl_, result)) {
        case SSL_ERROR_WANT_READ:
            return {TStatus::WantRead};
        case SSL_ERROR_WANT_WRITE:
            return {TStatus::WantWrite};
        default:
            return Failure(result);
        }
    }
    ERR_clear_error();
    return {TStatus::Done, total};
}

TByteStream::TResult TTlsStream::Send(std::span<const char> Bytes)
{
    if (Bytes.empty())
        return {TStatus::Done, 0};
    ERR_clear_error();
    size_t count = 0;
    const int result = SSL_write_ex(ssl_, Bytes.data(), Bytes.size(), &count);
    if (result == 1)
        return {TStatus::Done, count};
    switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
        return {TStatus::WantRead};
    case SSL_ERROR_WANT_WRITE:
        return {TStatus::WantWrite};
    default:
        return Failure(result);
    }
}

bool TTlsStream::HasInput()
{
    // Decrypted bytes, or bytes on the socket that may hold a record.
    return SSL_pending(ssl_) > 0 || lower_.HasInput();
}

}  // namespace skywren
