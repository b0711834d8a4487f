// ios: format and error state, buffer attachment and the per-stream user words.
#include "runtime/Ios.h"

#include "runtime/Alloc.h"
#include "runtime/Fatal.h"

#include <atomic>
#include <cstring>

namespace {
// Holds per-stream format flags, error state and user words. Attaching a buffer resets the state,
// and clear() keeps badbit set while no buffer is attached. User words are found through indices
// drawn from one process-wide counter.
std::atomic<int> nextWordIndex{0};
}

ios::~ios() {
  rt_free(words_);
}

void ios::init(streambuf* buffer) {
  buffer_ = buffer;
  state_ = buffer ? goodbit : badbit;
}

streambuf* ios::rdbuf(streambuf* buffer) {
  streambuf* old = buffer_;
  init(buffer);
  return old;
}

unsigned ios::flags(unsigned f) {
  unsigned old = flags_;
  flags_ = f;
  return old;
}

unsigned ios::setf(unsigned f) {
  unsigned old = flags_;
  flags_ |= f;
  return old;
}

unsigned ios::setf(unsigned f, unsigned mask) {
  unsigned old = flags_;
  // Only bits inside mask change: old 0x82 (dec, showbase) with f hex and mask basefield gives
  // 0x04 | 0x80 = 0x84.
  flags_ = (f & mask) | (old & ~mask);
  return old;
}

unsigned ios::unsetf(unsigned f) {
  unsigned old = flags_;
  flags_ &= ~f;
  return old;
}

int ios::precision(int p) {
  int old = precision_;
  precision_ = p;
  return old;
}

int ios::width(int w) {
  int old = width_;
  width_ = w;
  return old;
}

char ios::fill(char c) {
  char old = fill_;
  fill_ = c;
  return old;
}

void ios::clear(unsigned state) {
  state_ = buffer_ ? state : (state | badbit);
}

int ios::xalloc() {
  return nextWordIndex++;
}

long& ios::iword(int index) {
  if (index >= wordCount_) {
    long* grown = static_cast<long*>(rt_realloc(words_, sizeof(long) * (index + 1)));
    if (!grown)
      fatalStop(fatal_text::iosIword);
    // With 2 words and index 4, words 2 to 4 are zeroed. Growth may move the array, so references
    // from earlier calls must not be kept.
    std::memset(grown + wordCount_, 0, sizeof(long) * (index + 1 - wordCount_));
    words_ = grown;
    wordCount_ = index + 1;
  }
  return words_[index];
}
