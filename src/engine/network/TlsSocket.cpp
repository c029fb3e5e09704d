#include "TlsSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kTlsChunk = 16384;  // the largest TLS record's payload

// The reason of the TLS library's latest error; its queue is emptied.
QString tlsLibraryReason(const char* fallback) {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return QString::fromLatin1(reason ? reason : fallback);
}

}  // namespace

struct TlsSocket::Session {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  BIO* incoming = nullptr;  // owned by Ssl once attached
  BIO* outgoing = nullptr;
  ~Session() {
    SSL_free(ssl);
    SSL_CTX_free(context);
  }
};

TlsSocket::TlsSocket(QObject* aOwner) : SocksSocket(aOwner) {}

TlsSocket::~TlsSocket() = default;

void TlsSocket::setTls(bool value) {
  if (value == tls_) return;
  if (state() != wsClosed) return raiseException("Can't change TLS if not closed");
  tls_ = value;
}

void TlsSocket::resetDefaults() {
  SocksSocket::resetDefaults();
  tls_ = false;
}

bool TlsSocket::negotiating() const { return SocksSocket::negotiating() || tlsState_ == tlsHandshake; }

void TlsSocket::endSession() {
  session_.reset();
  tlsState_ = tlsOff;
  plain_.clear();
  early_.clear();
}

void TlsSocket::targetConnected(quint16 error) {
  if (error != 0 || !tls_) return SocksSocket::targetConnected(error);
  startHandshake();
}

void TlsSocket::startHandshake() {
  endSession();
  tlsState_ = tlsHandshake;
  session_ = std::make_unique<Session>();
  Session& s = *session_;
  ERR_clear_error();
  // A context per connection: the trusted certificates are read as they
  // are now, also when the environment naming them changed.
  s.context = SSL_CTX_new(TLS_client_method());
  if (!s.context || SSL_CTX_set_min_proto_version(s.context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(s.context) != 1)
    return handshakeFailed(kTlsHandshakeFailed, tlsLibraryReason("no TLS context"));
  SSL_CTX_set_verify(s.context, SSL_VERIFY_PEER, nullptr);
  s.ssl = SSL_new(s.context);
  s.incoming = BIO_new(BIO_s_mem());
  s.outgoing = BIO_new(BIO_s_mem());
  if (!s.ssl || !s.incoming || !s.outgoing) {
    BIO_free(s.incoming);
    BIO_free(s.outgoing);
    return handshakeFailed(kTlsHandshakeFailed, tlsLibraryReason("out of memory"));
  }
  SSL_set_bio(s.ssl, s.incoming, s.outgoing);
  SSL_set_connect_state(s.ssl);

  // The certificate must name the target: its address when one was given,
  // else its host name, which is also sent so that the server can choose
  // the certificate (SNI).
  X509_VERIFY_PARAM* check = SSL_get0_param(s.ssl);
  const QByteArray target = addrStr_;
  if (X509_VERIFY_PARAM_set1_ip_asc(check, target.constData()) != 1) {
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(check, target.constData(), 0) != 1 ||
        SSL_set_tlsext_host_name(s.ssl, target.constData()) != 1)
      return handshakeFailed(kTlsHandshakeFailed, tlsLibraryReason("invalid host name"));
  }
  continueHandshake();
}

void TlsSocket::continueHandshake() {
  ERR_clear_error();
  const int rc = SSL_do_handshake(session_->ssl);
  const bool waiting = rc != 1 && SSL_get_error(session_->ssl, rc) == SSL_ERROR_WANT_READ;
  flushOutput();  // the next flight, or the alert that ends it
  if (waiting) return;
  if (rc != 1) {
    const long verdict = SSL_get_verify_result(session_->ssl);
    if (verdict != X509_V_OK)
      return handshakeFailed(kTlsCertificateRejected, QString::fromLatin1(X509_verify_cert_error_string(verdict)));
    return handshakeFailed(kTlsHandshakeFailed, tlsLibraryReason("handshake failed"));
  }
  tlsState_ = tlsData;
  // Records that came behind the handshake's last message are in the
  // session already, where no count of the system's would show them.
  decrypt();
  const unsigned gen = generation();
  const QByteArray early = std::exchange(early_, {});
  if (!early.isEmpty()) send(early.constData(), static_cast<int>(early.size()));
  SocksSocket::targetConnected(0);
  if (gen == generation()) deliverPendingData();
}

