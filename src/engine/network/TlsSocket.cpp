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
QString TlsLibraryReason(const char* fallback) {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return QString::fromLatin1(reason ? reason : fallback);
}

}  // namespace

struct TlsSocket::Session {
  SSL_CTX* Context = nullptr;
  SSL* Ssl = nullptr;
  BIO* Incoming = nullptr;  // owned by Ssl once attached
  BIO* Outgoing = nullptr;
  ~Session() {
    SSL_free(Ssl);
    SSL_CTX_free(Context);
  }
};

TlsSocket::TlsSocket(QObject* AOwner) : SocksSocket(AOwner) {}

TlsSocket::~TlsSocket() = default;

void TlsSocket::SetTls(bool Value) {
  if (Value == FTls) return;
  if (State() != wsClosed) return RaiseException("Can't change TLS if not closed");
  FTls = Value;
}

void TlsSocket::ResetDefaults() {
  SocksSocket::ResetDefaults();
  FTls = false;
}

bool TlsSocket::Negotiating() const {
  return SocksSocket::Negotiating() || FTlsState == tlsHandshake;
}

void TlsSocket::EndSession() {
  FSession.reset();
  FTlsState = tlsOff;
  FPlain.clear();
  FEarly.clear();
}

void TlsSocket::TargetConnected(quint16 Error) {
  if (Error != 0 || !FTls) return SocksSocket::TargetConnected(Error);
  StartHandshake();
}

void TlsSocket::StartHandshake() {
  EndSession();
  FTlsState = tlsHandshake;
  FSession = std::make_unique<Session>();
  Session& s = *FSession;
  ERR_clear_error();
  // A context per connection: the trusted certificates are read as they
  // are now, also when the environment naming them changed.
  s.Context = SSL_CTX_new(TLS_client_method());
  if (!s.Context || SSL_CTX_set_min_proto_version(s.Context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(s.Context) != 1)
    return HandshakeFailed(kTlsHandshakeFailed, TlsLibraryReason("no TLS context"));
  SSL_CTX_set_verify(s.Context, SSL_VERIFY_PEER, nullptr);
  s.Ssl = SSL_new(s.Context);
  s.Incoming = BIO_new(BIO_s_mem());
  s.Outgoing = BIO_new(BIO_s_mem());
  if (!s.Ssl || !s.Incoming || !s.Outgoing) {
    BIO_free(s.Incoming);
    BIO_free(s.Outgoing);
    return HandshakeFailed(kTlsHandshakeFailed, TlsLibraryReason("out of memory"));
  }
  SSL_set_bio(s.Ssl, s.Incoming, s.Outgoing);
  SSL_set_connect_state(s.Ssl);

  // The certificate must name the target: its address when one was given,
  // else its host name, which is also sent so that the server can choose
  // the certificate (SNI).
  X509_VERIFY_PARAM* check = SSL_get0_param(s.Ssl);
  const QByteArray target = FAddrStr;
  if (X509_VERIFY_PARAM_set1_ip_asc(check, target.constData()) != 1) {
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(check, target.constData(), 0) != 1 ||
        SSL_set_tlsext_host_name(s.Ssl, target.constData()) != 1)
      return HandshakeFailed(kTlsHandshakeFailed, TlsLibraryReason("invalid host name"));
  }
  ContinueHandshake();
}

void TlsSocket::ContinueHandshake() {
  ERR_clear_error();
  const int rc = SSL_do_handshake(FSession->Ssl);
  const bool waiting = rc != 1 && SSL_get_error(FSession->Ssl, rc) == SSL_ERROR_WANT_READ;
  FlushOutput();  // the next flight, or the alert that ends it
  if (waiting) return;
  if (rc != 1) {
    const long verdict = SSL_get_verify_result(FSession->Ssl);
    if (verdict != X509_V_OK)
      return HandshakeFailed(kTlsCertificateRejected, QString::fromLatin1(X509_verify_cert_error_string(verdict)));
    return HandshakeFailed(kTlsHandshakeFailed, TlsLibraryReason("handshake failed"));
  }
  FTlsState = tlsData;
  // Records that came behind the handshake's last message are in the
  // session already, where no count of the system's would show them.
  Decrypt();
  const unsigned gen = Generation();
  const QByteArray early = std::exchange(FEarly, {});
  if (!early.isEmpty()) Send(early.constData(), static_cast<int>(early.size()));
  SocksSocket::TargetConnected(0);
  if (gen == Generation()) DeliverPendingData();
}

