// The terminal's parser and screen operations. Control bytes act at once in every state; printable
// bytes go to the ground, escape or control-sequence handler. Positions are cut into the screen at
// every step, so no byte stream can move the cursor off it or grow the screen past its rows.
#include "gui/terminal/TerminalScreen.h"

#include "base/Text.h"
#include "base/ValueEvent.h"
#include "runtime/Ostream.h"

namespace {

// What bytes 0x60 to 0x7F show while the line-drawing set is active.
constexpr char16_t lineDrawing[32] = {
    u'\u2666', u'\u2592', u'H',      u'F',      u'C',      u'L',      u'\u00B0', u'\u00B1',
    u'N',      u'V',      u'\u2518', u'\u2510', u'\u250C', u'\u2514', u'\u253C', u'\u00AF',
    u'\u00AF', u'\u2500', u'_',      u'_',      u'\u251C', u'\u2524', u'\u2534', u'\u252C',
    u'\u2502', u'\u2264', u'\u2265', u'\u00B6', u'\u2260', u'\u00A3', u'\u2219', u' ',
};

// The wide argument lets callers add a parameter to a position before the cut. Parameters stop at
// 0x7FFFFFF, so such a sum fits even where long has 32 bits.
int clampInt(long v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : int(v);
}

// Parameter i, or d when it is missing or empty (-1); 0 is a value.
int param(vector<int> const& p, unsigned i, int d) {
  // The -1 stands for an empty field: ESC [ ; 5 H parses to {-1, 5}, so the row takes its default
  // of 1 and the column is 5.
  return i < p.size() && p[i] != -1 ? p[i] : d;
}

// Numbers and empty fields of a control sequence; other characters ('?', '>') are skipped.
// A number too long for an int saturates: every use of it is cut into the screen anyway.
vector<int> parseParameters(string const& s) {
  vector<int> out;
  unsigned i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    bool digit = c >= '0' && c <= '9';
    // A skipped character still ends a number: "?25" gives {25}, while "1?2" gives {1, 2}.
    if (!digit && c != ';') {
      ++i;
      continue;
    }
    long value = -1;
    if (digit) {
      value = 0;
      while (i < n && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        // The cap is applied after every digit, not once at the end. The largest step is then
        // 0x7FFFFFF * 10 + 9, which stays below the 32-bit limit.
        if (value > 0x7FFFFFF)
          value = 0x7FFFFFF;
        ++i;
      }
    }
    // The separator belongs to the field before it. "1;;2" gives {1, -1, 2}, and a trailing
    // separator as in "5;" adds no empty field, so the result is {5}.
    if (i < n && s[i] == ';')
      ++i;
    out.push_back(int(value));
  }
  return out;
}

}  // namespace

TerminalScreen::TerminalScreen() = default;

// The dirty rectangle starts empty here and grows by union as the handlers run, so the answer is
// one rectangle around all changes. Cursor moves inside the run are not marked by their handlers;
// comparing the position before and after covers them.
Rect TerminalScreen::feed(char const* bytes, unsigned length) {
  int oldColumn = cursor_.column, oldRow = cursor_.row;
  dirty_ = Rect();
  run(bytes, length);
  if (cursor_.column != oldColumn || cursor_.row != oldRow) {
    addDirty(Rect(oldColumn, oldRow, oldColumn + 1, oldRow + 1));
    addDirty(Rect(cursor_.column, cursor_.row, cursor_.column + 1, cursor_.row + 1));
  }
  return dirty_;
}

// The parser state and the collected characters are members, so a sequence cut in two by the end
// of one feed goes on with the next. The state is read anew for each byte because the handler of
// the previous one may have changed it.
void TerminalScreen::run(char const* bytes, unsigned length) {
  for (unsigned i = 0; i < length; ++i) {
    auto b = uint8_t(bytes[i]);
    if (b < 0x20) {
      control(b);
      continue;
    }
    switch (state_) {
      case State::ground:
        putChar(b);
        break;
      case State::escape:
        escapeChar(b);
        break;
      case State::sequence:
        sequenceChar(b);
        break;
    }
  }
}

