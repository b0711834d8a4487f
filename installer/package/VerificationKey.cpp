// The build setting behind the verification key.
#include "installer/package/VerificationKey.h"

#include <cstring>

#include "runtime/String.h"

#ifndef ZORV_PACKAGE_KEY
#define ZORV_PACKAGE_KEY ""
#endif

namespace {

// The u-coordinate of the test signer's key (tools/pkgtool); here only to recognise it.
const char kTestKeyHex[] = "a72c630c3c1f1644a3f087b7e81f07d83781f9f4bbca426abf7bda8fa735cf2f";

bool parseKey(const char* text, uint8_t out[32]) {
  if (strlen(text) != 64)
    return false;
  for (int i = 0; i < 32; ++i) {
    int hi = hexDigitValue(text[2 * i]), lo = hexDigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    out[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

}  // namespace

bool buildVerificationKey(uint8_t out[32]) {
  return parseKey(ZORV_PACKAGE_KEY, out);
}

bool buildKeyIsTestKey() {
  uint8_t a[32], b[32];
  return parseKey(ZORV_PACKAGE_KEY, a) && parseKey(kTestKeyHex, b) && memcmp(a, b, 32) == 0;
}
