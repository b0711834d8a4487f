// Conversions between the program's UTF-8 text and UTF-16 text (char16_t). Ill-formed input
// never stops a conversion: each maximal ill-formed piece becomes U+FFFD, and nothing past the
// given length is read.
#pragma once

#include <cstdint>

#include "runtime/String.h"

// UTF-16 to UTF-8; length -1 reads up to the terminating 0. Null or empty text gives "".
string utf16ToUtf8(char16_t const* text, int length);

// The UTF-16 form of s with its terminator: the count of characters including the terminator,
// written into buffer unless it is null (then the count alone is answered, to size the buffer).
// An empty s gives -1.
int utf8ToUtf16(string const& s, char16_t* buffer);

// An owned, 0-terminated UTF-16 copy of a UTF-8 text.
class WString {
 public:
  explicit WString(string const& s);
  ~WString();
  WString(WString const&) = delete;
  WString& operator=(WString const&) = delete;

  char16_t const* c_str() const { return buffer_; }
  // In UTF-16 units, without the terminator.
  unsigned length() const { return length_; }

 private:
  static constexpr unsigned inlineUnits = 64;
  char16_t* buffer_;
  unsigned length_;
  char16_t inline_[inlineUnits];
};

// Counts of UTF-16 units in a UTF-16 text up to its terminating 0.
unsigned utf16Length(char16_t const* text);