void TerminalScreen::control(uint8_t b) {
  switch (b) {
    case 0x00:
      break;
    case 0x07:
      if (bell_)
        bell_();
      break;
    case 0x08:
      if (cursor_.column > 0)
        --cursor_.column;
      wrapPending_ = false;
      break;
    case 0x09: {
      // Tab stops lie at every eighth column: column 0 and column 7 both go to 8, column 8 goes to
      // 16. On 80 columns, column 78 would give 80 and is held at 79.
      int next = (cursor_.column + 8) / 8 * 8;
      cursor_.column = next < columns_ - 1 ? next : columns_ - 1;
      wrapPending_ = false;
      break;
    }
    case 0x0A:
    case 0x0B:
      index();
      break;
    case 0x0C:
      cursor_.column = 0;
      index();
      wrapPending_ = false;
      break;
    case 0x0D:
      cursor_.column = 0;
      wrapPending_ = false;
      break;
    // The two shift bytes only choose which of the cursor's two character sets putChar consults.
    // What those sets hold is decided by ESC ( and ESC ).
    case 0x0E:
      shift_ = 1;
      break;
    case 0x0F:
      shift_ = 0;
      break;
    case 0x1B:
      state_ = State::escape;
      break;
    default:
      cout << "unknown ctrl " << unsigned(b) << '\n';
      break;
  }
}

// Writes one character at the cursor. The steps depend on their order: a pending wrap moves the
// cursor first, then ensureCell makes the target cell exist, and only then is a reference to the
// line taken, because index can add and remove rows.
void TerminalScreen::putChar(uint8_t b) {
  char16_t c = b >= 0x80 ? u' ' : char16_t(b);
  bool graphics = shift_ == 0 ? cursor_.g0Graphics : cursor_.g1Graphics;
  if (graphics && b >= 0x60 && b <= 0x7F)
    c = lineDrawing[b - 0x60];
  // The wrap is put off until another character arrives. After the 80th character of an 80-column
  // line the cursor rests in column 79, so filling the bottom right cell does not scroll the
  // screen by itself.
  if (wrapPending_) {
    cursor_.column = 0;
    index();
    wrapPending_ = false;
  }
  ensureCell();
  TerminalLine& line = current_->row(unsigned(cursor_.row));
  TerminalCell cell = TerminalCell::of(c, cursor_.attributes);
  if (insertMode_) {
    // Inserting shifts the cells to the right of the cursor, so the mark runs to one past the old
    // line length. It is taken before the insert, while size() still tells that length.
    addDirty(Rect(cursor_.column, cursor_.row, int(line.size()) + 1, cursor_.row + 1));
    line.insert(line.begin() + cursor_.column, cell);
    // The cell pushed over the right edge is dropped; a line never grows wider than the screen by
    // insertion.
    if (line.size() > unsigned(columns_))
      line.resize(unsigned(columns_));
  } else {
    addDirty(Rect(cursor_.column, cursor_.row, cursor_.column + 1, cursor_.row + 1));
    line[unsigned(cursor_.column)] = cell;
  }
  if (++cursor_.column >= columns_) {
    cursor_.column = columns_ - 1;
    wrapPending_ = true;
  }
}

// Bytes below 0x30 are collected and a byte from 0x30 to 0x7E ends the sequence. In ESC ( 0 the
// parenthesis is 0x28 and is stored, then '0' is dispatched with "(" collected. A bracket opens a
// control sequence only when nothing was collected before it.
void TerminalScreen::escapeChar(uint8_t c) {
  if (c == '[' && sequence_.empty()) {
    state_ = State::sequence;
  } else if (c >= 0x30 && c <= 0x7E) {
    escapeDispatch(c);
    sequence_.clear();
    state_ = State::ground;
  } else {
    sequence_.push_back(char(c));
    checkSequenceLength();
  }
}

