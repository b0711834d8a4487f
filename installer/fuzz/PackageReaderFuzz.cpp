// Fuzz entry for the package reading paths: walk every part, parse headers and entry lists, seek,
// and check signatures; any input must fail cleanly, within bounds.
#include <cstdint>
#include <cstdlib>

#include "installer/package/PackageHeader.h"
#include "runtime/StringBuf.h"

namespace {

// The test signer's key, so that the seeds' signatures get all the way through the check.
const uint8_t kKey[32] = {0xa7, 0x2c, 0x63, 0x0c, 0x3c, 0x1f, 0x16, 0x44, 0xa3, 0xf0, 0x87,
                          0xb7, 0xe8, 0x1f, 0x07, 0xd8, 0x37, 0x81, 0xf9, 0xf4, 0xbb, 0xca,
                          0x42, 0x6a, 0xbf, 0x7b, 0xda, 0x8f, 0xa7, 0x35, 0xcf, 0x2f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x40000)
    return 0;
  istringstream source(string(reinterpret_cast<const char*>(data), unsigned(size)));
  // Every byte the reader takes is also copied out, as the installer copies a package to disk.
  ostringstream copy;
  PackageReader r(source, true, copy.rdbuf());
  r.setVerificationKey(kKey);
  r.setWantedTypes({18, 1, 24, 16, 2, 23, 3, 19, 17, 21, 20, 4, 9});
  int type = r.nextPart();
  while (type >= 0) {
    if (type == 1 || type == 18) {
      Package p;
      if (!readPackageHeader(p, r))
        break;
      type = r.currentType();
      continue;
    }
    if (type == 9) {
      (void)r.verifyTrailer();
    } else if (type == 2 || type == 23) {
      // Byte-wise reads with put-back, as the text parts are read.
      for (int i = 0; i < 8; ++i) {
        int c = r.get();
        if (c < 0)
          break;
        if (i % 3 == 0)
          r.unget();
        else if (i % 3 == 1)
          r.putback(char(c));
        (void)r.peek();
        (void)r.get();
      }
      r.clear();
    } else if (type == 4) {
      char block[64];
      r.read(block, r.bytesLeft() < 64 ? r.bytesLeft() : 64);
      r.seekg(1, ios::cur);
      r.seekg(0, ios::end);
    }
    type = r.nextPart();
  }
  uint8_t digest[20];
  (void)r.takeDigest(digest);
  return 0;
}
