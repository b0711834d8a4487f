// TLS through a memory BIO pair, pumped by the frame layer.
#include "message/SecConn.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cstdio>

#include "message/ByteAppend.h"
#include "runtime/ByteOrder.h"
#include "runtime/Ostream.h"

namespace ob {

namespace {

// One context for the process. OpenSSL 3 has neither of the old anonymous RC4/3DES suites; the
// anonymous AES suites need security level 0, and TLS 1.3 has no anonymous suites at all, hence
// TLS 1.2 at most. A server end uses the library's built-in 2048-bit (RFC 7919) DH groups.
SSL_CTX* sharedContext() {
  static SSL_CTX* context = [] {
    OPENSSL_init_ssl(0, nullptr);
    SSL_CTX* ctx = SSL_CTX_new(TLS_method());
    if (ctx) {
      SSL_CTX_set_security_level(ctx, 0);
      SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
      SSL_CTX_set_dh_auto(ctx, 1);
      SSL_CTX_set_options(ctx, SSL_OP_SINGLE_DH_USE);
    }
    return ctx;
  }();
  return context;
}

// Security level 0 allows everything the anonymous suites need; this callback, which replaces the
// level's own, allows the same except a DH group that is too small.
int checkSecurity(SSL const* ssl, SSL_CTX const*, int op, int, int, void* other, void*) {
  if (op != SSL_SECOP_TMP_DH || !ssl || !other)
    return 1;
  int bits = EVP_PKEY_get_bits(static_cast<EVP_PKEY*>(other));
  auto* conn = static_cast<SecConn const*>(SSL_get_app_data(ssl));
  DhVerdict verdict = dhGroupVerdict(bits);
  if (verdict == DhVerdict::Refuse && conn)
    cout << conn->describe() << "DH group of " << bits << " bits refused" << '\n';
  if (verdict == DhVerdict::Warn && conn)
    cout << conn->describe() << "WARNING: weak DH group of " << bits << " bits" << '\n';
  return verdict != DhVerdict::Refuse;
}

}  // namespace

DhVerdict dhGroupVerdict(int bits) {
  return bits < DH_MIN_BITS ? DhVerdict::Refuse : bits < DH_WARN_BITS ? DhVerdict::Warn : DhVerdict::Accept;
}

SecConn::SecConn(ByteMedium* medium, bool server) : PlainConn(medium, FRAME_PROTO_TLS) {
  incoming_.reserve(16384);
  SSL_CTX* ctx = sharedContext();
  ssl_ = ctx ? SSL_new(ctx) : nullptr;
  if (!ssl_ || SSL_set_cipher_list(ssl_, SEC_CIPHERS) != 1) {
    ERR_clear_error();
    reportClosedLater("SSL: set cipher list failed");
    return;
  }
  if (BIO_new_bio_pair(&internal_, 0, &network_, 0) != 1) {
    ERR_clear_error();
    internal_ = network_ = nullptr;
    reportClosedLater("SSL: failed to create BIO pair");
    return;
  }
  SSL_set_bio(ssl_, internal_, internal_);
  SSL_set_app_data(ssl_, this);
  SSL_set_security_callback(ssl_, checkSecurity);
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE);
  // Anonymous suites carry no certificate; there is nothing to verify.
  SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
  if (server) {
    SSL_set_accept_state(ssl_);
    SSL_accept(ssl_);
  } else {
    SSL_set_connect_state(ssl_);
    SSL_connect(ssl_);
  }
  ERR_clear_error();
}

SecConn::~SecConn() {
  if (ssl_) {
    if (network_)
      SSL_shutdown(ssl_);
    SSL_free(ssl_);  // frees the internal BIO with it
    ERR_clear_error();
  }
  if (network_)
    BIO_free(network_);
}

string SecConn::describe() const {
  char head[64];
  std::snprintf(head, sizeof head, "SecConn(%p): ", static_cast<void const*>(this));
  string text(head);
  text += mediumPrefix();
  return text;
}

void SecConn::send(unsigned char const* data, unsigned length) {
  if (!length)
    return;
  outgoing_.push_back(vector<unsigned char>(data, data + length));
  pump();
}

void SecConn::frameInput(unsigned char const* data, unsigned length) {
  appendBytes(incoming_, data, length);
  // The engine acts on a record once its header is in (to check it) and once it is whole;
  // pumping for every frame in between only fails to read.
  if (recordStep(data, length))
    pump();
}

