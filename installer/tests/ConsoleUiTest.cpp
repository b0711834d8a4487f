// The console routines on a recording system layer: attributes, the yes/no question, centred
// lines and word wrapping at 77 columns (long words kept whole).
#include "installer/console/ConsoleUi.h"

#include "FakeSystem.h"

#include <gtest/gtest.h>

using installer::sys::ScopedSystem;

// Each call starts with a reset, so attributes do not add up from call to call. The value is a set
// of bits: 2 gives reverse video alone, 15 gives all four.
TEST(ConsoleUi, TextAttributes) {
  FakeSystem fake;
  ScopedSystem guard(fake);
  installer::setTextAttributes(0);
  installer::setTextAttributes(2);
  installer::setTextAttributes(15);
  EXPECT_EQ(fake.output,
            "\033[m"
            "\033[m\033[7m"
            "\033[m\033[4m\033[7m\033[5m\033[1m");
}

// Each key other than y or n, even a line feed, gets a bell and the question waits on. The answer
// is echoed in lower case.
TEST(ConsoleUi, PromptYesNoTable) {
  struct Case {
    const char* input;
    bool answer;
    const char* output;
  } cases[] = {
      {"y", true, "Keep? [y/n]:y\n"},
      {"xY", true, "Keep? [y/n]:\ay\n"},
      {"\nN", false, "Keep? [y/n]:\an\n"},
      {"q", false, "Keep? [y/n]:\a"},  // end of input answers no
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    ScopedSystem guard(fake);
    fake.input = c.input;
    EXPECT_EQ(installer::promptYesNo("Keep?"), c.answer) << c.input;
    EXPECT_EQ(fake.output, c.output) << c.input;
  }
}

// The padding is half of the free space in 80 columns, rounded down: (80 - 3) / 2 = 38. A line of
// 80 gets none.
TEST(ConsoleUi, PrintCentered) {
  FakeSystem fake;
  ScopedSystem guard(fake);
  installer::printCentered("abc", 3, true);
  installer::printCentered("abc", 3, false);
  const std::string wide(80, 'w');
  installer::printCentered(wide.data(), wide.size(), true);
  EXPECT_EQ(fake.output, std::string(38, ' ') + "abc\n" + "abc\n" + wide + "\n");
}

// A word stays if column plus length is at most 77; the space after it is not counted. 66 + 11 =
// 77 stays, 77 + 10 wraps. A 200-letter word never fits, so it wraps even from column 0, which
// leaves an empty line.
TEST(ConsoleUi, PrintWrappedAt77Columns) {
  const std::string ten(10, 'a'), eleven(11, 'c'), huge(200, 'h');
  std::string sevenTens, sixTens;
  for (int i = 0; i < 7; ++i)
    sevenTens += ten + " ";
  for (int i = 0; i < 6; ++i)
    sixTens += ten + " ";
  struct Case {
    const char* what;
    std::string text, output;
  } cases[] = {
      {"empty text: one empty line", "", "\n"},
      {"separators only", " \n  ", "\n"},
      {"line feeds separate words", "a\nb  c", "a b c \n"},
      {"77 columns fill a line, the next word wraps", sevenTens + ten, sevenTens + "\n" + ten + " \n"},
      {"a word ending exactly at column 77 stays", sixTens + eleven, sixTens + eleven + " \n"},
      {"a long word stands alone, whole", "short " + huge + " tail", "short \n" + huge + " \ntail \n"},
      {"a long word first follows an empty line", huge, "\n" + huge + " \n"},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    ScopedSystem guard(fake);
    installer::printWrapped(c.text.c_str());
    EXPECT_EQ(fake.output, c.output) << c.what;
  }
}
