// Raw console mode and its undo through the recording system layer.
#include "FakeSystem.h"

#include "installer/init/Tty.h"

#include <gtest/gtest.h>

using namespace installer;

namespace {

// Checks setRawTty and restoreTty as a pair that shares one TtyState. The first saves the
// terminal's settings and sets savedFlag; the second writes them back and clears the flag, so a
// restore without a saved state leaves the settings alone.
class TtyTest : public ::testing::Test {
 protected:
  FakeSystem fake;
  installer::sys::ScopedSystem scoped{fake};
  TtyState state;
};

TEST_F(TtyTest, RawModeDropsCanonicalInputAndEchoAndReadsSingleCharacters) {
  setRawTty(state);
  EXPECT_EQ(state.savedFlag, 1);
  // ISIG stays on, so the interrupt key still raises SIGINT in raw mode.
  EXPECT_EQ(fake.terminal.c_lflag, static_cast<tcflag_t>(ISIG));
  EXPECT_EQ(fake.terminal.c_cc[VMIN], 1);
  EXPECT_EQ(fake.terminal.c_cc[VTIME], 0);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"tcgetattr 0", "tcsetattr 0 flush"}));
  EXPECT_EQ(state.saved.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

TEST_F(TtyTest, RawModeTwiceKeepsTheFirstSavedSettings) {
  setRawTty(state);
  setRawTty(state);
  // The second call must do nothing: saving again would store the raw settings, and the restore
  // could not bring back the old ones.
  EXPECT_EQ(fake.calls.size(), 2u);
  restoreTty(state);
  EXPECT_EQ(fake.terminal.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(fake.terminal.c_cc[VMIN], 4);
  EXPECT_EQ(state.savedFlag, 0);
}

TEST_F(TtyTest, RestoreAlwaysShowsTheCursorButTouchesTheTerminalOnlyWhenRaw) {
  restoreTty(state);
  EXPECT_EQ(fake.output, "\033[?25h");
  EXPECT_TRUE(fake.calls.empty());
  setRawTty(state);
  restoreTty(state);
  EXPECT_EQ(fake.output, "\033[?25h\033[?25h");
  // One call for entering raw mode and one for leaving it; the first restore added none.
  EXPECT_EQ(fake.callsStartingWith({"tcsetattr"}).size(), 2u);
}

TEST_F(TtyTest, NotATerminalStaysUntouched) {
  fake.isTerminal = false;
  setRawTty(state);
  EXPECT_EQ(state.savedFlag, 0);
  EXPECT_TRUE(fake.callsStartingWith({"tcsetattr"}).empty());
  restoreTty(state);
  EXPECT_TRUE(fake.callsStartingWith({"tcsetattr"}).empty());
}

}  // namespace
