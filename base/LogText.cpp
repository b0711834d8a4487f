// Escaping of outside text for log lines (LogText.h).
#include "base/LogText.h"

string logSafe(string const& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(c);
      continue;
    }
    out.push_back('\\');
    out.push_back('x');
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 0xF]);
  }
  return out;
}
