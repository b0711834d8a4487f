// The terminal screen's parser and screen operations: one table of byte streams with the screen,
// cursor, attributes and replies they must leave, the same streams cut into pieces, and the bounds
// that hold for every stream.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/ValueEvent.h"
#include "gui/terminal/TerminalScreen.h"
#include "terminal/TerminalText.h"

namespace {

using termtest::rowText;

// Collects what the screen sends to a listener. The two overrides lead reference calls to
// RefCounted's count, so the object has one count whichever base it is held through.
class Recorder : public RefCounted, public EventListener {
 public:
  void addRef() override { RefCounted::addRef(); }
  void release() override { RefCounted::release(); }
  // Counts before the cast, so a null event or one without a string still counts. Payloads are
  // appended without a separator, so the expected replies of a case are written as one run of
  // bytes.
  void onEvent(IEvent* event) override {
    ++events;
    if (auto* v = dynamic_cast<ValueEvent<string>*>(event))
      sent += std::string(v->value().data(), v->value().size());
  }
  std::string sent;
  int events = 0;
};

// A screen with recorders on both listeners.
struct Fixture {
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  ref_ptr<Recorder> output = new Recorder;
  ref_ptr<Recorder> changes = new Recorder;
  Fixture(int rows = 24, int columns = 80) {
    screen->setRows(rows);
    screen->setColumns(columns);
    screen->setOutputListener(output);
    screen->setChangeListener(changes);
  }
  Rect feed(std::string const& bytes) { return screen->feed(bytes.data(), unsigned(bytes.size())); }
  // lineAt counts from the oldest history line, so screen row 0 is at history(). A line may hold
  // fewer cells than the screen is wide; a column past them reads as blank, and so does a negative
  // one, which turns into a huge unsigned number.
  TerminalCell cell(int row, int column) const {
    TerminalLine const& line = screen->lineAt(int(screen->history()) + row);
    return unsigned(column) < line.size() ? line[unsigned(column)] : TerminalCell::blank();
  }
};

struct CellCheck {
  int row, column;
  char16_t character;
  // In the tables below, the high four bits of style are the foreground and the low four are
  // attribute flags: 1 with 31 gives 0x11, 4 with 7 gives 0x0A on foreground 0. colours is the
  // background, 4 after 44, and 15 is its default.
  int style;    // -1: not checked
  int colours;  // -1: not checked
};

// Rows, columns and the cursor count from 0 here, unlike the 1-based numbers inside the sequences.
// Text is compared with trailing blanks cut, so an empty string means a blank row in whatever
// colours; cells checks what the text cannot show.
struct ParseCase {
  char const* name;
  int rows, columns;
  std::string bytes;
  std::vector<std::pair<int, std::string>> text;  // rows whose text is checked
  int cursorRow, cursorColumn;
  std::string replies;
  std::vector<CellCheck> cells;
};

std::string repeat(char c, int n) {
  return std::string(size_t(n), c);
}

// Inserting and deleting lines (ESC [ n L, ESC [ n M) on an 8 x 10 screen whose rows read "r0" to
// "r7": the scrolling region (1-based top and bottom, 0 for none), the cursor (1-based row and
// column), the sequence, and the rows it must leave (separated by '|') and the cursor's column. The
// cursor goes to column 0 where the sequence acts and stays where it was outside the region.
struct LineCase {
  char const* name;
  int top, bottom;
  int row, column;
  char const* sequence;
  char const* screen;
  int cursorColumn;
};

std::vector<ParseCase> lineCases() {
  // clang-format off
  std::vector<LineCase> const table = {
      {"InsertLine",                   0, 0, 4, 5, "\033[L",   "r0|r1|r2||r3|r4|r5|r6", 0},
      {"InsertLineZeroIsOne",          0, 0, 4, 5, "\033[0L",  "r0|r1|r2||r3|r4|r5|r6", 0},
      {"InsertTwoInRegion",            3, 6, 4, 2, "\033[2L",  "r0|r1|r2|||r3|r6|r7",   0},
      {"InsertAtRegionTop",            3, 6, 3, 1, "\033[L",   "r0|r1||r2|r3|r4|r6|r7", 0},
      {"InsertAtRegionBottom",         3, 6, 6, 1, "\033[L",   "r0|r1|r2|r3|r4||r6|r7", 0},
      {"InsertMoreThanTheRegionHolds", 3, 6, 4, 1, "\033[99L", "r0|r1|r2||||r6|r7",     0},
      {"InsertHugeCount",    0, 0, 2, 1, "\033[99999999999L",  "r0|||||||",             0},
      {"InsertAboveRegionDoesNothing", 3, 6, 2, 4, "\033[L",   "r0|r1|r2|r3|r4|r5|r6|r7", 3},
      {"InsertBelowRegionDoesNothing", 3, 6, 8, 4, "\033[L",   "r0|r1|r2|r3|r4|r5|r6|r7", 3},
      {"DeleteLine",                   0, 0, 4, 5, "\033[M",   "r0|r1|r2|r4|r5|r6|r7|", 0},
      {"DeleteLineZeroIsOne",          0, 0, 4, 5, "\033[0M",  "r0|r1|r2|r4|r5|r6|r7|", 0},
      {"DeleteTwoInRegion",            3, 6, 4, 2, "\033[2M",  "r0|r1|r2|r5|||r6|r7",   0},
      {"DeleteAtRegionTop",            3, 6, 3, 1, "\033[M",   "r0|r1|r3|r4|r5||r6|r7", 0},
      {"DeleteAtRegionBottom",         3, 6, 6, 1, "\033[M",   "r0|r1|r2|r3|r4||r6|r7", 0},
      {"DeleteMoreThanTheRegionHolds", 3, 6, 4, 1, "\033[99M", "r0|r1|r2||||r6|r7",     0},
      {"DeleteHugeCount",    0, 0, 2, 1, "\033[99999999999M",  "r0|||||||",             0},
      {"DeleteAboveRegionDoesNothing", 3, 6, 1, 4, "\033[M",   "r0|r1|r2|r3|r4|r5|r6|r7", 3},
      {"DeleteBelowRegionDoesNothing", 3, 6, 7, 4, "\033[M",   "r0|r1|r2|r3|r4|r5|r6|r7", 3},
      {"WhatLeavesTheRegionIsLost", 2, 7, 3, 1, "\033[2L\033[2M", "r0|r1|r2|r3|r4|||r7",  0},
  };
  // clang-format on
  std::vector<ParseCase> cases;
  for (LineCase const& l : table) {
    // Line breaks go between the rows and not after the last, so the screen is exactly full and
    // has not scrolled when the sequence under test arrives.
    std::string bytes = "\033[Hr0";
    for (int r = 1; r < 8; ++r)
      bytes += "\r\nr" + std::to_string(r);
    if (l.top > 0)
      bytes += "\033[" + std::to_string(l.top) + ";" + std::to_string(l.bottom) + "r";
    // The cursor is placed after the region is set, so its start does not depend on where the
    // region sequence leaves it. In InsertTwoInRegion the region is r2 to r5: two blanks enter at
    // r3, r3 moves to the region's last row, and r4 and r5 are pushed out.
    bytes += "\033[" + std::to_string(l.row) + ";" + std::to_string(l.column) + "H" + l.sequence;
    std::vector<std::pair<int, std::string>> text;
    std::string rows = l.screen;
    // Takes one field off the front per row. The last field has no bar: substr with npos takes the
    // rest and the remainder becomes empty, so an entry with too few fields would expect blank
    // rows at the bottom.
    for (int r = 0; r < 8; ++r) {
      size_t bar = rows.find('|');
      text.emplace_back(r, rows.substr(0, bar));
      rows = bar == std::string::npos ? std::string() : rows.substr(bar + 1);
    }
    // The table's cursor row is 1-based, the screen's 0-based. The sequences may neither change
    // the cursor's row nor send a reply.
    cases.push_back({l.name, 8, 10, bytes, text, l.row - 1, l.cursorColumn, "", {}});
  }
  // The lines that enter are blank with the default attributes, whatever the current ones; and
  // the line a pending wrap waited for is no longer next.
  cases.push_back({"InsertedLinesTakeTheDefaultAttributes",
                   4,
                   10,
                   "ab\r\ncd\033[1;41m\033[1;1H\033[Lx\033[3;1H\033[M",
                   {{0, "x"}, {1, "ab"}, {2, ""}, {3, ""}},
                   2,
                   0,
                   "",
                   {{0, 1, u' ', 0, 15}, {2, 0, u' ', 0, 15}, {3, 0, u' ', 0, 15}}});
  // Ten characters leave the cursor on column 9 with a wrap pending. The insert pushes them to row
  // 2, puts the cursor at column 0 and ends the wait, so y starts row 1; a wait still pending
  // would send it to row 2.
  cases.push_back({"AnInsertEndsAPendingWrap",
                   4,
                   10,
                   "\033[2;1H0123456789\033[Ly",
                   {{0, ""}, {1, "y"}, {2, "0123456789"}, {3, ""}},
                   1,
                   1,
                   "",
                   {}});
  return cases;
}

// Some results rest on exact counts. 80 characters on 80 columns leave the cursor on column 79,
// and the next one goes to row 1. In OverlongSequenceIsPrinted the 129 digits and the m come out
// as 130 characters, 80 on row 0 and 50 on row 1, so the cursor ends at column 50.
std::vector<ParseCase> parseCases() {
  // An octal escape takes at most three digits, so "\0337" is ESC followed by 7. A line feed keeps
  // the column: in ScrollingRegion a, b and c are all written on row 3, each line feed scrolls the
  // region up by one, and they end as a staircase on rows 1 to 3. The ignored regions are checked
  // with the same staircase.
  std::vector<ParseCase> cases = {
      {"HomeOnFreshScreen", 24, 80, "\033[H", {}, 0, 0, "", {}},
      {"HomeWithZeros", 24, 80, "\033[3;3H\033[0;0H", {}, 0, 0, "", {}},
      {"PositionCutIntoScreen", 24, 80, "\033[5;200H", {}, 4, 79, "", {}},
      {"HugeCountsStayOnScreen", 24, 80, "\033[99999999999999999999B\033[99999999999C", {}, 23, 79, "", {}},
      {"EightyCharactersWaitToWrap", 24, 80, repeat('a', 80), {{0, repeat('a', 80)}, {1, ""}}, 0, 79, "", {}},
      {"EightyFirstWraps", 24, 80, repeat('a', 80) + "b", {{0, repeat('a', 80)}, {1, "b"}}, 1, 1, "", {}},
      {"CarriageReturnCancelsWrap",
       24,
       80,
       repeat('a', 80) + "\rb",
       {{0, "b" + repeat('a', 79)}, {1, ""}},
       0,
       1,
       "",
       {}},
      {"LineFeedKeepsWrap",
       24,
       80,
       repeat('a', 80) + "\nb",
       {{0, repeat('a', 80)}, {1, ""}, {2, "b"}},
       2,
       1,
       "",
       {}},
      {"CountZeroIsNotDefault", 24, 80, "\033[5;5H\033[0A", {}, 4, 4, "", {}},
      {"UpStopsAtTop", 24, 80, "\033[2;1H\033[5A", {}, 0, 0, "", {}},
      {"EscapeInsideSequenceKeepsCollected", 24, 80, "\033[12\033[x", {{0, "x"}}, 0, 1, "", {}},
      {"OverlongSequenceIsPrinted",
       24,
       80,
       "\033[" + repeat('1', 129) + "m",
       {{0, repeat('1', 80)}, {1, repeat('1', 49) + "m"}},
       1,
       50,
       "",
       {}},
      {"ShiftOutWithDesignation",
       24,
       80,
       "\033)0\016q\017q",
       {},
       0,
       2,
       "",
       {{0, 0, u'\u2500', -1, -1}, {0, 1, u'q', -1, -1}}},
      {"ShiftOutWithoutDesignation",
       24,
       80,
       "\016qx\017",
       {},
       0,
       2,
       "",
       {{0, 0, u'\u2500', -1, -1}, {0, 1, u'\u2502', -1, -1}}},
      {"G0LineDrawing",
       24,
       80,
       "\033(0jq\033(Bj",
       {},
       0,
       3,
       "",
       {{0, 0, u'\u2518', -1, -1}, {0, 1, u'\u2500', -1, -1}, {0, 2, u'j', -1, -1}}},
      {"HighBytesAreSpaces", 24, 80, "a\xe9z", {{0, "a z"}}, 0, 3, "", {}},
      {"BoldSurvives22",
       24,
       80,
       "\033[1;31mA\033[22mB\033[24mC",
       {{0, "ABC"}},
       0,
       3,
       "",
       {{0, 0, u'A', 0x11, 15}, {0, 1, u'B', 0x11, 15}, {0, 2, u'C', 0x10, 15}}},
      {"RenditionTable",
       24,
       80,
       "\033[4;7;44mA\033[27;49;21mB\033[2mC\033[38mD\033[39mE\033[0mF",
       {},
       0,
       6,
       "",
       {{0, 0, u'A', 0x0A, 4},
        {0, 1, u'B', 0x06, 15},
        {0, 2, u'C', 0x00, 15},
        {0, 3, u'D', 0x02, 15},
        {0, 4, u'E', 0x00, 15},
        {0, 5, u'F', 0x00, 15}}},
      {"EmptyRenditionResets", 24, 80, "\033[1;33;41m\033[mA", {}, 0, 1, "", {{0, 0, u'A', 0, 15}}},
      {"CursorReport", 24, 80, "\033[3;11H\033[6n", {}, 2, 10, "\033[3;11R", {}},
      {"PrivateCursorReport", 24, 80, "\033[3;11H\033[?6n", {}, 2, 10, "\033[?3;11R", {}},
      {"StatusReport", 24, 80, "\033[5n\033[?5n", {}, 0, 0, "\033[0n", {}},
      {"DeviceAttributes",
       24,
       80,
       "\033[c\033[0c\033[>c\033[1c\033[0;0c\033Z",
       {},
       0,
       0,
       "\033[?1;2c\033[?1;2c\033[?1;2c\033[?1;2c",
       {}},
      {"EraseLineToStart", 24, 80, "abcdefghij\033[1;6H\033[1K", {{0, "      ghij"}}, 0, 5, "", {}},
      {"EraseLineToEnd", 24, 80, "abcdefghij\033[1;6H\033[K", {{0, "abcde"}}, 0, 5, "", {}},
      {"EraseWholeLine", 24, 80, "abcdefghij\033[1;6H\033[2K", {{0, ""}}, 0, 5, "", {}},
      {"EraseScreenBelow",
       24,
       80,
       "one\r\ntwo\r\nthree\033[2;2H\033[J",
       {{0, "one"}, {1, "t"}, {2, ""}},
       1,
       1,
       "",
       {}},
      {"EraseScreenAbove",
       24,
       80,
       "one\r\ntwo\r\nthree\033[2;2H\033[1J",
       {{0, ""}, {1, "  o"}, {2, "three"}},
       1,
       1,
       "",
       {}},
      {"EraseWholeScreen", 24, 80, "one\r\ntwo\033[2J", {{0, ""}, {1, ""}}, 1, 3, "", {}},
      {"DeleteInsideLine", 24, 80, "0123456789\033[1;3H\033[3P", {{0, "0156789"}}, 0, 2, "", {}},
      {"InsertMode", 24, 80, "abcdef\033[1;3H\033[4hXY\033[4lZ", {{0, "abXYZdef"}}, 0, 5, "", {}},
      {"InsertCutsAtWidth", 4, 10, "0123456789\033[1;1H\033[4hab", {{0, "ab01234567"}}, 0, 2, "", {}},
      {"TabStops", 24, 80, "a\tb\t\tc", {{0, "a       b               c"}}, 0, 25, "", {}},
      {"TabStopsAtLastColumn", 24, 20, "\033[1;18H\tx", {{0, repeat(' ', 19) + "x"}}, 0, 19, "", {}},
      {"BackspaceAtZero", 24, 80, "\b\bx", {{0, "x"}}, 0, 1, "", {}},
      {"SaveAndRestoreCursor",
       24,
       80,
       "\033[5;5H\033[31m\0337\033[H\033[0m\0338X",
       {},
       4,
       5,
       "",
       {{4, 4, u'X', 0x10, 15}}},
      {"IndexAndNextLine", 4, 10, "ab\033Dc\033Ed", {{0, "ab"}, {1, "  c"}, {2, "d"}}, 2, 1, "", {}},
      {"ReverseIndexAtTop",
       4,
       10,
       "one\r\ntwo\033[1;1H\033Mnew",
       {{0, "new"}, {1, "one"}, {2, "two"}},
       0,
       3,
       "",
       {}},
      {"AlignmentTest", 3, 4, "\033[2;2H\033#8", {{0, "EEEE"}, {1, "EEEE"}, {2, "EEEE"}}, 1, 1, "", {}},
      {"ResetClearsBothBuffers", 3, 10, "abc\033[31m\033c", {{0, ""}}, 0, 0, "", {}},
      {"UnknownSequencesAreIgnored", 24, 80, "\033[5y\033Qx\033[?9999h\033[7l", {{0, "x"}}, 0, 1, "", {}},
      {"ScrollingRegion",
       6,
       10,
       "\033[2;4r\033[4;1Ha\nb\nc",
       {{0, ""}, {1, "a"}, {2, " b"}, {3, "  c"}, {4, ""}},
       3,
       3,
       "",
       {}},
      {"RegionTopBelowBottomIgnored",
       4,
       10,
       "\033[3;2r\033[4;1Ha\nb\nc",
       {{0, ""}, {1, "a"}, {2, " b"}, {3, "  c"}},
       3,
       3,
       "",
       {}},
      {"RegionPastScreenIgnored",
       4,
       10,
       "\033[30;40r\033[4;1H1\n2\n3\n4\n5",
       {{0, " 2"}, {1, "  3"}, {2, "   4"}, {3, "    5"}},
       3,
       5,
       "",
       {}},
      {"OneLineRegionIgnored",
       4,
       10,
       "\033[2;2r\033[2;1H1\n2\n3",
       {{1, "1"}, {2, " 2"}, {3, "  3"}},
       3,
       3,
       "",
       {}},
  };
  // The temporary vector lives until the loop ends and the reference is not const, so the cases
  // can be moved out of it.
  for (ParseCase& c : lineCases())
    cases.push_back(std::move(c));
  return cases;
}

// The cursor and the replies are compared for every case, so an empty replies field demands
// silence. EXPECT lets one run report everything that differs, and the caller's SCOPED_TRACE adds
// the case's name.
void expectCase(Fixture& f, ParseCase const& c) {
  for (auto const& [row, text] : c.text)
    EXPECT_EQ(rowText(*f.screen, row), text) << "row " << row;
  EXPECT_EQ(f.screen->cursorRow(), c.cursorRow);
  EXPECT_EQ(f.screen->cursorColumn(), c.cursorColumn);
  EXPECT_EQ(f.output->sent, c.replies);
  for (CellCheck const& k : c.cells) {
    TerminalCell cell = f.cell(k.row, k.column);
    EXPECT_EQ(int(cell.character), int(k.character)) << "cell " << k.row << "," << k.column;
    if (k.style >= 0) {
      EXPECT_EQ(int(cell.style), k.style) << "style of " << k.row << "," << k.column;
    }
    if (k.colours >= 0) {
      EXPECT_EQ(int(cell.colours), k.colours) << "colours of " << k.row << "," << k.column;
    }
  }
}

// Every case fed in one piece, byte by byte and in random pieces: the parser keeps its state
// between feeds, so all three must leave the same screen and send the same replies.
TEST(TerminalParse, InOnePiece) {
  for (ParseCase const& c : parseCases()) {
    SCOPED_TRACE(c.name);
    Fixture f(c.rows, c.columns);
    f.feed(c.bytes);
    expectCase(f, c);
  }
}

TEST(TerminalParse, ByteByByte) {
  for (ParseCase const& c : parseCases()) {
    SCOPED_TRACE(c.name);
    Fixture f(c.rows, c.columns);
    // This cuts each sequence at every point where it can be cut, so a parser that dropped a
    // half-read sequence at the end of a feed would fail here.
    for (char b : c.bytes)
      f.feed(std::string(1, b));
    expectCase(f, c);
  }
}

TEST(TerminalParse, InRandomPieces) {
  // The fixed seed repeats the same cuts on each run with the same standard library. The cases
  // share the generator, so adding one changes the cuts of those after it.
  std::mt19937 random(7);
  for (ParseCase const& c : parseCases()) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 5; ++round) {
      Fixture f(c.rows, c.columns);
      size_t at = 0;
      while (at < c.bytes.size()) {
        // A piece may reach past the end: substr shortens it to what is left. Ten bytes with two
        // draws of 7 are fed as 7 and 3, and the loop ends with at on 14.
        size_t n = std::uniform_int_distribution<size_t>(1, 7)(random);
        f.feed(c.bytes.substr(at, n));
        at += n;
      }
      expectCase(f, c);
    }
  }
}

