// TLS through a BIO on the frame layer, pumped as records and plaintext arrive.
#include "message/SecConn.h"

#include <openssl/bio.h>
#include <openssl/dh.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <cstring>

#include "runtime/Ostream.h"

namespace ob {

namespace {

// The most one engine or BIO call is asked to take (their lengths are ints).
constexpr unsigned CALL_MAX = 1u << 30;

// The DH parameters of the ffdhe2048 group (RFC 7919), or null if the library cannot make them.
EVP_PKEY* serverDhGroup() {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  EVP_PKEY* group = nullptr;
  if (pctx && EVP_PKEY_paramgen_init(pctx) == 1 && EVP_PKEY_CTX_set_dh_nid(pctx, NID_ffdhe2048) == 1 &&
      EVP_PKEY_paramgen(pctx, &group) != 1)
    group = nullptr;
  EVP_PKEY_CTX_free(pctx);
  return group;
}

// One context for the process. OpenSSL 3 has neither of the old anonymous RC4/3DES suites; the
// anonymous AES suites need security level 0, and TLS 1.3 has no anonymous suites at all, hence
// TLS 1.2 at most. A server end uses the 2048-bit RFC 7919 group: the library's automatic choice
// would give the anonymous AES-128 suites a 1024-bit group.
SSL_CTX* sharedContext() {
  static SSL_CTX* context = [] {
    OPENSSL_init_ssl(0, nullptr);
    SSL_CTX* ctx = SSL_CTX_new(TLS_method());
    if (ctx) {
      SSL_CTX_set_security_level(ctx, 0);
      SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
      EVP_PKEY* group = serverDhGroup();
      if (!group || SSL_CTX_set0_tmp_dh_pkey(ctx, group) != 1) {
        EVP_PKEY_free(group);
        SSL_CTX_set_dh_auto(ctx, 1);
      }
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

BIO_METHOD* SecConn::bioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "TLS frames");
    if (m && (BIO_meth_set_write(m, bioWrite) != 1 || BIO_meth_set_read(m, bioRead) != 1 ||
              BIO_meth_set_ctrl(m, bioCtrl) != 1)) {
      BIO_meth_free(m);
      m = nullptr;
    }
    return m;
  }();
  return method;
}

int SecConn::bioWrite(BIO* bio, char const* data, int length) {
  BIO_clear_retry_flags(bio);
  auto* conn = static_cast<SecConn*>(BIO_get_data(bio));
  if (!conn || !conn->reader_ || length < 0)
    return -1;  // going or failed: nothing more leaves
  // Each record goes straight from the engine's buffer into frames in the medium's queue. Nothing
  // here calls back into the connection: the medium reports its failures from the loop.
  sendFrames(conn->reader_, reinterpret_cast<unsigned char const*>(data), unsigned(length), conn->proto_);
  conn->moved_ = true;
  return length;
}

int SecConn::bioRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  auto* conn = static_cast<SecConn*>(BIO_get_data(bio));
  if (!conn || length < 0)
    return -1;
  ByteQueue& in = conn->incoming_;
  unsigned want = unsigned(length), take = want < in.size() ? want : in.size();
  if (take) {
    std::memcpy(data, in.data(), take);
    in.consume(take);
  }
  if (take < want && conn->pendingRun_)
    take += conn->pendingRun_->take(reinterpret_cast<unsigned char*>(data) + take, want - take);
  if (!take) {
    BIO_set_retry_read(bio);  // the engine waits for more records
    conn->starved_ = true;
    return -1;
  }
  conn->moved_ = true;
  return int(take);
}

long SecConn::bioCtrl(BIO* bio, int command, long, void*) {
  auto* conn = static_cast<SecConn*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;  // every write is queued on the medium as it comes
    case BIO_CTRL_PENDING:
      return conn ? long(conn->incoming_.size() + (conn->pendingRun_ ? conn->pendingRun_->left() : 0)) : 0;
    default:
      return 0;
  }
}