// Everything outside 0x40 to 0x7E is collected. ESC [ 12;40H stores "12;40" and dispatches 'H'.
// The collected text is cleared after the dispatch because the dispatch parses it.
void TerminalScreen::sequenceChar(uint8_t c) {
  if (c >= 0x40 && c <= 0x7E) {
    sequenceDispatch(c);
    sequence_.clear();
    state_ = State::ground;
  } else {
    sequence_.push_back(char(c));
    checkSequenceLength();
  }
}

// The 129th collected character abandons the sequence. The state returns to ground and the text is
// moved out before run is entered again; otherwise the same characters would be collected once
// more instead of shown.
void TerminalScreen::checkSequenceLength() {
  if (sequence_.size() <= maxSequence)
    return;
  cout << "ERROR: too big ESC sequence\n";
  state_ = State::ground;
  string text = std::move(sequence_);
  sequence_.clear();
  // The collected characters are all printable (controls are never collected), so this only
  // prints; it keeps what this feed has marked so far.
  Rect before = dirty_;
  run(text.data(), text.size());
  dirty_ = Rect::unionOf(before, dirty_);
}

// A collected '(' or ')' names the character set to change, and the final byte '0' turns line
// drawing on, any other final turns it off. A different first character falls through to the plain
// escapes, which look at the final byte alone.
void TerminalScreen::escapeDispatch(uint8_t c) {
  if (!sequence_.empty()) {
    switch (sequence_[0]) {
      case '(':
        cursor_.g0Graphics = c == '0';
        return;
      case ')':
        cursor_.g1Graphics = c == '0';
        return;
      case '#':
        if (c == '8')
          alignmentTest();
        return;
      default:
        break;
    }
  }
  switch (c) {
    // The whole cursor structure is saved: position, attributes and both character set choices.
    // The shift state and the pending wrap are not part of it.
    case '7':
      savedCursor_ = cursor_;
      break;
    case '8':
      cursor_ = savedCursor_;
      // The screen may have shrunk since the cursor was saved, and setRows and setColumns adjust
      // only the live cursor, so the restored position must be cut again.
      clampCursor();
      wrapPending_ = false;
      break;
    case 'D':
      index();
      break;
    case 'E':
      index();
      cursor_.column = 0;
      wrapPending_ = false;
      break;
    case 'M':
      reverseIndex();
      break;
    case 'Z':
      send("\033[?1;2c");
      break;
    case 'c':
      reset();
      break;
    // Single shifts are accepted without effect; the next byte prints from the set already in use.
    case 'N':
    case 'O':
      break;
    default:
      cout << "unknown ESC " << sequence_ << char(c) << '\n';
      break;
  }
}

