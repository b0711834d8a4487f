// digestToString: the raw digest bytes in a runtime string.
#include "installer/crypto/DigestText.h"

string digestToString(ByteSink& digest) {
  string s(digest.digestSize(), '\0');
  digest.finish(reinterpret_cast<uint8_t*>(s.data()));
  return s;
}