void TlsSocket::handshakeFailed(int error, const QString& msg) {
  endSession();
  const unsigned gen = generation();
  if (onTlsError) onTlsError(this, error, msg);
  if (gen != generation()) return;
  SocksSocket::targetConnected(static_cast<quint16>(error));
  if (gen != generation()) return;
  internalClose(true, static_cast<quint16>(error));
}

void TlsSocket::sessionBroken(const QString& msg) {
  // Found while a layer above reads: the report and the close come from
  // the event loop, not from inside that read.
  tlsState_ = tlsBroken;
  plain_.clear();
  const unsigned gen = generation();
  postMessage([this, gen, msg] {
    if (gen != generation()) return;
    if (onTlsError) onTlsError(this, kTlsSessionBroken, msg);
    if (gen == generation()) internalClose(false, kTlsSessionBroken);
  });
}

void TlsSocket::feedReceived() {
  const int available = SocksSocket::rcvdCount();
  if (available <= 0) return;
  QByteArray encrypted(available, Qt::Uninitialized);
  const int n = SocksSocket::receive(encrypted.data(), available);
  if (n > 0) BIO_write(session_->incoming, encrypted.constData(), n);
}

void TlsSocket::decrypt() {
  char chunk[kTlsChunk];
  for (;;) {
    ERR_clear_error();
    const int n = SSL_read(session_->ssl, chunk, sizeof chunk);
    if (n > 0) {
      plain_.append(chunk, n);
      continue;
    }
    const int error = SSL_get_error(session_->ssl, n);
    // WANT_READ: the rest of a record is still on its way; ZERO_RETURN: the
    // server ended the session, and the connection's close follows.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_ZERO_RETURN)
      sessionBroken(tlsLibraryReason("decryption failed"));
    break;
  }
  flushOutput();  // answers the server's session messages (key updates)
}

void TlsSocket::flushOutput() {
  if (!session_ || state() != wsConnected) return;
  char chunk[kTlsChunk];
  int n;
  while ((n = BIO_read(session_->outgoing, chunk, sizeof chunk)) > 0) SocksSocket::send(chunk, n);
}

bool TlsSocket::triggerDataAvailable(quint16 error) {
  if (tlsState_ != tlsHandshake) return SocksSocket::triggerDataAvailable(error);
  feedReceived();
  continueHandshake();
  return true;
}

void TlsSocket::triggerSessionClosed(quint16 error) {
  const bool handshaking = tlsState_ == tlsHandshake;
  endSession();
  if (handshaking) {
    // The connect is answered before the close, as for every failed one.
    const unsigned gen = generation();
    if (onTlsError) onTlsError(this, kTlsHandshakeFailed, QStringLiteral("connection closed during the handshake"));
    if (gen == generation()) SocksSocket::targetConnected(kTlsHandshakeFailed);
  }
  SocksSocket::triggerSessionClosed(error);
}

int TlsSocket::send(const void* data, int len) {
  if (tlsState_ == tlsOff || state() != wsConnected) return SocksSocket::send(data, len);
  if (len <= 0) return 0;
  if (tlsState_ == tlsHandshake) {
    early_.append(static_cast<const char*>(data), len);
    return len;
  }
  if (tlsState_ == tlsBroken) return -1;
  ERR_clear_error();
  // Memory buffers take everything: the write is whole or fails.
  if (SSL_write(session_->ssl, data, len) <= 0) {
    sessionBroken(tlsLibraryReason("encryption failed"));
    return -1;
  }
  flushOutput();
  return len;
}

int TlsSocket::rcvdCount() {
  if (tlsState_ != tlsData) return tlsState_ == tlsBroken ? 0 : SocksSocket::rcvdCount();
  // Decrypted bytes never outnumber the encrypted ones: enough room for
  // what a Receive now can bring.
  return static_cast<int>(plain_.size()) + std::max(SocksSocket::rcvdCount(), 0);
}

int TlsSocket::receive(void* buffer, int bufferSize) {
  if (tlsState_ == tlsOff) return SocksSocket::receive(buffer, bufferSize);
  if (tlsState_ != tlsData) return -1;
  feedReceived();
  decrypt();
  if (plain_.isEmpty()) return -1;
  const int n = std::min<int>(bufferSize, static_cast<int>(plain_.size()));
  if (n <= 0) return 0;
  std::memcpy(buffer, plain_.constData(), static_cast<size_t>(n));
  plain_.remove(0, n);
  return n;
}