// Interprets one complete control sequence, with the collected text parsed into numbers and the
// final byte choosing the operation. The parser drops the '?', so the private form has to be
// recognised from the text itself.
void TerminalScreen::sequenceDispatch(uint8_t c) {
  vector<int> p = parseParameters(sequence_);
  bool privateForm = !sequence_.empty() && sequence_[0] == '?';
  switch (c) {
    case 'A':
      cursor_.row = clampInt(long(cursor_.row) - param(p, 0, 1), 0, rows_ - 1);
      break;
    case 'B':
      cursor_.row = clampInt(long(cursor_.row) + param(p, 0, 1), 0, rows_ - 1);
      break;
    case 'C':
      cursor_.column = clampInt(long(cursor_.column) + param(p, 0, 1), 0, columns_ - 1);
      wrapPending_ = false;
      break;
    case 'D':
      cursor_.column = clampInt(long(cursor_.column) - param(p, 0, 1), 0, columns_ - 1);
      wrapPending_ = false;
      break;
    // The stream counts from 1 and the cursor from 0. ESC [ 5;10H puts the cursor at row 4, column
    // 9; without parameters it goes to 0, 0, and a parameter of 0 gives -1, which is cut to 0.
    case 'H':
    case 'f':
      cursor_.row = clampInt(long(param(p, 0, 1)) - 1, 0, rows_ - 1);
      cursor_.column = clampInt(long(param(p, 1, 1)) - 1, 0, columns_ - 1);
      wrapPending_ = false;
      break;
    case 'J':
      eraseInScreen(param(p, 0, 0));
      wrapPending_ = false;
      break;
    case 'K':
      eraseInLine(param(p, 0, 0));
      wrapPending_ = false;
      break;
    case 'L':
      insertLines(param(p, 0, 1));
      break;
    case 'M':
      deleteLines(param(p, 0, 1));
      break;
    case 'P':
      deleteCharacters(param(p, 0, 1));
      wrapPending_ = false;
      break;
    case 'c':
      if (p.size() <= 1 && param(p, 0, 0) == 0)
        send("\033[?1;2c");
      break;
    // Tab stops are fixed at every eighth column, so a request to clear them is taken silently.
    case 'g':
      break;
    case 'h':
    case 'l':
      if (privateForm)
        setPrivateMode(param(p, 0, 0), c == 'h');
      else
        setMode(param(p, 0, 0), c == 'h');
      break;
    case 'm':
      setAttributes(p);
      break;
    case 'n':
      if (!privateForm && param(p, 0, 0) == 5)
        send("\033[0n");
      else if (param(p, 0, 0) == 6)
        sendCursorReport(privateForm);
      break;
    case 'r':
      setRegion(param(p, 0, 0), param(p, 1, 0));
      break;
    default:
      cout << "unknown ESC[ " << sequence_ << char(c) << '\n';
      break;
  }
}

// The report counts from 1, so the top left cell answers 1;1, and it repeats the '?' when the
// request carried one.
void TerminalScreen::sendCursorReport(bool privateForm) {
  send(formatString(privateForm ? "\033[?%d;%dR" : "\033[%d;%dR", cursor_.row + 1, cursor_.column + 1));
}

// Turns the 1-based bounds into 0-based inclusive rows, with 0 meaning the screen's edge. On 24
// rows 5;20 gives rows 4 to 19, and 0;0 gives 0 to 23.
void TerminalScreen::setRegion(int top, int bottom) {
  int t = (top == 0 ? 1 : top) - 1;
  int b = bottom == 0 ? rows_ - 1 : bottom - 1;
  if (b > rows_ - 1)
    b = rows_ - 1;
  // A region whose top is not above its bottom, or lies below the screen, is ignored: index and
  // reverse index would otherwise add a line on every step and the screen would outgrow its rows.
  if (t >= b || t > rows_ - 1)
    return;
  regionTop_ = t;
  regionBottom_ = b;
}

// Applies the parameters from left to right on the cursor's attributes, which putChar copies into
// later cells. Starting from the defaults, 0;1;31 takes the style byte through 0x00 and 0x01 to
// 0x11: bold with foreground 1. Plain, bold and underline share two bits, so setting one replaces
// the others.
void TerminalScreen::setAttributes(vector<int> const& params) {
  using namespace termstyle;
  TerminalAttributes& a = cursor_.attributes;
  // A sequence without parameters still runs the loop once; param then supplies 0, which resets
  // the attributes.
  unsigned count = params.empty() ? 1 : params.size();
  for (unsigned i = 0; i < count; ++i) {
    int v = param(params, i, 0);
    auto setRendition = [&](uint8_t r) { a.style = uint8_t((a.style & ~renditionMask) | r); };
    auto setForeground = [&](int colour) {
      a.style = uint8_t((a.style & 0x0F) | (colour << foregroundShift));
    };
    if (v == 0) {
      a = TerminalAttributes();
    } else if (v == 1 || v == 22) {
      setRendition(bold);
    } else if (v == 2) {
      setRendition(plain);
      a.style &= uint8_t(~termstyle::bright);
    } else if (v == 4) {
      setRendition(underline);
    } else if (v == 5 || v == 7) {
      a.style |= termstyle::reverse;
    } else if (v == 21) {
      a.style |= termstyle::bright;
    } else if (v == 24) {
      setRendition(plain);
    } else if (v == 25 || v == 27) {
      a.style &= uint8_t(~termstyle::reverse);
    } else if (v >= 30 && v <= 37) {
      setForeground(v - 30);
    } else if (v == 38) {
      setForeground(0);
      setRendition(underline);
    } else if (v == 39) {
      setForeground(0);
      setRendition(plain);
    } else if (v >= 40 && v <= 47) {
      a.colours = uint8_t((a.colours & 0xF0) | (v - 40));
    } else if (v == 49) {
      a.colours = uint8_t((a.colours & 0xF0) | terminalDefaultBackground);
    }
  }
}

