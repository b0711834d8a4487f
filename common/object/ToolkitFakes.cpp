// The stand-in row marks of ToolkitFakes.h.
#include "common/object/ToolkitFakes.h"

FlagLetter* createFlagLetter(char letter, char const* text, uint32_t color) {
  return new FlagLetter(letter, string(text), color);
}
