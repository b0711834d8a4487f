// Fuzz entry for number extraction from input streams: every kind of number, read in turn from
// any bytes, must end in a value or a failed stream, never outside the input; after a failure
// the stream reads on once cleared.
#include <cstdint>
#include <cstdlib>

#include "runtime/StringBuf.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > 4096)
    return 0;
  istringstream in(string(reinterpret_cast<char const*>(data), unsigned(size)));
  for (unsigned round = 0; round < 64 && in.rdbuf()->in_avail() > 0; ++round) {
    switch (round % 8) {
      case 0: {
        int v;
        in >> v;
        break;
      }
      case 1: {
        unsigned v;
        in >> v;
        break;
      }
      case 2: {
        long long v;
        in >> v;
        break;
      }
      case 3: {
        unsigned long v;
        in >> v;
        break;
      }
      case 4: {
        double v;
        in >> v;
        break;
      }
      case 5: {
        short v;
        in >> v;
        break;
      }
      case 6: {
        string word;
        in >> word;
        break;
      }
      default: {
        char c;
        in >> c;
        break;
      }
    }
    if (!in) {
      in.clear();
      (void)in.get();
    }
  }
  return 0;
}
