// PackageReader: file header, wanted parts, and the signature trailer check.
#include "installer/package/PackageReader.h"

#include "installer/crypto/Curve25519Verify.h"
#include "installer/package/PackageFormat.h"
#include "installer/package/VerificationKey.h"

#include <cstring>

// The istream base is built before parts_, so the buffer can only be attached in the body, through
// init.
PackageReader::PackageReader(istream& source, bool digestOn, streambuf* copy)
    : parts_(source.rdbuf(), digestOn, copy) {
  init(&parts_);
  uint8_t header[kFileHeaderSize];
  if (!source.rdbuf() || !parts_.readFileHeader(header)) {
    setFailure("truncated file header", badbit);
    return;
  }
  magic_ = loadLe32(header);
  if (magic_ != kPackageMagic && magic_ != kPackageMagicNewForm) {
    setFailure("bad magic", badbit);
    return;
  }
  // The length field does not count the file header. Widening before the addition keeps a field
  // near the 32-bit limit from wrapping: 0xFFFFFFFF gives 0x100000007, not 7.
  totalSize_ = uint64_t(loadLe32(header + 4)) + kFileHeaderSize;
  haveKey_ = buildVerificationKey(key_);
}

PackageReader::~PackageReader() = default;

// Only the pointer is kept, so the text must outlive the reader; the callers pass string literals.
void PackageReader::setFailure(const char* why, unsigned bits) {
  error_ = why;
  setstate(bits);
}

void PackageReader::setWantedTypes(std::initializer_list<int> types) {
  wanted_.clear();
  for (int t : types)
    wanted_.push_back(t);
}

void PackageReader::setVerificationKey(const uint8_t key[32]) {
  memcpy(key_, key, 32);
  haveKey_ = true;
}

int PackageReader::nextPart() {
  if (rdstate() & (badbit | failbit)) {
    currentType_ = -1;
    return -1;
  }
  // Reading a part to its end can set eofbit, which here means the end of the part and not of the
  // file, so it must not block the next part.
  clear(rdstate() & ~eofbit);
  for (;;) {
    int type = parts_.readPartHeader();
    if (type < 0) {
      // A clean end leaves nothing of the file unread; anything else is a truncation.
      const uint64_t end = parts_.dataOffset();
      error_ = end == totalSize_ ? "" : "truncated part";
      currentType_ = -1;
      setstate(eofbit | failbit);
      return -1;
    }
    if (parts_.dataOffset() + parts_.partLength() > totalSize_) {
      setFailure("part runs past the end of the file", eofbit | failbit);
      currentType_ = -1;
      return -1;
    }
    for (int w : wanted_) {
      if (w == type) {
        currentType_ = type;
        return type;
      }
    }
  }
}

// The digest is finished before the trailer is read, so it covers the trailer part's header but
// not the trailer. It becomes ready for takeDigest even when a later check answers false.
bool PackageReader::verifyTrailer() {
  if (!parts_.digestOn())
    return false;
  parts_.finishDigest();
  uint8_t trailer[kTrailerSize];
  if (parts_.bytesLeft() < kTrailerSize || !parts_.readUndigested(trailer, kTrailerSize))
    return false;
  if (memcmp(trailer, parts_.digestResult(), 20) != 0)
    return false;
  if (!haveKey_)
    return false;
  // The trailer holds the digest in bytes 0 to 19, then 16 bytes, then the scalar from byte 36.
  return verifyDigestSignature(trailer, trailer + 20, trailer + 36, key_);
}