bool SecConn::recordStep(unsigned char const* data, unsigned length) {
  bool due = false;
  for (unsigned i = 0; i < length;) {
    if (headerHave_ < sizeof header_) {
      header_[headerHave_++] = data[i++];
      if (headerHave_ == sizeof header_) {
        recordLeft_ = loadBe16(header_ + 3);
        due = true;
        if (!recordLeft_)
          headerHave_ = 0;
      }
      continue;
    }
    unsigned take = recordLeft_ < length - i ? recordLeft_ : length - i;
    i += take;
    recordLeft_ -= take;
    if (!recordLeft_) {
      headerHave_ = 0;
      due = true;
    }
  }
  return due;
}

void SecConn::pump() {
  if (!network_ || !reader_)
    return;  // never built, or failed: carries nothing more
  if (pumping_) {
    again_ = true;
    return;
  }
  pumping_ = true;
  ref_ptr<SecConn> hold(this);
  for (;;) {
    bool usable = true;
    // Two passes settle the engine. Further passes run while bytes still move through the
    // buffers: a send or a burst bigger than the engine's buffers goes through in buffer-sized
    // steps and must not wait for the peer to say something before the next step. (A write
    // that is blocked halfway still moves bytes, though SSL_write reports no progress.)
    for (int pass = 0; usable; ++pass) {
      moved_ = false;
      usable = feed() && readPlain() && writePlain() && drain();
      if (pass >= 1 && !moved_)
        break;
    }
    if (!again_)
      break;
    again_ = false;
  }
  pumping_ = false;
}

bool SecConn::feed() {
  while (!incoming_.empty()) {
    int taken = BIO_write(network_, incoming_.data(), int(incoming_.size()));
    if (taken > 0) {
      moved_ = true;
      incoming_.erase(incoming_.begin(), incoming_.begin() + taken);
      continue;
    }
    if (BIO_should_retry(network_))
      break;
    fail("reading failed");
    return false;
  }
  return true;
}

bool SecConn::readPlain() {
  for (;;) {
    int got = SSL_read(ssl_, readBuffer_, sizeof readBuffer_);
    if (got > 0) {
      if (receive_)
        receive_(readBuffer_, unsigned(got));
      if (refCount() == 1) {
        again_ = false;  // our owner let go inside the callback
        return false;
      }
      continue;
    }
    if (waiting(got))
      return true;
    fail("SSL_read: " + engineError(got));
    return false;
  }
}

bool SecConn::writePlain() {
  while (!outgoing_.empty()) {
    vector<unsigned char>& first = outgoing_.front();
    int taken = SSL_write(ssl_, first.data() + offset_, int(first.size() - offset_));
    if (taken > 0) {
      moved_ = true;
      offset_ += unsigned(taken);
      if (offset_ == first.size()) {
        outgoing_.pop_front();
        offset_ = 0;
      }
      continue;
    }
    if (waiting(taken))
      return true;
    fail("SSL_write: " + engineError(taken));
    return false;
  }
  return true;
}

bool SecConn::drain() {
  // One TLS record and more at once, so that a record leaves in one write.
  unsigned char block[17 * 1024];
  for (;;) {
    int got = BIO_read(network_, block, sizeof block);
    if (got > 0) {
      moved_ = true;
      sendFrames(reader_, block, unsigned(got), proto_);
      if (refCount() == 1) {
        again_ = false;
        return false;
      }
      continue;
    }
    if (BIO_should_retry(network_))
      return true;
    fail("writing failed");
    return false;
  }
}

bool SecConn::waiting(int result) {
  // The engine only waits (for records, for room, for a lookup); anything else is the end. The
  // error code is asked rather than SSL_want alone, which keeps its last wait after a failure.
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
    case SSL_ERROR_WANT_X509_LOOKUP:
    case SSL_ERROR_WANT_CLIENT_HELLO_CB:
    case SSL_ERROR_WANT_ASYNC:
    case SSL_ERROR_WANT_ASYNC_JOB:
      return true;
    default:
      return false;
  }
}

string SecConn::engineError(int result) {
  // The queued library error says what went wrong; the SSL_get_error code alone says little.
  unsigned long code = ERR_peek_last_error();
  if (!code)
    code = static_cast<unsigned long>(SSL_get_error(ssl_, result));
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return string(text);
}

void SecConn::fail(string const& reason) {
  again_ = false;
  dropReader();
  cout << describe() << reason << '\n';
  reportClosed(reason);
}

}  // namespace ob