TEST(TerminalScreen, ParametersReadEmptyFieldsAsDefaults) {
  // 1;;3 moves to row 1 (then column default 1) ... checked through H: ;5 is row default, column 5.
  Fixture f;
  f.feed("\033[;5H");
  EXPECT_EQ(f.screen->cursorRow(), 0);
  EXPECT_EQ(f.screen->cursorColumn(), 4);
  // The cursor is on column 4 here, so ending on column 0 shows that an empty field means column 1
  // and does not keep the old column.
  f.feed("\033[3;;H");
  EXPECT_EQ(f.screen->cursorRow(), 2);
  EXPECT_EQ(f.screen->cursorColumn(), 0);
}

TEST(TerminalScreen, PrivateModesUseTheFirstParameterOnly) {
  Fixture f;
  // 47 alone would switch to the alternate buffer, as the next test does; behind the 1 it must
  // have no effect.
  f.feed("\033[?1;47h");
  EXPECT_TRUE(f.screen->cursorKeysApplication());
  EXPECT_FALSE(f.screen->alternateActive());
  f.feed("\033[?1049h");
  EXPECT_FALSE(f.screen->alternateActive());
  f.feed("\033[?1l");
  EXPECT_FALSE(f.screen->cursorKeysApplication());
}

TEST(TerminalScreen, AlternateBufferKeepsBothScreens) {
  Fixture f(4, 10);
  f.feed("main");
  int before = f.changes->events;
  f.feed("\033[?47h");
  EXPECT_TRUE(f.screen->alternateActive());
  EXPECT_EQ(f.changes->events, before + 1);
  EXPECT_EQ(rowText(*f.screen, 0), "");
  EXPECT_EQ(f.screen->cursorColumn(), 4) << "the cursor stays where it is";
  // The carriage return is needed because the cursor keeps column 4 across the switch. 1047 then
  // leaves the buffer that 47 entered, and entering it again finds ALT, so neither switch erased
  // it.
  f.feed("\rALT");
  f.feed("\033[?1047l");
  EXPECT_EQ(rowText(*f.screen, 0), "main");
  f.feed("\033[?47h");
  EXPECT_EQ(rowText(*f.screen, 0), "ALT");
}

