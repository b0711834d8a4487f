// PackageWriter: placeholders first, headers patched in when their lengths are known.
#include "installer/package/PackageWriter.h"

#include "installer/package/PackageFormat.h"

PackageWriter::PackageWriter(ostream& target, bool newForm) : newForm_(newForm) {
  init(target.rdbuf());
  // The package may begin anywhere in the target, so header positions are kept relative to this
  // one. A target that cannot report its position fails here, as patching needs seeking.
  start_ = tellp();
  if (start_ < 0) {
    setstate(failbit);
    return;
  }
  static const char zeros[kFileHeaderSize] = {};
  write(zeros, kFileHeaderSize);
}

// Completes the headers if the caller did not, so the target's buffer must still exist at this
// point.
PackageWriter::~PackageWriter() {
  finish();
}

void PackageWriter::patch(long long at, const uint8_t* bytes, unsigned n) {
  if (fail())
    return;
  const long long end = tellp();
  if (end < 0) {
    setstate(failbit);
    return;
  }
  seekp(at);
  write(reinterpret_cast<const char*>(bytes), n);
  // Goes back to the end so that the next part follows the data instead of overwriting it.
  seekp(end);
}

// Only one part start is remembered, so an open part must be ended before the next begins.
void PackageWriter::beginPart(uint16_t type) {
  if (fail())
    return;
  partType_ = type;
  partStart_ = tellp();
  inPart_ = true;
  static const char zeros[kPartHeaderSize] = {};
  write(zeros, kPartHeaderSize);
}

void PackageWriter::endPart() {
  if (fail() || !inPart_)
    return;
  inPart_ = false;
  const long long end = tellp();
  uint8_t h[kPartHeaderSize];
  storeLe16(h, partType_);
  // The length leaves out the part header: a part starting at 8 with a 6-byte header and ending at
  // 114 holds 100 bytes.
  storeLe32(h + 2, uint32_t(end - partStart_ - kPartHeaderSize));
  patch(partStart_, h, kPartHeaderSize);
}

void PackageWriter::writePart(uint16_t type, const void* data, unsigned length) {
  beginPart(type);
  write(static_cast<const char*>(data), length);
  endPart();
}

void PackageWriter::finish() {
  if (finished_)
    return;
  // Set before any work, so the destructor's call does nothing after an explicit finish, even a
  // failed one.
  finished_ = true;
  if (inPart_)
    endPart();
  if (fail())
    return;
  const long long end = tellp();
  uint8_t h[kFileHeaderSize];
  storeLe32(h, newForm_ ? kPackageMagicNewForm : kPackageMagic);
  storeLe32(h + 4, uint32_t(end - start_ - kFileHeaderSize));
  patch(start_, h, kFileHeaderSize);
  flush();
}
