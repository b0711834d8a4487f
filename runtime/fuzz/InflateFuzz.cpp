// Fuzz entry for the inflating stream buffer in its three formats: any input ends cleanly, and
// what a zlib-format stream yields before it ends is what zlib itself inflates from it.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/StringBuf.h"
#include "runtime/ZlibBuf.h"

namespace {

// zlib's own output for a zlib-format input, up to its end or first error.
std::string reference(uint8_t const* data, size_t size, bool& ended) {
  std::string out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    std::abort();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  unsigned char chunk[4096];
  int rc;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
  } while (rc == Z_OK && (z.avail_out == 0 || z.avail_in != 0) && out.size() < (1u << 22));
  ended = rc == Z_STREAM_END;
  inflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 0x10000)
    return 0;
  for (auto format : {inflatebuf::Format::zlib, inflatebuf::Format::raw, inflatebuf::Format::gzip}) {
    stringbuf source(string(reinterpret_cast<char const*>(data), unsigned(size)), ios::in);
    inflatebuf in(&source, format);
    std::string got;
    char block[1000];
    unsigned n;
    // Bounded: a small input can inflate to a great deal.
    while (got.size() < (1u << 22) && (n = in.sgetn(block, sizeof block)) > 0)
      got.append(block, n);
    if (format == inflatebuf::Format::zlib && in.finished()) {
      bool ended = false;
      std::string expected = reference(data, size, ended);
      if (!ended || got != expected)
        std::abort();
    }
  }
  return 0;
}
