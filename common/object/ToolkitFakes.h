// Stand-in for the window-toolkit service the object model needs before the toolkit has it: the
// shared one-letter row marks. Colours are the shared value of base/Color.h.
#pragma once

#include <cstdint>

#include "base/Color.h"
#include "base/RefCounted.h"
#include "runtime/String.h"

// A one-letter row mark drawn in table rows, with its text as explanation.
class FlagLetter : public RefCounted {
 public:
  FlagLetter(char letter, string text, uint32_t color) : letter_(letter), text_(text), color_(color) {}
  char letter() const { return letter_; }
  string const& text() const { return text_; }
  uint32_t color() const { return color_; }

 private:
  char letter_;
  string text_;
  uint32_t color_;
};

// A new mark, count 0.
FlagLetter* createFlagLetter(char letter, char const* text, uint32_t color);