TEST(TerminalScreen, HistoryStopsAtItsLimit) {
  Fixture f;
  for (int i = 0; i < 1100; ++i)
    f.feed("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(f.screen->history(), 976u);
  // Once full, lines leaving the screen are dropped: the history keeps its oldest lines.
  EXPECT_EQ(termtest::lineText(f.screen->lineAt(0)), "line 0");
  EXPECT_EQ(termtest::lineText(f.screen->lineAt(975)), "line 975");
  EXPECT_EQ(rowText(*f.screen, 22), "line 1099");
  f.feed("one more\r\n");
  EXPECT_EQ(f.screen->history(), 976u);
}

TEST(TerminalScreen, AlternateBufferKeepsNoHistory) {
  Fixture f(4, 10);
  f.feed("\033[?47h");
  // Ten line feeds on four rows scroll seven times, and none of the seven lines may reach the
  // history. Rows 0 to 2 end with 7, 8 and 9.
  for (int i = 0; i < 10; ++i)
    f.feed(std::to_string(i) + "\r\n");
  EXPECT_EQ(f.screen->history(), 0u);
  EXPECT_EQ(rowText(*f.screen, 2), "9");
}

TEST(TerminalScreen, ShrinkingMovesLinesIntoHistory) {
  Fixture f;
  f.feed("1\r\n2\r\n3\r\n4\r\n5");
  // Ten rows go from the top, but only the five written ones reach the history. The cursor on row
  // 4 would go to 4 - 10 = -6 and is held at 0. Growing by ten then puts it on 0 + 10 = 10, not
  // back on row 4.
  f.screen->setRows(14);
  EXPECT_EQ(f.screen->history(), 5u);
  EXPECT_EQ(f.screen->cursorRow(), 0);
  EXPECT_EQ(f.screen->regionBottom(), 13);
  // Growing again brings them back with the bottom rows in place: 5 from the history, 5 blank
  // lines on top. The cursor moves with the content from where it was cut to.
  f.screen->setRows(24);
  EXPECT_EQ(f.screen->history(), 0u);
  EXPECT_EQ(rowText(*f.screen, 4), "");
  EXPECT_EQ(rowText(*f.screen, 5), "1");
  EXPECT_EQ(rowText(*f.screen, 9), "5");
  EXPECT_EQ(f.screen->cursorRow(), 10);
}

TEST(TerminalScreen, GrowingPastTheHistoryAddsBlankLinesOnTop) {
  Fixture f(4, 10);
  f.feed("a\r\nb\r\nc\r\nd\r\ne");
  ASSERT_EQ(f.screen->history(), 1u);
  // Three rows are added at the top: a returns from the history into one of them and two stay
  // blank. The cursor moves from row 3 by the same three.
  f.screen->setRows(7);
  EXPECT_EQ(f.screen->history(), 0u);
  EXPECT_EQ(termtest::screenText(*f.screen), (std::vector<std::string>{"", "", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(f.screen->cursorRow(), 6);
}

TEST(TerminalScreen, NarrowingCutsScreenLinesOnly) {
  Fixture f(3, 10);
  f.feed("0123456789\r\nabcdefghij\r\n\r\n");
  ASSERT_EQ(f.screen->history(), 1u);
  f.screen->setColumns(4);
  EXPECT_EQ(termtest::lineText(f.screen->lineAt(0)), "0123456789") << "history lines keep their cells";
  EXPECT_EQ(rowText(*f.screen, 0), "abcd");
  EXPECT_EQ(f.screen->cursorColumn(), 0);
  // Sizes below 1 become 1, so the cursor has a cell to stand on at any requested size.
  f.screen->setColumns(0);
  EXPECT_EQ(f.screen->columns(), 1);
  f.screen->setRows(-5);
  EXPECT_EQ(f.screen->rows(), 1);
}

TEST(TerminalScreen, DeleteAtTheEndPadsWithTheLastCellsColours) {
  Fixture f;
  // Three cells are deleted from column 8 of a line that holds ten, with the current attributes
  // already back to the default. The line keeps its ten cells, and the last two become spaces on
  // background 4, taken from the old last cell and not from the current attributes.
  f.feed("01234567\033[44m89\033[0m\033[1;9H\033[3P");
  TerminalLine const& line = f.screen->lineAt(0);
  ASSERT_EQ(line.size(), 10u);
  EXPECT_EQ(rowText(*f.screen, 0), "01234567");
  EXPECT_EQ(int(line[8].character), int(u' '));
  EXPECT_EQ(line[8].colours, 4);
  EXPECT_EQ(line[9].colours, 4);
}

TEST(TerminalScreen, FeedReportsChangedCells) {
  Fixture f;
  Rect r = f.feed("\033[3;5Hab");
  // The old cursor cell (0, 0), the printed cells and the new cursor cell (row 2, column 6).
  EXPECT_EQ(r, Rect(0, 0, 7, 3));
  // A rendition sequence alters the look of later characters, not of a cell, and leaves the cursor
  // in place, so a caller has nothing to repaint.
  r = f.feed("\033[31m");
  EXPECT_EQ(r, Rect()) << "nothing changed";
  r = f.feed("\033[2J");
  EXPECT_EQ(r, Rect(0, 0, 80, 24));
}

TEST(TerminalScreen, ScrollingNotifiesTheChangeListener) {
  Fixture f(3, 10);
  // Two line feeds on three rows only move the cursor; the third scrolls, and that is what the
  // listener hears. Cells that change without scrolling are reported through feed's result.
  f.feed("a\r\nb\r\n");
  EXPECT_EQ(f.changes->events, 0);
  f.feed("c\r\n");
  EXPECT_EQ(f.changes->events, 1);
  EXPECT_EQ(f.screen->history(), 1u);
}

TEST(TerminalScreen, RepliesWithoutListenerAreDropped) {
  ref_ptr<TerminalScreen> screen = new TerminalScreen;
  // 7 is the whole length: four bytes for the cursor report and three for the device attributes.
  // Both ask for a reply before a listener was ever set. There is no value to compare, so the test
  // passes by reaching its end.
  screen->feed("\033[6n\033[c", 7);
  screen->setOutputListener(nullptr);
  SUCCEED();
}

TEST(TerminalScreen, BellCallsTheHandlerOncePerByte) {
  Fixture f;
  int rings = 0;
  f.screen->setBellHandler([&rings] { ++rings; });
  // The third bell sits inside a sequence. It rings and the parser goes on collecting, so 1m still
  // completes the sequence; otherwise 1m would show as text on row 0.
  f.feed("\a\a\033[\a1m");
  EXPECT_EQ(rings, 3);
  EXPECT_EQ(rowText(*f.screen, 0), "");
}

// Random streams of the characters that matter, with resizes: every bound holds after every step.
TEST(TerminalScreen, BoundsHoldForRandomStreams) {
  std::mt19937 random(11);
  // ESC, [ and ; appear twice to make sequences more likely. The index below leaves out the
  // array's terminating zero.
  char const alphabet[] = "\033\033[[;;0123456789?>ABCDHJKLMPfhlmnrDEM78c()#\r\n\b\t\016\017qxaZ \x80";
  for (int round = 0; round < 40; ++round) {
    Fixture f(1 + int(random() % 30), 1 + int(random() % 100));
    for (int step = 0; step < 200; ++step) {
      std::string chunk;
      int n = int(random() % 20);
      for (int i = 0; i < n; ++i)
        chunk += alphabet[random() % (sizeof alphabet - 1)];
      f.feed(chunk);
      // Asks for -2 to 37 rows, and below for -2 to 117 columns, so sizes that must be raised to 1
      // come up as well. A resize can fall between two halves of a sequence or while a wrap is
      // pending.
      if (random() % 25 == 0)
        f.screen->setRows(int(random() % 40) - 2);
      if (random() % 25 == 0)
        f.screen->setColumns(int(random() % 120) - 2);
      // ASSERT ends the test at the first broken bound, as later steps would start from a broken
      // state. On a one-row screen the region's top and bottom are both 0, so the two may be
      // equal.
      TerminalScreen const& s = *f.screen;
      ASSERT_GE(s.rows(), 1);
      ASSERT_GE(s.columns(), 1);
      ASSERT_GE(s.cursorRow(), 0);
      ASSERT_LT(s.cursorRow(), s.rows());
      ASSERT_GE(s.cursorColumn(), 0);
      ASSERT_LT(s.cursorColumn(), s.columns());
      ASSERT_GE(s.regionTop(), 0);
      ASSERT_LE(s.regionTop(), s.regionBottom());
      ASSERT_LT(s.regionBottom(), s.rows());
      ASSERT_LE(s.history(), 1000u);
      ASSERT_LE(s.screenLines(), unsigned(s.rows())) << "round " << round << " step " << step;
    }
  }
}

}  // namespace
