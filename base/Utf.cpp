// UTF-8 and UTF-16 conversions of runtime strings, over the one codec in runtime/UtfCodec.h.
#include "base/Utf.h"

#include <cstdlib>

#include "runtime/UtfCodec.h"

namespace {

// The text of a WString whose buffer could not be allocated; never written, never freed.
char16_t emptyWide[1] = {0};

}  // namespace

unsigned utf16Length(char16_t const* text) {
  unsigned n = 0;
  while (text[n])
    ++n;
  return n;
}

string utf16ToUtf8(char16_t const* text, int length) {
  if (!text)
    return string();
  unsigned n = length < 0 ? utf16Length(text) : unsigned(length);
  string out;
  if (n == 0)
    return out;
  out.reserve(n * 3);
  utf::utf16ToUtf8Bytes(text, n, [&out](char const* bytes, unsigned count) { out.append(bytes, count); });
  return out;
}

int utf8ToUtf16(string const& s, char16_t* buffer) {
  if (s.empty())
    return -1;
  // The terminator is converted with the text, as the count includes it.
  return int(utf::utf8ToUtf16Units(s.c_str(), size_t(s.size()) + 1, buffer));
}

WString::WString(string const& s) {
  // A text never has more UTF-16 units than UTF-8 bytes: short ones fit the inline buffer, which
  // spares the labels and cells drawn by the thousand an allocation each.
  std::size_t bytes = std::size_t(s.size());
  buffer_ =
      bytes < inlineUnits ? inline_ : static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (bytes + 1)));
  if (!buffer_) {
    buffer_ = emptyWide;
    length_ = 0;
    return;
  }
  length_ = utf::utf8ToUtf16Units(s.c_str(), bytes, buffer_);
  buffer_[length_] = 0;
}

WString::~WString() {
  if (buffer_ != emptyWide && buffer_ != inline_)
    std::free(buffer_);
}
