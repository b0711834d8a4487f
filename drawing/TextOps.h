// Text in a cairo context: UTF-8 cleaning before the font engine sees a text, measuring and
// centring "\r\n"-separated lines in the context's current font.
#pragma once

#include <cairo.h>

#include "base/Text.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Whether the bytes are well-formed UTF-8 (no NUL check: cairo stops at a NUL anyway).
bool isValidUtf8(char const* text, unsigned length);
// The text itself when it is well-formed UTF-8, else with each ill-formed part replaced by
// U+FFFD (through recodeText).
string cleanText(string const& text);

// The pieces of the text between "\r\n" separators (one piece for a text without one).
vector<string> splitLines(string const& text);
// Removes every trailing CR and LF.
string trimLineEnds(string const& text);

// With the context's current font: the widest line's ink width and the number of lines times
// the font height, truncated.
Point measureText(cairo_t* cr, string const& text);
// Shows the lines centred horizontally in the box at origin: the first baseline at origin y plus
// the font's ascent, each next one a font height lower.
void showTextCentered(cairo_t* cr, Point origin, Point box, string const& text);