void TerminalScreen::setPrivateMode(int n, bool on) {
  switch (n) {
    case 1:
      cursorKeysApplication_ = on;
      break;
    case 3:
      if (on)
        cout << "WARNING: 132 mode is not implemented\n";
      break;
    case 47:
    case 1047:
      // Only the active buffer changes; cursor, region and modes are shared by both. The history
      // size now comes from the other buffer, which is why the change listener is told as well.
      current_ = on ? &alternate_ : &main_;
      addDirty(wholeScreen());
      notifyChanged();
      break;
    default:
      cout << (on ? "don't know how to enable private mode " : "don't know how to disable private mode ") << n
           << '\n';
      break;
  }
}

void TerminalScreen::setMode(int n, bool on) {
  if (n == 4)
    insertMode_ = on;
  else
    cout << (on ? "don't know how to enable mode " : "don't know how to disable mode ") << n << '\n';
}

// Makes the cell under the cursor addressable by adding rows and padding the line with blanks.
// Callers rely on the line being longer than the cursor column afterwards.
void TerminalScreen::ensureCell() {
  current_->ensureRow(unsigned(cursor_.row));
  TerminalLine& line = current_->row(unsigned(cursor_.row));
  if (line.size() <= unsigned(cursor_.column))
    line.resize(unsigned(cursor_.column) + 1);
}

void TerminalScreen::eraseInScreen(int mode) {
  if (mode < 0 || mode > 2)
    return;
  ensureCell();
  auto row = unsigned(cursor_.row);
  auto column = unsigned(cursor_.column);
  if (mode == 0) {
    addDirtyRows(cursor_.row, rows_);
    // Cells that a line does not hold read as blanks, so shortening the line erases from the
    // cursor on. ensureCell made it at least one cell longer than column, so this never lengthens
    // it.
    current_->row(row).resize(column);
    current_->truncateRows(row + 1);
  } else if (mode == 1) {
    addDirtyRows(0, cursor_.row + 1);
    for (unsigned r = 0; r < row; ++r)
      current_->row(r).clear();
    TerminalLine& line = current_->row(row);
    // The cells up to and including the cursor are overwritten rather than removed, because
    // removal would shift the rest of the line to the left.
    for (unsigned i = 0; i <= column; ++i)
      line[i] = TerminalCell::blank();
  } else {
    addDirty(wholeScreen());
    current_->clearScreen();
  }
}

void TerminalScreen::eraseInLine(int mode) {
  if (mode < 0 || mode > 2)
    return;
  ensureCell();
  TerminalLine& line = current_->row(unsigned(cursor_.row));
  if (mode == 0) {
    addDirty(Rect(cursor_.column, cursor_.row, columns_, cursor_.row + 1));
    // With the cursor in column 10 the line keeps its cells 0 to 9 and the rest reads as blank.
    line.resize(unsigned(cursor_.column));
  } else if (mode == 1) {
    addDirty(Rect(0, cursor_.row, cursor_.column + 1, cursor_.row + 1));
    for (unsigned i = 0; i <= unsigned(cursor_.column); ++i)
      line[i] = TerminalCell::blank();
  } else {
    addDirtyRows(cursor_.row, cursor_.row + 1);
    line.clear();
  }
}

