// Stand-ins for the two window-toolkit services the object model needs before the toolkit
// exists: a colour named by its system colour index, and the shared one-letter row marks.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "runtime/String.h"

// A colour given by the system colour index it stands for (8 window text, 17 grey text).
struct Color {
  int sysIndex = 0;
  bool operator==(Color const&) const = default;
};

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
