// The radio buttons, combo boxes and trackbar on X11, driven by xdotool (XTEST) as a foreign
// client: the sampler's controls sheet runs as a program of its own on the test's server, takes
// a click on a radio button, a row typed into its open list and Enter, text typed into the
// editable combo box and End on the trackbar, and reports the state it ended in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "XvfbFixture.h"

namespace x11test {
namespace {

class X11ControlsTest : public X11Test {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      int status;
      waitpid(child_, &status, 0);
    }
    if (!outPath_.empty())
      unlink(outPath_.c_str());
    X11Test::TearDown();
  }
  // Starts the sampler on the test's server with its output going to a file.
  bool startSampler(std::string* why) {
    std::string program = std::string(ZORV_BINARY_DIR) + "/tools/platformsampler/platformsampler";
    if (access(program.c_str(), X_OK) != 0) {
      *why = program + " is not built";
      return false;
    }
    char path[] = "/tmp/zorv-controls-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
      *why = "mkstemp failed";
      return false;
    }
    outPath_ = path;
    std::string display = server_.name();
    child_ = fork();
    if (child_ == 0) {
      dup2(fd, 1);
      setenv("DISPLAY", display.c_str(), 1);
      execl(program.c_str(), "platformsampler", "--sheet", "controls", "--display", "x11", nullptr);
      _exit(127);
    }
    close(fd);
    return child_ > 0;
  }
  // Waits for the sampler to end by itself and answers what it printed.
  std::string waitForEnd() {
    int status = 0;
    for (int i = 0; i < 12000 && waitpid(child_, &status, WNOHANG) == 0; ++i)
      poll(nullptr, 0, 10);
    if (waitpid(child_, &status, WNOHANG) == 0)
      return "(the sampler did not end)";
    child_ = -1;
    std::string out;
    if (FILE* f = std::fopen(outPath_.c_str(), "rb")) {
      char buffer[65536];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
      std::fclose(f);
    }
    return out;
  }
  // Moves to a point of the sheet (client coordinates) and clicks there.
  int clickAt(const std::string& window, int x, int y) {
    return run("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
               std::to_string(y) + " click 1");
  }

  pid_t child_ = -1;
  std::string outPath_;
};

TEST_F(X11ControlsTest, ASheetDrivenByAnotherClientEndsInTheStateAsked) {
  std::string why;
  ASSERT_TRUE(startSampler(&why)) << why;
  std::string window = output("xdotool search --sync --name 'zorv sampler'");
  while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
    window.pop_back();
  ASSERT_FALSE(window.empty());
  window = window.substr(window.rfind('\n') == std::string::npos ? 0 : window.rfind('\n') + 1);
  // "B" (10, 34)-(110, 54); the list's field (130, 10)-(330, 34); the editable combo's text
  // (130, 50)-(330, 74); the trackbar (10, 120)-(210, 150).
  ASSERT_EQ(clickAt(window, 40, 44), 0);
  ASSERT_EQ(clickAt(window, 200, 22), 0);
  // The list is unsorted: each letter looks on its own, and twelve r's walk from row 0 to row 12.
  ASSERT_EQ(run("xdotool type --delay 20 rrrrrrrrrrrr"), 0);
  ASSERT_EQ(run("xdotool key Return"), 0);
  ASSERT_EQ(run("xdotool key Up"), 0);  // the list closed: row 11 at once
  ASSERT_EQ(clickAt(window, 180, 62), 0);
  ASSERT_EQ(run("xdotool type --delay 20 abc"), 0);
  ASSERT_EQ(clickAt(window, 180, 135), 0);
  ASSERT_EQ(run("xdotool key End"), 0);
  ASSERT_EQ(run("xdotool key alt+F4"), 0);
  std::string out = waitForEnd();
  EXPECT_NE(out.find("state radio 0100 combo 11 edit abc track 200\n"), std::string::npos) << out;
  // The choices were told: B's click, the list's choice from the open list (CBN_SELCHANGE, then
  // CBN_SELENDOK) and from the closed one (the other way round), the typing, the thumb's paints,
  // and the trackbar's page click (TB_PAGEDOWN, TB_ENDTRACK, the release) and End (TB_BOTTOM,
  // then TB_ENDTRACK as the key comes up).
  EXPECT_NE(out.find("B WM_COMMAND 0000000b"), std::string::npos) << out;
  // The lines of one kind in their order, each by the word at `field` (counted from 0).
  auto told = [&out](const std::string& prefix, std::size_t field) {
    std::string seen;
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find('\n', at);
      if (end == std::string::npos)
        end = out.size();
      std::string line = out.substr(at, end - at);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < field && from != std::string::npos; ++i)
          from = line.find(' ', from + 1);
        seen += (seen.empty() ? "" : " ") + (from == std::string::npos ? line : line.substr(from + 1));
      }
      at = end + 1;
    }
    return seen;
  };
  EXPECT_EQ(told("list WM_COMMAND", 2),
            "00010014 00010024 00090014 00010024 00090014 00010024 00010014 00010024")
      << out;
  EXPECT_NE(out.find("edit WM_COMMAND 00050015"), std::string::npos) << out;
  EXPECT_NE(out.find("track WM_NOTIFY 0000001e fffffff4"), std::string::npos) << out;
  EXPECT_EQ(told("track WM_HSCROLL", 2),
            "00000003 00000000 00000008 00000000 00000007 00000000 00000008 00000000")
      << out;
  std::size_t released = out.find("track WM_NOTIFY 0000001e fffffff0");
  EXPECT_LT(out.find("track WM_HSCROLL 00000008"), released) << out;
  EXPECT_LT(released, out.find("track WM_HSCROLL 00000007")) << out;
}

}  // namespace
}  // namespace x11test
