// PackagePartReader: a read-only stream buffer that walks a package file part by part. Every byte
// it takes from the file reaches the optional copy target, and every part header and data byte
// (never the 8-byte file header, never the signature trailer) reaches the SHA-1 digest, which
// restarts at each type 1 part. Reads stop at the current part's end.
//
// The underlying buffer and the copy target are borrowed. Positions of the underlying buffer are
// file offsets: it must stand at the start of the package file when the reader is made.
#pragma once

#include "installer/crypto/Sha1.h"
#include "runtime/Streambuf.h"

#include <cstdint>

class PackagePartReader : public streambuf {
 public:
  PackagePartReader(streambuf* source, bool digestOn, streambuf* copy);

  // Reads the 8-byte file header into out (to the copy target, not the digest); false when
  // fewer come.
  [[nodiscard]] bool readFileHeader(uint8_t out[8]);
  // Skips what is left of the current part and reads the next part header; answers its type,
  // or -1 at the end of the file, on a short header, or when the rest of a part is missing.
  int readPartHeader();
  // Reads n bytes of the current part that go to the copy target but not into the digest (the
  // signature trailer); false when fewer come.
  [[nodiscard]] bool readUndigested(uint8_t* out, unsigned n);

  // Finishes the digest into the result and sets the ready flag (the digest restarts empty).
  void finishDigest();
  // Whether a finished digest waits; if so, copies it and clears the flag.
  [[nodiscard]] bool takeDigest(uint8_t out[20]);
  const uint8_t* digestResult() const { return result_; }

  bool digestOn() const { return digestOn_; }
  uint32_t partLength() const { return length_; }
  uint32_t bytesLeft() const { return left_; }
  uint64_t dataOffset() const { return dataOffset_; }

  // streambuf: reading within the current part.
  unsigned xsgetn(char* buffer, unsigned n) override;
  int underflow() override;
  int uflow() override;
  int pbackfail(int c) override;
  int showmanyc() override;
  long long seekoff(long long offset, int origin, unsigned mode) override;
  long long seekpos(long long position, unsigned mode) override;

 private:
  // Passes bytes just taken from the file to the digest and the copy target; bytes that were
  // put back and read again were counted the first time.
  void account(const uint8_t* bytes, unsigned n, bool digest);
  // Reads and discards n bytes of the current part through account(); false on a short read.
  bool discard(uint64_t n);

  streambuf* source_;
  streambuf* copy_;
  Sha1 digest_;
  bool digestOn_;
  bool digestReady_ = false;
  uint64_t dataOffset_ = 8;
  uint32_t length_ = 0;
  uint32_t left_ = 0;
  unsigned putBack_ = 0;
  uint8_t result_[20] = {};
};
