// SecConn: the messenger's bytes inside TLS, the TLS records travelling as proto-3 frames. The
// engine never sees the socket: its BIO writes records straight into frames in the medium's queue
// and reads them from the connection's incoming queue, and a pump runs the engine whenever
// plaintext or records arrive.
//
// The server speaks anonymous Diffie-Hellman TLS only (no certificate, nothing to verify), so
// this guards against eavesdropping, not against a man in the middle.
#pragma once

#include <cstdint>

#include "message/ByteQueue.h"
#include "message/PlainConn.h"
#include "runtime/Vector.h"

typedef struct ssl_st SSL;
typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;

namespace ob {

// The cipher list of both ends: anonymous DH with AES, which needs security level 0.
inline constexpr char const SEC_CIPHERS[] =
    "ADH-AES128-GCM-SHA256:ADH-AES256-GCM-SHA384:ADH-AES128-SHA:@SECLEVEL=0";

// The server's DH group: smaller ones are refused (such groups are broken in practice), and ones
// below DH_WARN_BITS are taken with a warning in the log.
inline constexpr int DH_MIN_BITS = 1024;
inline constexpr int DH_WARN_BITS = 2048;
enum class DhVerdict { Refuse, Warn, Accept };
DhVerdict dhGroupVerdict(int bits);

class SecConn final : public PlainConn {
 public:
  // server false: the TLS client (what a session uses); true: the TLS server (tests, echo ends).
  SecConn(ByteMedium* medium, bool server);

  string describe() const override;
  // The engine takes the plaintext at once where it can; the rest (before the handshake is done)
  // is queued (copied) and leaves once it is. Each send is written on its own, as its own records.
  void send(unsigned char const* data, unsigned length) override;

 protected:
  ~SecConn() override;
  void frameInput(unsigned char const* data, unsigned length) override;
  // Whole frames of the chunk being read: the engine reads straight from them (a part record
  // too), and what it leaves is kept in incoming_.
  void onFrameRun(FrameRun const& run, uint32_t proto);
  // Keeps the rest of the run the engine reads from (if any) in incoming_: when the pump that
  // reads it ends, and before bytes that come after it are taken in.
  void keepRunRest();

 private:
  // The engine's BIO: records out go as frames, records in come from incoming_. Its data is the
  // connection, null once the connection is going.
  static BIO_METHOD* bioMethod();
  static int bioWrite(BIO* bio, char const* data, int length);
  static int bioRead(BIO* bio, char* data, int length);
  static long bioCtrl(BIO* bio, int command, long number, void* pointer);
  void pump();
  [[nodiscard]] bool readPlain();
  [[nodiscard]] bool writePlain();
  // Gives the engine what it takes of one send's bytes (taken); false when the connection failed.
  [[nodiscard]] bool writePiece(unsigned char const* data, unsigned length, unsigned& taken);
  void queuePiece(unsigned char const* data, unsigned length);
  // Queues what the engine has not taken of the send being written directly.
  void queueDirectRest();
  void fail(string const& reason);
  bool waiting(int result);
  string engineError(int result);

  SSL* ssl_ = nullptr;
  // The engine's read and write BIO (the engine owns it); null when the connection was never
  // built.
  BIO* bio_ = nullptr;
  bool pumping_ = false;
  bool again_ = false;
  bool moved_ = false;  // bytes went into or out of the engine during the current pass
  // The engine's last read found no bytes left; cleared when more arrive.
  bool starved_ = false;
  // Plaintext of sends not yet taken by the engine, in order, and the length of each send in it
  // (from pieceHead_ on). offset_ bytes of the first one are taken.
  ByteQueue outgoing_;
  vector<unsigned> pieces_;
  unsigned pieceHead_ = 0;
  uint32_t offset_ = 0;
  // The send being written straight from the caller's bytes: only while that send runs the pump,
  // and only with nothing queued before it.
  unsigned char const* direct_ = nullptr;
  unsigned directLeft_ = 0;
  // A whole record's plaintext (16384 bytes at most) in one step: reading a record in smaller
  // steps costs an engine call each, and an echoing peer would answer in as many records.
  unsigned char readBuffer_[16384];
  // TLS bytes received and not yet read by the engine, in order: incoming_ first, then the rest
  // of pendingRun_ (frames in the medium's chunk, only while onFrameRun runs the pump).
  ByteQueue incoming_;
  FrameRun* pendingRun_ = nullptr;
};

}  // namespace ob
