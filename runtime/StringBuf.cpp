// stringbuf and the string streams.
#include "runtime/StringBuf.h"

stringbuf::stringbuf(string const& text, unsigned mode) : mode_(mode) {
  str(text);
}

stringbuf::~stringbuf() = default;

void stringbuf::str(string const& text) {
  text_ = text;
  // The stream areas are raw pointers into the block of text_, so they are set only after the
  // assignment, which may replace that block.
  char* begin = text_.data();
  char* end = begin + text_.size();
  if (mode_ & ios::out) {
    setp(begin, end);
    if (mode_ & ios::app)
      pptr_ = end;
  } else {
    setp(nullptr, nullptr);
  }
  if (mode_ & ios::in)
    setg(begin, begin, end);
  else
    setg(nullptr, nullptr, nullptr);
}

string stringbuf::str() const {
  // After overflow, text_ can end in zero padding, so the put pointer marks the end of the text,
  // not the string's size.
  if (mode_ & ios::out)
    return string(pbase_, pptr_);
  return text_;
}

int stringbuf::overflow(int c) {
  if (c == eof)
    return 0;
  if (!(mode_ & ios::out))
    return eof;
  // Kept as offsets, since resize may move the text: with 20 of 20 bytes written, the string grows
  // to 40 and writing resumes at offset 20.
  unsigned used = static_cast<unsigned>(pptr_ - pbase_);
  unsigned read = static_cast<unsigned>(gptr_ - eback_);
  unsigned length = text_.size();
  text_.resize(length + (length < 20 ? 20 : length), 0);
  char* begin = text_.data();
  setp(begin, begin + text_.size());
  pptr_ = begin + used;
  *pptr_++ = static_cast<char>(c);
  // The get area follows the written text, keeping the read position.
  unsigned written = used + 1;
  setg(begin, begin + (read < written ? read : written), pptr_);
  return static_cast<unsigned char>(c);
}

int stringbuf::underflow() {
  if (gptr_ < egptr_)
    return static_cast<unsigned char>(*gptr_);
  // Bytes written since the get area was last set lie past egptr_; extending it to pptr_ makes
  // them readable without copying.
  if ((mode_ & ios::out) && pptr_ > egptr_) {
    if (!eback_) {
      setg(pbase_, pbase_, pptr_);
    } else {
      egptr_ = pptr_;
    }
    if (gptr_ < egptr_)
      return static_cast<unsigned char>(*gptr_);
  }
  return eof;
}

ostringstream::~ostringstream() = default;

istringstream::~istringstream() = default;
