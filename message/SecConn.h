// SecConn: the messenger's bytes inside TLS, the TLS records travelling as proto-3 frames. The
// engine never sees the socket: a memory BIO pair sits between it and the frame layer, and a pump
// moves bytes through it whenever plaintext or records arrive.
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
  // The engine takes the plaintext at once where it can; the rest is queued (copied) and leaves
  // once the handshake and the pair's room allow. Each send is written on its own, as its own
  // records.
  void send(unsigned char const* data, unsigned length) override;

 protected:
  ~SecConn() override;
  void frameInput(unsigned char const* data, unsigned length) override;

 private:
  void pump();
  // Follows the TLS record layout through the incoming bytes: true when a whole record was
  // completed, or a record header that the engine would refuse.
  bool recordStep(unsigned char const* data, unsigned length);
  [[nodiscard]] bool feed();
  [[nodiscard]] bool readPlain();
  [[nodiscard]] bool writePlain();
  [[nodiscard]] bool drain();
  // Gives the engine what it takes of one send's bytes (taken); false when the connection failed.
  [[nodiscard]] bool writePiece(unsigned char const* data, unsigned length, unsigned& taken);
  void queuePiece(unsigned char const* data, unsigned length);
  // Takes the pair's free room for incoming bytes (after counting what was written); false when
  // it has none.
  bool takeRoom();
  void commitRoom();
  // Queues what the engine has not taken of the send being written directly.
  void queueDirectRest();
  void fail(string const& reason);
  bool waiting(int result);
  string engineError(int result);

  SSL* ssl_ = nullptr;
  BIO* internal_ = nullptr;
  BIO* network_ = nullptr;
  bool pumping_ = false;
  bool again_ = false;
  bool moved_ = false;  // bytes went into or out of the engine during the current pass
  unsigned char header_[5];
  unsigned headerHave_ = 0;
  unsigned recordLeft_ = 0;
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
  // TLS bytes that arrived while the pair was full; new ones queue behind them.
  ByteQueue incoming_;
  // Room in the pair that incoming frames are copied into: roomFilled_ bytes written there and
  // not yet counted by the pair, roomLeft_ free behind them. Counted before the engine reads
  // (it moves its read position when it empties the buffer, which would move this room).
  unsigned char* room_ = nullptr;
  unsigned roomFilled_ = 0;
  unsigned roomLeft_ = 0;
};

}  // namespace ob