SecConn::SecConn(ByteMedium* medium, bool server) : PlainConn(medium, FRAME_PROTO_TLS) {
  SSL_CTX* ctx = sharedContext();
  ssl_ = ctx ? SSL_new(ctx) : nullptr;
  if (!ssl_ || SSL_set_cipher_list(ssl_, SEC_CIPHERS) != 1) {
    ERR_clear_error();
    reportClosedLater("SSL: set cipher list failed");
    return;
  }
  if (reader_)
    reader_->setRunCallback(FrameReader::RunCallback(this, &SecConn::onFrameRun));
  BIO_METHOD* method = bioMethod();
  bio_ = method ? BIO_new(method) : nullptr;
  if (!bio_) {
    ERR_clear_error();
    reportClosedLater("SSL: failed to create BIO pair");
    return;
  }
  BIO_set_data(bio_, this);
  BIO_set_init(bio_, 1);
  SSL_set_bio(ssl_, bio_, bio_);  // one reference, taken by the engine
  SSL_set_app_data(ssl_, this);
  SSL_set_security_callback(ssl_, checkSecurity);
  // A send that the engine cannot take at once is retried from the queue, where its bytes may
  // have moved (the queue grows and compacts): the same bytes, at another address.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Anonymous suites carry no certificate; there is nothing to verify.
  SSL_set_verify(ssl_, SSL_VERIFY_NONE, nullptr);
  // The first handshake record goes into the medium's queue at once; it leaves when the medium
  // is connected.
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
    if (bio_) {
      // Closing alert and all: nothing more is written for a connection that is going.
      BIO_set_data(bio_, nullptr);
      SSL_shutdown(ssl_);
    }
    SSL_free(ssl_);  // frees the BIO with it
    ERR_clear_error();
  }
}

string SecConn::describe() const {
  char head[64];
  std::snprintf(head, sizeof head, "SecConn(%p): ", static_cast<void const*>(this));
  string text(head);
  text += mediumPrefix();
  return text;
}

void SecConn::send(unsigned char const* data, unsigned length) {
  if (!length || !bio_ || !reader_)
    return;  // never built, or failed: carries nothing more
  if (directLeft_ || !outgoing_.empty()) {
    // Behind what waits: a send from inside the pump's callbacks comes after the direct one
    // whose pump runs them, so that one's rest is queued first.
    queueDirectRest();
    queuePiece(data, length);
    pump();  // only marks it to run again when it runs already
    return;
  }
  // Nothing waits: the engine takes what it can straight from the caller's bytes (all of it once
  // the handshake is done: its records go straight to the medium).
  ref_ptr<SecConn> hold(this);
  direct_ = data;
  directLeft_ = length;
  if (pumping_)
    (void)writePlain();  // from a callback inside the pump, between engine calls
  else
    pump();
  queueDirectRest();
}

void SecConn::queuePiece(unsigned char const* data, unsigned length) {
  outgoing_.append(data, length);
  pieces_.push_back(length);
}

void SecConn::queueDirectRest() {
  if (directLeft_ && reader_)
    queuePiece(direct_, directLeft_);
  direct_ = nullptr;
  directLeft_ = 0;
}

void SecConn::frameInput(unsigned char const* data, unsigned length) {
  if (!bio_)
    return;
  keepRunRest();
  incoming_.append(data, length);
  starved_ = false;
  pump();
}

void SecConn::onFrameRun(FrameRun const& run, uint32_t proto) {
  if (proto != proto_ || !bio_) {
    run.forEach([&](unsigned char const* data, unsigned length) { onFrame(data, length, proto); });
    return;
  }
  if (!reader_)
    return;       // failed: nothing more is read
  keepRunRest();  // read inside the pump of an outer run: its rest comes first
  starved_ = false;
  if (pumping_) {
    // A nested loop inside the pump: the engine reads later, so the bytes are kept now, while
    // they lie in the chunk.
    if (unsigned length = run.payload()) {
      run.copyPayload(incoming_.room(length));
      incoming_.commit(length);
    }
    pump();  // only marks it to run again
    return;
  }
  // The engine copies the records from the frames into its own buffer (a part record too: it
  // keeps what it has of one): one copy fewer than keeping them first.
  FrameRun pending = run;
  pendingRun_ = &pending;
  pump();  // keeps what the engine left of the run; the connection may be gone after it
}

