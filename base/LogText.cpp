// Escaping of outside text for log lines (LogText.h).
#include "base/LogText.h"

#include "runtime/LogOutput.h"

string logSafe(string const& text) {
  string out;
  // Short texts escape on the stack; a long one gets room for its worst case.
  char small[1024];
  unsigned n = text.size();
  if (4 * n <= sizeof small) {
    out.assign(small, escapeLogBytes(text.c_str(), n, small));
    return out;
  }
  out.resize(4 * n);
  out.resize(escapeLogBytes(text.c_str(), n, out.data()));
  return out;
}