void TlsSocket::HandshakeFailed(int Error, const QString& Msg) {
  EndSession();
  const unsigned gen = Generation();
  if (OnTlsError) OnTlsError(this, Error, Msg);
  if (gen != Generation()) return;
  SocksSocket::TargetConnected(static_cast<quint16>(Error));
  if (gen != Generation()) return;
  InternalClose(true, static_cast<quint16>(Error));
}

void TlsSocket::SessionBroken(const QString& Msg) {
  // Found while a layer above reads: the report and the close come from
  // the event loop, not from inside that read.
  FTlsState = tlsBroken;
  FPlain.clear();
  const unsigned gen = Generation();
  PostMessage([this, gen, Msg] {
    if (gen != Generation()) return;
    if (OnTlsError) OnTlsError(this, kTlsSessionBroken, Msg);
    if (gen == Generation()) InternalClose(false, kTlsSessionBroken);
  });
}

void TlsSocket::FeedReceived() {
  const int available = SocksSocket::RcvdCount();
  if (available <= 0) return;
  QByteArray encrypted(available, Qt::Uninitialized);
  const int n = SocksSocket::Receive(encrypted.data(), available);
  if (n > 0) BIO_write(FSession->Incoming, encrypted.constData(), n);
}

void TlsSocket::Decrypt() {
  char chunk[kTlsChunk];
  for (;;) {
    ERR_clear_error();
    const int n = SSL_read(FSession->Ssl, chunk, sizeof chunk);
    if (n > 0) {
      FPlain.append(chunk, n);
      continue;
    }
    const int error = SSL_get_error(FSession->Ssl, n);
    // WANT_READ: the rest of a record is still on its way; ZERO_RETURN: the
    // server ended the session, and the connection's close follows.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_ZERO_RETURN)
      SessionBroken(TlsLibraryReason("decryption failed"));
    break;
  }
  FlushOutput();  // answers the server's session messages (key updates)
}

void TlsSocket::FlushOutput() {
  if (!FSession || State() != wsConnected) return;
  char chunk[kTlsChunk];
  int n;
  while ((n = BIO_read(FSession->Outgoing, chunk, sizeof chunk)) > 0)
    SocksSocket::Send(chunk, n);
}

bool TlsSocket::TriggerDataAvailable(quint16 Error) {
  if (FTlsState != tlsHandshake) return SocksSocket::TriggerDataAvailable(Error);
  FeedReceived();
  ContinueHandshake();
  return true;
}

void TlsSocket::TriggerSessionClosed(quint16 Error) {
  const bool handshaking = FTlsState == tlsHandshake;
  EndSession();
  if (handshaking) {
    // The connect is answered before the close, as for every failed one.
    const unsigned gen = Generation();
    if (OnTlsError) OnTlsError(this, kTlsHandshakeFailed, QStringLiteral("connection closed during the handshake"));
    if (gen == Generation()) SocksSocket::TargetConnected(kTlsHandshakeFailed);
  }
  SocksSocket::TriggerSessionClosed(Error);
}

int TlsSocket::Send(const void* Data, int Len) {
  if (FTlsState == tlsOff || State() != wsConnected) return SocksSocket::Send(Data, Len);
  if (Len <= 0) return 0;
  if (FTlsState == tlsHandshake) {
    FEarly.append(static_cast<const char*>(Data), Len);
    return Len;
  }
  if (FTlsState == tlsBroken) return -1;
  ERR_clear_error();
  // Memory buffers take everything: the write is whole or fails.
  if (SSL_write(FSession->Ssl, Data, Len) <= 0) {
    SessionBroken(TlsLibraryReason("encryption failed"));
    return -1;
  }
  FlushOutput();
  return Len;
}

int TlsSocket::RcvdCount() {
  if (FTlsState != tlsData) return FTlsState == tlsBroken ? 0 : SocksSocket::RcvdCount();
  // Decrypted bytes never outnumber the encrypted ones: enough room for
  // what a Receive now can bring.
  return static_cast<int>(FPlain.size()) + std::max(SocksSocket::RcvdCount(), 0);
}

int TlsSocket::Receive(void* Buffer, int BufferSize) {
  if (FTlsState == tlsOff) return SocksSocket::Receive(Buffer, BufferSize);
  if (FTlsState != tlsData) return -1;
  FeedReceived();
  Decrypt();
  if (FPlain.isEmpty()) return -1;
  const int n = std::min<int>(BufferSize, static_cast<int>(FPlain.size()));
  if (n <= 0) return 0;
  std::memcpy(Buffer, FPlain.constData(), static_cast<size_t>(n));
  FPlain.remove(0, n);
  return n;
}