void TerminalScreen::deleteCharacters(int count) {
  addDirty(Rect(cursor_.column, cursor_.row, columns_, cursor_.row + 1));
  ensureCell();
  TerminalLine& line = current_->row(unsigned(cursor_.row));
  auto at = unsigned(cursor_.column);
  unsigned available = line.size() - at;
  // ensureCell guarantees at least one cell from the cursor on, so available is 1 or more. A line
  // of 20 cells with the cursor in column 15 has 5 available, and a count of 9 is cut to 5.
  unsigned n = count < 0 ? 0 : unsigned(count) < available ? unsigned(count) : available;
  if (n == 0)
    return;
  // Deleting up to the end keeps the line's length, padded in the last cell's colours.
  if (at + n == line.size()) {
    // The pad is a copy, since the insert may move the line's storage. With 20 cells and 5 deleted
    // from column 15, the line grows to 25 and the erase brings it back to 20.
    TerminalCell pad = TerminalCell::of(u' ', line[line.size() - 1].attributes());
    line.insert(line.end(), n, pad);
  }
  line.erase(line.begin() + at, line.begin() + at + n);
}

int TerminalScreen::lineCount(int count) const {
  // A count of 0 means 1, as for the VT102's other counts; no more lines move than the region
  // holds from the cursor down.
  int most = regionBottom_ - cursor_.row + 1;
  // With a region down to row 23 and the cursor in row 20, at most 4 lines move: 10 becomes 4 and
  // 0 becomes 1. Callers first check that the cursor is inside the region, which keeps the maximum
  // at 1 or more.
  return count < 1 ? 1 : count < most ? count : most;
}

void TerminalScreen::insertLines(int count) {
  if (cursor_.row < regionTop_ || cursor_.row > regionBottom_)
    return;
  int n = lineCount(count);
  addDirtyRows(cursor_.row, regionBottom_ + 1);
  auto row = unsigned(cursor_.row);
  // Lines the buffer does not hold yet read as blank: with none held from the cursor row down
  // there is nothing to move, and inserting would only make lines.
  for (int i = 0; i < n && row < current_->screenLines(); ++i) {
    // The region's last line goes before the blank one enters at the cursor, so lines below the
    // region keep their rows and the screen does not outgrow its rows.
    current_->removeRow(unsigned(regionBottom_));
    current_->insertRow(row);
  }
  cursor_.column = 0;
  wrapPending_ = false;
}

void TerminalScreen::deleteLines(int count) {
  if (cursor_.row < regionTop_ || cursor_.row > regionBottom_)
    return;
  int n = lineCount(count);
  addDirtyRows(cursor_.row, regionBottom_ + 1);
  auto row = unsigned(cursor_.row);
  for (int i = 0; i < n && row < current_->screenLines(); ++i) {
    current_->removeRow(row);
    // A blank line enters at the region's bottom only when lines below the region are held,
    // which it keeps in their rows.
    if (current_->screenLines() > unsigned(regionBottom_))
      current_->insertRow(unsigned(regionBottom_));
  }
  cursor_.column = 0;
  wrapPending_ = false;
}

// Moves down one row, or scrolls when the cursor stands on the region's bottom row. Below the
// region the cursor stops at the last screen row without scrolling anything.
void TerminalScreen::index() {
  if (cursor_.row != regionBottom_) {
    if (cursor_.row < rows_ - 1)
      ++cursor_.row;
    return;
  }
  if (regionTop_ == 0) {
    addDirty(wholeScreen());
    current_->scroll(1, unsigned(rows_));
  } else {
    addDirtyRows(regionTop_, cursor_.row + 1);
    // Removing the top line of a region in rows 5 to 9 draws row 10 and those after it up by one;
    // the insert at row 9 below puts them back and leaves a blank line there.
    current_->removeRow(unsigned(regionTop_));
  }
  if (current_->screenLines() >= unsigned(regionBottom_))
    current_->insertRow(unsigned(regionBottom_));
  notifyChanged();
}

