// Cleaning, splitting, measuring and centring text (TextOps.h).
#include "drawing/TextOps.h"

#include "common/convert/RecodeText.h"
#include "platform/WinBase.h"
#include "runtime/UtfCodec.h"

bool isValidUtf8(char const* text, unsigned length) {
  auto p = reinterpret_cast<unsigned char const*>(text);
  auto end = p + length;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // decodeUtf8 advances p, so start keeps the first byte of the sequence. Its three bytes are
    // compared only when exactly three were consumed, which also keeps the reads in range.
    unsigned char const* start = p;
    // U+FFFD spelt out in the text is fine; one made up for a broken sequence is not.
    if (utf::decodeUtf8(p, end) == utf::REPLACEMENT_CHARACTER &&
        !(p - start == 3 && start[0] == 0xEF && start[1] == 0xBF && start[2] == 0xBD))
      return false;
  }
  return true;
}

string cleanText(string const& text) {
  if (isValidUtf8(text.data(), text.size()))
    return text;
  return recodeText(text, CP_UTF8, CP_UTF8);
}

vector<string> splitLines(string const& text) {
  vector<string> lines;
  unsigned start = 0;
  // Written as i + 1 so that an empty text does not wrap the unsigned size. In "a\r\nb" the match
  // at 1 stores "a" and moves start to 3; a lone CR or LF does not split.
  for (unsigned i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  // Added even when empty, so a text ending in "\r\n" yields a last empty line.
  lines.push_back(text.substr(start));
  return lines;
}

string trimLineEnds(string const& text) {
  unsigned n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
    --n;
  return text.substr(0, n);
}

Point measureText(cairo_t* cr, string const& text) {
  vector<string> lines = splitLines(text);
  double width = 0;
  for (string const& line : lines) {
    string clean = cleanText(line);
    cairo_text_extents_t extents;
    // The ink width leaves out trailing blanks.
    cairo_text_extents(cr, clean.c_str(), &extents);
    if (extents.width > width)
      width = extents.width;
  }
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // Three lines of height 14.5 give 43.
  return Point{int(width), int(lines.size() * font.height)};
}

void showTextCentered(cairo_t* cr, Point origin, Point box, string const& text) {
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  double baseline = origin.y + font.ascent;
  for (string const& line : splitLines(text)) {
    int width = measureText(cr, line).x;
    cairo_move_to(cr, origin.x + (box.x - width) / 2, baseline);
    string clean = cleanText(line);
    cairo_show_text(cr, clean.c_str());
    baseline += font.height;
  }
}
