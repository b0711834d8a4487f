// SecConn: the messenger's bytes inside TLS, the TLS records travelling as proto-3 frames. The
// engine never sees the socket: a memory BIO pair sits between it and the frame layer, and a pump
// moves bytes through it whenever plaintext or records arrive.
//
// The server speaks anonymous Diffie-Hellman TLS only (no certificate, nothing to verify), so
// this guards against eavesdropping, not against a man in the middle.
#pragma once

#include <cstdint>

#include "message/PlainConn.h"
#include "runtime/List.h"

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
  // Queues a copy of the plaintext; it leaves once the handshake allows.
  void send(unsigned char const* data, unsigned length) override;

 protected:
  ~SecConn() override;
  void frameInput(unsigned char const* data, unsigned length) override;

 private:
  void pump();
  // Follows the TLS record layout through the incoming bytes: true when a record header or a
  // whole record was completed.
  bool recordStep(unsigned char const* data, unsigned length);
  [[nodiscard]] bool feed();
  [[nodiscard]] bool readPlain();
  [[nodiscard]] bool writePlain();
  [[nodiscard]] bool drain();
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
  list<vector<unsigned char>> outgoing_;
  uint32_t offset_ = 0;
  unsigned char readBuffer_[4096];
  vector<unsigned char> incoming_;
};

}  // namespace ob
