// The views file and the GUI loop: files read whole or not at all (empty, garbage kept aside as
// ".bad"), written privately and atomically with the previous one kept as ".bak" and left alone
// when the write fails, read back by an independent Python reader; the loop placing its frame
// from the views (43, 44 and 45-byte placements, one off the desktop), saving on the way out, and
// ending at once with no top window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/main/GuiLoop.h"
#include "client/main/ViewsFile.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"
#include "runtime/tests/ShellWord.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

// A file that cannot be opened reads as an empty string, just like an empty one, so tests that
// care about the difference ask exists() as well.
std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the bytes are on file before the next call reads them; a failed write is not reported.
void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(std::string const& path) {
  return access(path.c_str(), F_OK) == 0;
}

// The encoded form of a normal placement at r. The length of 44 is the size of the Win32
// structure: three 32-bit fields, two points and a rectangle, 12 + 16 + 16 bytes.
string placementBytes(Rect r, UINT showCmd = SW_SHOWNORMAL) {
  WINDOWPLACEMENT p{};
  p.length = 44;
  p.showCmd = showCmd;
  p.rcNormalPosition = RECT{r.left, r.top, r.right, r.bottom};
  return encodePlacement(p);
}

// Gives each test a fresh directory, so the views file and its ".bak", ".bad" and ".new"
// neighbours start out absent.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zv-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array, and makes the directory with
    // mode 0700.
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
    path_ = dir_ + "/zorv.viw";
  }
  void TearDown() override {
    // The switch is not part of the fixture and the test that turns it on leaves it on, so it is
    // turned off here for the tests that follow.
    failViewsWriteBeforeRenameForTesting(false);
    // rmdir removes only an empty directory, so every name a test may have left goes first.
    for (char const* suffix : {"", ".bak", ".bad", ".new"})
      std::remove((path_ + suffix).c_str());
    rmdir(dir_.c_str());
  }
  // Returns what the script prints on its standard output. If it cannot be started the result is
  // empty, which fails the caller's comparison.
  std::string python(std::string const& file) {
    std::string command = "python3 " + testing_shell::shellWord(ZORV_TEST_DATA "/read_views.py") + " " +
                          testing_shell::shellWord(file);
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
      pclose(p);
    }
    return out;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(ViewsTest, AFileIsReadWholeOrNotAtAll) {
  OldMessage good;
  good.setU32("prefs-statusBar", 1);
  string flat = good.flattenCompact();
  struct Case {
    const char* what;
    std::string bytes;
    bool parsed;
    bool movedAside;
  } cases[] = {
      {"zero bytes", "", false, false},
      {"a whole message", std::string(flat.data(), flat.size()), true, false},
      {"cut short", std::string(flat.data(), flat.size() - 1), false, true},
      {"garbage", std::string("\x05\x01zzzzzzzz", 10), false, true},
  };
  for (Case const& c : cases) {
    writeFile(path_, c.bytes);
    OldMessage read = readViewsFile(path_.c_str());
    // An unparsed file shows up as an empty message, the same answer as for a missing one; only
    // the ".bad" copy tells damage from absence. A file of zero bytes leaves no such copy.
    EXPECT_EQ(read.empty(), !c.parsed) << c.what;
    if (c.parsed) {
      EXPECT_EQ(read.getU32("prefs-statusBar"), 1u) << c.what;
    }
    EXPECT_EQ(exists(path_ + ".bad"), c.movedAside) << c.what;
    if (c.movedAside) {
      EXPECT_EQ(readFile(path_ + ".bad"), c.bytes) << c.what << ": kept as it was";
    }
    // Otherwise the copy from this case would satisfy the check of the next one.
    std::remove((path_ + ".bad").c_str());
  }
  std::remove(path_.c_str());
  EXPECT_TRUE(readViewsFile(path_.c_str()).empty()) << "a missing file";
}

TEST_F(ViewsTest, WritesArePrivateAtomicAndKeepThePreviousFile) {
  OldMessage first;
  first.set("window-placement", placementBytes(Rect(10, 20, 410, 320)));
  first.setU32("prefs-autoConnect", 1);
  ASSERT_TRUE(writeViewsFile(path_.c_str(), first));
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The last eleven numbers are the placement's fields in order: length 44, flags 0, show command
  // 1, two zero points, then the rectangle 10 20 410 320.
  EXPECT_EQ(python(path_), "prefs-autoConnect 4\nwindow-placement 44 44 0 1 0 0 0 0 10 20 410 320\n");
  EXPECT_FALSE(exists(path_ + ".bak"));

  OldMessage second;
  second.setU32("prefs-autoConnect", 0);
  ASSERT_TRUE(writeViewsFile(path_.c_str(), second));
  EXPECT_EQ(readViewsFile((path_ + ".bak").c_str()), first);
  EXPECT_EQ(readViewsFile(path_.c_str()), second);

  // A write that fails after the new content is written, before it replaces the file.
  failViewsWriteBeforeRenameForTesting(true);
  stdout_capture::begin();
  EXPECT_FALSE(writeViewsFile(path_.c_str(), first));
  stdout_capture::end();
  EXPECT_EQ(readViewsFile(path_.c_str()), second) << "the old file is untouched";
  EXPECT_FALSE(exists(path_ + ".new")) << "no temporary file is left";
}

