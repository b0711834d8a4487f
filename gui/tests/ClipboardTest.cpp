// The toolkit's clipboard over the headless platform clipboard: UTF-8 text both ways, the viewer
// chain (viewers before and after it told of changes, a removed viewer's successor taking its
// place, leaving the chain when it goes), file lists of copies in a temporary directory that goes
// with the next change, a clipboard held open by another window, and the type watcher that names
// the first object of an export document and leaves every other text unread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/BaseContext.h"
#include "base/MemberListener.h"
#include "base/OldMessage.h"
#include "base/Subscription.h"
#include "common/files/TempFiles.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/transfer/PlatformClipboard.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "runtime/Ostream.h"

namespace {

// Viewers written as the chain asks of every viewer: record WM_DRAWCLIPBOARD, pass both chain
// messages on, take the successor of a removed next window.
struct Viewer {
  HWND next = nullptr;
  int draws = 0;
};
std::map<HWND, Viewer>& viewers() {
  static std::map<HWND, Viewer> all;
  return all;
}

LRESULT CALLBACK viewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = viewers().find(hwnd);
  if (it == viewers().end())
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  Viewer& v = it->second;
  if (msg == WM_DRAWCLIPBOARD) {
    ++v.draws;
    if (v.next)
      SendMessageW(v.next, msg, wParam, lParam);
    return 0;
  }
  if (msg == WM_CHANGECBCHAIN) {
    if (reinterpret_cast<HWND>(wParam) == v.next)
      v.next = reinterpret_cast<HWND>(lParam);
    else if (v.next)
      SendMessageW(v.next, msg, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Counter final : public RefCounted {
 public:
  void onEvent(IEvent*) { ++count; }
  int count = 0;
};

std::string tempPath(const char* name) {
  return std::string(tempDirectory().c_str()) + name;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class ToolkitClipboardTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    context_.emplace();
    WNDCLASSW wc{};
    wc.lpfnWndProc = viewerProc;
    wc.lpszClassName = u"cbviewer";
    RegisterClassW(&wc);
    clearPlatformClipboard();
  }
  void TearDown() override {
    releaseClipboard();
    // The file and debug lines written meanwhile go out now, not into a later test's capture.
    cout.flush();
    for (auto& [hwnd, v] : viewers())
      leaveViewer(hwnd);
    for (auto& [hwnd, v] : viewers())
      DestroyWindow(hwnd);
    viewers().clear();
    context_.reset();
    guitest::GuiTest::TearDown();
  }
  // Joins the chain as its new head, as any program's viewer does.
  HWND joinViewer() {
    HWND hwnd = CreateWindowExW(0, u"cbviewer", u"viewer", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    viewers()[hwnd] = Viewer{};
    HWND next = SetClipboardViewer(hwnd);
    viewers()[hwnd].next = next;
    viewers()[hwnd].draws = 0;
    return hwnd;
  }
  void leaveViewer(HWND hwnd) { ChangeClipboardChain(hwnd, viewers()[hwnd].next); }
  static void clearPlatformClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
  // Another program's change: some window opens, empties and fills the clipboard.
  static void changeByOthers(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  }
  // The paths of the file list on the clipboard.
  static std::vector<std::string> filesOnClipboard() {
    std::vector<std::string> out;
    auto drop = static_cast<HDROP>(getClipboard()->getData(CF_HDROP));
    if (!drop)
      return out;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      WCHAR name[512];
      DragQueryFileW(drop, i, name, 512);
      std::string utf8;
      for (const WCHAR* p = name; *p; ++p)
        utf8 += char(*p);  // the test's names are ASCII
      out.push_back(utf8);
    }
    return out;
  }
  std::optional<BaseContext> context_;
};

TEST_F(ToolkitClipboardTest, TextGoesOnAsItsUtf8BytesAndComesBackUnchanged) {
  Clipboard* clipboard = getClipboard();
  ASSERT_NE(dynamic_cast<PlatformClipboard*>(clipboard), nullptr);
  clipboard->setText("Grüße ✓ \xF0\x9F\x93\xA1");
  EXPECT_EQ(std::string(clipboard->getText().c_str()), "Grüße ✓ \xF0\x9F\x93\xA1");
  // CF_TEXT holds exactly the bytes and one NUL; the wide form is made from them.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(GlobalSize(narrow), std::strlen("Grüße ✓ \xF0\x9F\x93\xA1") + 1);
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"Grüße ✓ \U0001F4E1");
  GlobalUnlock(wide);
  CloseClipboard();
  // Another program's text comes in as it is; clearing leaves nothing.
  changeByOthers("plain");
  EXPECT_EQ(clipboard->getText(), "plain");
  clipboard->clear();
  EXPECT_EQ(clipboard->getText(), "");
  EXPECT_EQ(clipboard->getData(CF_TEXT), nullptr);
}

TEST_F(ToolkitClipboardTest, EveryChangeIsAnnouncedAndViewersOnBothSidesAreTold) {
  HWND before = joinViewer();
  Clipboard* clipboard = getClipboard();
  ref_ptr<Counter> counter = new Counter;
  ref_ptr<Subscription> s =
      subscribe(clipboard->changeEvent(), makeListener(counter.get(), &Counter::onEvent));
  HWND after = joinViewer();
  clipboard->setText("ours");
  EXPECT_EQ(counter->count, 1);
  changeByOthers("theirs");
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(viewers()[before].draws, 2);
  EXPECT_EQ(viewers()[after].draws, 2);
  ASSERT_TRUE(clipboard->setData(RegisterClipboardFormatW(u"zorv sample"), "abc", 3));
  EXPECT_EQ(counter->count, 3);
  EXPECT_EQ(viewers()[before].draws, 3);
}

TEST_F(ToolkitClipboardTest, ARemovedNextViewerIsReplacedByItsSuccessor) {
  HWND first = joinViewer();
  HWND second = joinViewer();
  auto* clipboard = static_cast<PlatformClipboard*>(getClipboard());
  EXPECT_EQ(clipboard->nextViewer(), second);
  leaveViewer(second);
  EXPECT_EQ(clipboard->nextViewer(), first);
  clipboard->setText("x");
  EXPECT_EQ(viewers()[first].draws, 1);
  EXPECT_EQ(viewers()[second].draws, 0);
  // A removal further down is passed on: the first viewer leaves behind the second's place.
  HWND third = joinViewer();  // head: third -> clipboard -> first
  leaveViewer(first);
  EXPECT_EQ(clipboard->nextViewer(), nullptr);
  clipboard->setText("y");
  EXPECT_EQ(viewers()[third].draws, 1);
  EXPECT_EQ(viewers()[first].draws, 1);
}

TEST_F(ToolkitClipboardTest, TheClipboardLeavesTheChainWhenItGoes) {
  HWND earlier = joinViewer();
  getClipboard();
  HWND later = joinViewer();  // later -> clipboard -> earlier
  releaseClipboard();
  // Both viewers still hear every change: the chain closed over the place the clipboard left.
  changeByOthers("after");
  EXPECT_EQ(viewers()[later].draws, 1);
  EXPECT_EQ(viewers()[earlier].draws, 1);
  EXPECT_EQ(viewers()[later].next, earlier);
}

TEST_F(ToolkitClipboardTest, AClipboardHeldOpenElsewhereFailsQuietly) {
  Clipboard* clipboard = getClipboard();
  clipboard->setText("kept");
  HWND other = joinViewer();
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_FALSE(clipboard->setData(CF_TEXT, "new", 4));
  EXPECT_EQ(clipboard->getText(), "");
  EXPECT_EQ(clipboard->getData(CF_TEXT), nullptr);
  clipboard->setFiles({"/nonexistent"}, false);
  CloseClipboard();
  EXPECT_EQ(clipboard->getText(), "kept");
}

TEST_F(ToolkitClipboardTest, FileListsHoldCopiesThatGoWithTheNextChange) {
  std::string a = tempPath("dnd-test-a.txt");
  std::string dir = tempPath("dnd-test-dir");
  writeFile(a, "alpha");
  ::mkdir(dir.c_str(), 0700);
  writeFile(dir + "/inner", "beta");
  Clipboard* clipboard = getClipboard();
  clipboard->setFiles({string(a.c_str()), string((dir + "/").c_str())}, false);
  std::vector<std::string> files = filesOnClipboard();
  ASSERT_EQ(files.size(), 2u);
  // The user's files stay where they are: only copies are on the clipboard.
  EXPECT_TRUE(exists(a));
  EXPECT_TRUE(exists(dir + "/inner"));
  EXPECT_EQ(files[0].substr(files[0].rfind('/') + 1), "dnd-test-a.txt");
  EXPECT_EQ(files[1].substr(files[1].rfind('/') + 1), "dnd-test-dir");
  EXPECT_TRUE(exists(files[1] + "/inner"));
  std::string folder = files[0].substr(0, files[0].rfind('/'));
  EXPECT_TRUE(exists(folder));
  // Text over the file list: its directory goes, the originals stay.
  clipboard->setText("text");
  EXPECT_FALSE(exists(folder));
  EXPECT_TRUE(exists(a));

  // The caller's own files are moved.
  clipboard->setFiles({string(a.c_str())}, true);
  files = filesOnClipboard();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(exists(a));
  EXPECT_TRUE(exists(files[0]));
  // An empty list changes nothing.
  clipboard->setFiles({}, false);
  EXPECT_EQ(filesOnClipboard(), files);
  // A list of which nothing can be copied changes nothing either.
  clipboard->setFiles({"/nonexistent/zorv-none"}, false);
  EXPECT_EQ(filesOnClipboard(), files);
  changeByOthers("x");
  EXPECT_FALSE(exists(files[0]));
  ::unlink((dir + "/inner").c_str());
  ::rmdir(dir.c_str());
}

TEST_F(ToolkitClipboardTest, DropFilesBlocksFollowTheLayout) {
  string block;
  ASSERT_TRUE(buildDropFiles({"/a", "/ü"}, block));
  const unsigned char expected[] = {20, 0, 0, 0,   0, 0,   0, 0, 0, 0,   0, 0,    0, 0, 0, 0, 1,
                                    0,  0, 0, '/', 0, 'a', 0, 0, 0, '/', 0, 0xFC, 0, 0, 0, 0, 0};
  ASSERT_EQ(block.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(block.c_str(), expected, sizeof expected), 0);
  string untouched = "kept";
  EXPECT_FALSE(buildDropFiles({"/a", ""}, untouched));
  EXPECT_FALSE(buildDropFiles({"/bad\xFF"}, untouched));
  EXPECT_EQ(untouched, "kept");
  ASSERT_TRUE(buildDropFiles({}, block));
  EXPECT_EQ(block.size(), 22u);
}

constexpr char exportDocument[] =
    "<?xml version=\"1.0\" ?>\r\n<zorv version=\"1.0\">\r\n"
    "<Device><sys-name>pc-1</sys-name></Device>\r\n<Device><sys-name>pc-2</sys-name></Device>\r\n</zorv>\r\n";

TEST_F(ToolkitClipboardTest, TheWatcherNamesTheFirstObjectOfAnExportDocumentOnly) {
  ClipboardTypeWatcher* watcher = getClipboardTypeWatcher();
  ref_ptr<Counter> counter = new Counter;
  ref_ptr<Subscription> s = subscribe(watcher->changeEvent(), makeListener(counter.get(), &Counter::onEvent));
  getClipboard()->setText(exportDocument);
  EXPECT_EQ(watcher->getTypeName(), "Device");
  EXPECT_EQ(counter->count, 1);
  ref_ptr<IXmlStore> store = watcher->openStore();
  OldMessage first, second;
  ASSERT_TRUE(store->next(first));
  ASSERT_TRUE(store->next(second));
  EXPECT_EQ(second.getString("sys-name"), "pc-2");

  struct Case {
    const char* what;
    std::string text;
  };
  std::string big = std::string("<zorv>") + "<Device><sys-name>n</sys-name></Device>";
  while (big.size() < 10u << 20)
    big += "<Device><sys-name>more</sys-name></Device>";
  big += "</zorv>";
  const Case ordinary[] = {
      {"plain text", "just some words"},
      {"root later in the text", "see <zorv><Device/></zorv>"},
      {"another root", "<?xml version=\"1.0\"?><zorvish><Device/></zorvish>"},
      {"declaration without end", "<?xml version=\"1.0\" <zorv><Device/></zorv>"},
      {"entity declaration",
       "<?xml version=\"1.0\"?><!DOCTYPE zorv [<!ENTITY a \"b\">]><zorv><Device/></zorv>"},
      {"broken document", "<zorv><Device><sys-name>x</Device>"},
      {"a 10 MB export", big},
  };
  for (const Case& c : ordinary) {
    SCOPED_TRACE(c.what);
    getClipboard()->setText(string(c.text.c_str(), unsigned(c.text.size())));
    EXPECT_EQ(watcher->getTypeName(), "");
    EXPECT_EQ(counter->count, 1);
  }
  // Blanks and a byte-order mark before the declaration still make an export document.
  getClipboard()->setText("\xEF\xBB\xBF \r\n<zorv><Interface><sys-name>e0</sys-name></Interface></zorv>");
  EXPECT_EQ(watcher->getTypeName(), "Interface");
  EXPECT_EQ(counter->count, 2);
  // An export of no objects names no type, but is announced.
  getClipboard()->setText("<zorv version=\"1\"></zorv>");
  EXPECT_EQ(watcher->getTypeName(), "");
  EXPECT_EQ(counter->count, 3);
}

TEST(ExportRootTest, OnlyTextsStartingWithTheRootElementCount) {
  const std::pair<const char*, bool> cases[] = {
      {"<zorv>", true},
      {"<zorv/>", true},
      {"<zorv version=\"1\">", true},
      {"  \n<zorv>", true},
      {"<?xml ?><zorv>", true},
      {"<zorv", false},
      {"<zorva>", false},
      {"", false},
      {"<?xml", false},
      {"x<zorv>", false},
      {"<!-- c --><zorv>", false},
  };
  for (auto [text, expected] : cases)
    EXPECT_EQ(beginsWithExportRoot(text), expected) << text;
}

}  // namespace