// The mirror of index: the cursor moves up, or at the region's top row the contents move down. The
// bottom line is removed before the blank one is inserted, which keeps the lines below the region
// in place.
void TerminalScreen::reverseIndex() {
  if (cursor_.row != regionTop_) {
    if (cursor_.row > 0)
      --cursor_.row;
    return;
  }
  addDirtyRows(regionTop_, regionBottom_ + 1);
  current_->removeRow(unsigned(regionBottom_));
  if (current_->screenLines() >= unsigned(regionTop_))
    current_->insertRow(unsigned(regionTop_));
}

void TerminalScreen::alignmentTest() {
  addDirty(wholeScreen());
  TerminalCell e = TerminalCell::blank();
  e.character = u'E';
  current_->fill(unsigned(rows_), unsigned(columns_), e);
}

// Both buffers are cleared, whichever is active, and the cursor returns to its starting values.
// The listener is told because a scroll bar sized by the old history would be out of date.
void TerminalScreen::reset() {
  cursor_.column = 0;
  cursor_.row = 0;
  cursor_.attributes = TerminalAttributes();
  cursor_.g0Graphics = false;
  cursor_.g1Graphics = true;
  main_.clear();
  alternate_.clear();
  addDirty(wholeScreen());
  notifyChanged();
}

void TerminalScreen::clampCursor() {
  cursor_.column = clampInt(cursor_.column, 0, columns_ - 1);
  cursor_.row = clampInt(cursor_.row, 0, rows_ - 1);
}

void TerminalScreen::setRows(int rows) {
  if (rows < 1)
    rows = 1;
  if (rows == rows_)
    return;
  // Going from 24 to 20 rows gives 4, and the cursor moves from row 23 to 19; growing to 30 gives
  // -6 and moves it to 29. Both buffers get the same shift, so either can become active later.
  int d = rows_ - rows;
  main_.scroll(d, unsigned(rows));
  alternate_.scroll(d, unsigned(rows));
  rows_ = rows;
  // The old region may reach past the new last row, so it goes back to the whole screen.
  regionTop_ = 0;
  regionBottom_ = rows - 1;
  cursor_.row = clampInt(long(cursor_.row) - d, 0, rows - 1);
}

void TerminalScreen::setColumns(int columns) {
  if (columns < 1)
    columns = 1;
  if (columns == columns_)
    return;
  // Lines are only ever shortened here. A wider screen needs no work, as cells that are not held
  // read as blanks.
  for (unsigned r = 0; r < current_->screenLines(); ++r) {
    TerminalLine& line = current_->row(r);
    if (line.size() > unsigned(columns))
      line.resize(unsigned(columns));
  }
  columns_ = columns;
  cursor_.column = clampInt(cursor_.column, 0, columns - 1);
}

// The reference points into the screen's own storage, so use it before feeding more bytes or
// resizing.
TerminalLine const& TerminalScreen::lineAt(int absoluteRow) const {
  if (absoluteRow < 0 || unsigned(absoluteRow) >= current_->size())
    return emptyLine_;
  return current_->at(unsigned(absoluteRow));
}

void TerminalScreen::send(string const& bytes) {
  if (!outputListener_)
    return;
  // The event lives on the stack, so the pointer a listener receives is good only during the call.
  // The extra reference keeps the listener alive even if it replaces itself while it runs.
  ValueEvent<string> event(bytes);
  ref_ptr<EventListener> keep = outputListener_;
  keep->onEvent(&event);
}

void TerminalScreen::notifyChanged() {
  if (!changeListener_)
    return;
  ref_ptr<EventListener> keep = changeListener_;
  keep->onEvent(nullptr);
}