// The loop's frame: a resizable TopWindow of 400x300 whose hook saves the views and quits on
// WM_USER + 1, which the factory posts once the frame exists.
std::string savePath;

// A plain function carries no state of its own, so the path comes through savePath, which
// GuiLoopTest sets before the loop runs.
bool frameHook(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg != WM_USER + 1)
    return false;
  saveViewsAndQuit(savePath.c_str());
  *result = 0;
  return true;
}

// Keeps its own reference to the frame, so the test can still inspect the window after the loop
// has returned.
class FrameFactory : public RefCountedAs<TopWindowFactory> {
 public:
  IWindow* create() override {
    frame = createTopWindow(nullptr, "zorv sampler", nullptr, 0, 0, true, Point{400, 300});
    if (!frame)
      return nullptr;
    frame->setMessageHook(frameHook);
    IWindow* window = frame->getWindow();
    // Posted rather than sent: the message waits in the queue, so the hook cannot save and quit
    // before create() has returned.
    window->postMessage(WM_USER + 1, 0, 0);
    // The returned pointer carries a reference of its own, separate from the one held through
    // frame.
    window->addRef();
    return window;
  }
  ref_ptr<TopWindow> frame;
};

class NoFrame : public RefCountedAs<TopWindowFactory> {
 public:
  IWindow* create() override { return nullptr; }
};

class GuiLoopTest : public ViewsTest {
 protected:
  void SetUp() override {
    // The base runs first because savePath is copied from the path_ it makes.
    ViewsTest::SetUp();
    platform::headless::install();
    savePath = path_;
  }
};

// The expected rectangles follow from a 1024x768 desktop. Centred, the 400x300 frame starts at
// (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234. The stored one at 3000, 2000 keeps its size
// and ends in the bottom right corner, at 1024 - 400 = 624 and 768 - 300 = 468.
TEST_F(GuiLoopTest, TheFrameIsPlacedFromTheViewsAndItsPlacementSavedOnTheWayOut) {
  struct Case {
    const char* what;
    string stored;
    Rect want;
  } cases[] = {
      {"no placement: centred", string(), Rect(312, 234, 712, 534)},
      {"44 bytes: restored", placementBytes(Rect(30, 40, 530, 440)), Rect(30, 40, 530, 440)},
      {"43 bytes: centred", placementBytes(Rect(30, 40, 530, 440)).substr(0, 43), Rect(312, 234, 712, 534)},
      {"45 bytes: centred", placementBytes(Rect(30, 40, 530, 440)) + "x", Rect(312, 234, 712, 534)},
      {"off the desktop: moved onto it", placementBytes(Rect(3000, 2000, 3400, 2300)),
       Rect(624, 468, 1024, 768)},
  };
  for (Case const& c : cases) {
    OldMessage views;
    // The first case leaves the entry out altogether instead of storing an empty value.
    if (!c.stored.empty())
      views.set("window-placement", c.stored);
    ref_ptr<FrameFactory> factory = new FrameFactory;
    EXPECT_EQ(runGuiLoop(factory, views), 0) << c.what;
    ASSERT_TRUE(factory->frame) << c.what;
    EXPECT_TRUE(factory->frame->getWindow()->isVisible()) << c.what;
    WINDOWPLACEMENT now{};
    // GetWindowPlacement expects the length to be filled in by the caller.
    now.length = 44;
    ASSERT_TRUE(GetWindowPlacement(factory->frame->getWindow()->getHandle(), &now));
    EXPECT_EQ(Rect(now.rcNormalPosition), c.want) << c.what;
    OldMessage saved = readViewsFile(path_.c_str());
    WINDOWPLACEMENT stored{};
    ASSERT_TRUE(decodePlacement(*saved.find("window-placement"), &stored)) << c.what;
    EXPECT_EQ(Rect(stored.rcNormalPosition), c.want) << c.what;
    // The window outlives the loop, so it is destroyed and its remaining messages are drained
    // before the next case makes another.
    factory->frame->getWindow()->destroy();
    platform::pumpUntilIdle();
  }
}

TEST_F(GuiLoopTest, AnUnwritableDirectoryIsSaidAndTheQuitPostedAnyway) {
  stdout_capture::begin();
  // The "missing" folder does not exist under the test's directory, so the write has nowhere to
  // go.
  saveViewsAndQuit((dir_ + "/missing/zorv.viw").c_str());
  std::string said = stdout_capture::end();
  EXPECT_NE(said.find("cannot write the views file"), std::string::npos) << said;
  MSG m;
  // Taking the message off the queue proves it was posted and keeps it from ending a later test's
  // loop.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
}

TEST_F(GuiLoopTest, WithoutATopWindowTheLoopEndsAtOnce) {
  ref_ptr<NoFrame> factory = new NoFrame;
  stdout_capture::begin();
  // The result is 1 here, against 0 for a loop that ran and was quit.
  EXPECT_EQ(runGuiLoop(factory, OldMessage()), 1);
  stdout_capture::end();
}

}  // namespace
