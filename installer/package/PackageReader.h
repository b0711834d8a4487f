// PackageReader: an input stream over a package file that checks the file header, stops at the
// part types its caller wants, and verifies the signature trailer.
//
// Limits: a part whose data would run past the length the file header gives is treated like a
// truncated file (nextPart answers -1), so no caller ever sizes a buffer from a length the file
// cannot back. After any failure the stream is failed or bad and every later nextPart answers
// -1; errorText() says why.
#pragma once

#include "installer/package/PackageFormat.h"
#include "installer/package/PackagePartReader.h"
#include "runtime/Istream.h"
#include "runtime/Vector.h"

#include <cstdint>
#include <initializer_list>

class PackageReader : public istream {
 public:
  // Reads the 8-byte file header from the source's current position (the start of the file).
  // A short header or a magic other than the two known ones leaves the stream bad.
  PackageReader(istream& source, bool digestOn, streambuf* copy = nullptr);
  ~PackageReader() override;

  // The part types nextPart stops at; their order does not matter.
  void setWantedTypes(std::initializer_list<int> types);

  // The next wanted part's type, or -1 (end of file, truncation, or an earlier failure). After
  // a successful call the stream reads that part's data only.
  int nextPart();
  // Checks the signature trailer at the start of the current (type 9) part against the
  // verification key (the build's key unless setVerificationKey gave another).
  [[nodiscard]] bool verifyTrailer();
  [[nodiscard]] bool takeDigest(uint8_t out[20]) { return parts_.takeDigest(out); }

  // Replaces the build's verification key for this reader (tests, tools); 32 bytes, copied.
  void setVerificationKey(const uint8_t key[32]);

  int currentType() const { return currentType_; }
  uint32_t currentLength() const { return parts_.partLength(); }
  uint64_t currentOffset() const { return parts_.dataOffset(); }
  uint32_t bytesLeft() const { return parts_.bytesLeft(); }
  bool isNewForm() const { return magic_ == kPackageMagicNewForm; }
  uint32_t magic() const { return magic_; }
  uint64_t totalSize() const { return totalSize_; }
  // Why the last operation failed; empty when nothing failed.
  const char* errorText() const { return error_; }

 private:
  void setFailure(const char* why, unsigned bits);

  PackagePartReader parts_;
  vector<int> wanted_;
  uint32_t magic_ = 0;
  uint64_t totalSize_ = 0;
  int currentType_ = -1;
  bool haveKey_ = false;
  uint8_t key_[32] = {};
  const char* error_ = "";
};