void SecConn::keepRunRest() {
  if (!pendingRun_)
    return;
  FrameRun* run = pendingRun_;
  pendingRun_ = nullptr;
  if (unsigned length = run->left()) {
    run->take(incoming_.room(length), length);
    incoming_.commit(length);
  }
}

void SecConn::pump() {
  if (!bio_ || !reader_)
    return;  // never built, or failed: carries nothing more
  if (pumping_) {
    again_ = true;
    return;
  }
  pumping_ = true;
  ref_ptr<SecConn> hold(this);
  for (;;) {
    bool usable = true;
    // Two passes settle the engine (a record read may let a waiting write go, and the other way
    // round). Further passes run while bytes still move.
    for (int pass = 0; usable; ++pass) {
      moved_ = false;
      // A callback inside a step may have failed the connection (reader gone).
      usable = reader_.get() && readPlain() && writePlain();
      if (pass >= 1 && !moved_)
        break;
    }
    if (!again_)
      break;
    again_ = false;
  }
  keepRunRest();
  pumping_ = false;
}

bool SecConn::readPlain() {
  // Once the engine found no bytes to read, another read can only fail until more arrive (it
  // reads exactly the records it needs, and a record's plaintext fits the buffer whole).
  while (!starved_ || SSL_pending(ssl_) > 0) {
    int got = SSL_read(ssl_, readBuffer_, sizeof readBuffer_);
    if (got > 0) {
      if (receive_)
        receive_(readBuffer_, unsigned(got));
      if (refCount() == 1) {
        again_ = false;  // our owner let go inside the callback
        return false;
      }
      if (!reader_)
        return false;  // a send inside the callback failed the connection
      continue;
    }
    if (waiting(got))
      return true;
    fail("SSL_read: " + engineError(got));
    return false;
  }
  return true;
}

bool SecConn::writePiece(unsigned char const* data, unsigned length, unsigned& taken) {
  taken = 0;
  while (taken < length) {
    unsigned left = length - taken;
    int n = SSL_write(ssl_, data + taken, int(left < CALL_MAX ? left : CALL_MAX));
    if (n > 0) {
      moved_ = true;
      taken += unsigned(n);
      continue;
    }
    if (waiting(n))
      return true;
    fail("SSL_write: " + engineError(n));
    return false;
  }
  return true;
}

bool SecConn::writePlain() {
  unsigned taken;
  if (directLeft_) {
    // Nothing is queued while a direct send is written: it comes first.
    if (!writePiece(direct_, directLeft_, taken))
      return false;
    direct_ += taken;
    directLeft_ -= taken;
    if (directLeft_)
      return true;  // the engine waits
  }
  bool usable = true;
  while (pieceHead_ < pieces_.size()) {
    unsigned length = pieces_[pieceHead_];
    usable = writePiece(outgoing_.data(), length - offset_, taken);
    if (!usable)
      break;
    outgoing_.consume(taken);
    offset_ += taken;
    if (offset_ < length)
      break;  // the engine waits
    offset_ = 0;
    ++pieceHead_;
  }
  // The lengths of written sends go once they are the bigger part (a queue that never empties).
  if (pieceHead_ == pieces_.size()) {
    pieces_.clear();
    pieceHead_ = 0;
  } else if (pieceHead_ >= 64 && 2 * pieceHead_ >= pieces_.size()) {
    pieces_.erase(pieces_.begin(), pieces_.begin() + pieceHead_);
    pieceHead_ = 0;
  }
  return usable;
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
