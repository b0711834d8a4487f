// The clipboard on the headless display: opening by one window at a time, emptying makes the
// opener the owner, text in either format given in both, viewers told of every change in their
// chain, format names registered once, memory blocks and their misuse.
#include <gtest/gtest.h>

#include <cstring>

#include "MessageTrace.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"
#include "platform/system/Text.h"

using trace::CheckL;
using trace::CheckW;
using trace::expectSequence;
using trace::Log;

namespace {

// Exercises the clipboard calls and the global memory blocks that carry their data, using two
// top-level windows that compete for one clipboard. Four helpers move bytes and text into and out
// of blocks; the fixture makes the windows and empties the clipboard, so each test starts without
// data or logged messages. Data goes in by open, empty, set and close, in that order. A block
// belongs to the test until SetClipboardData accepts it, and to the clipboard afterwards. Viewer
// notifications are checked through the shared message log.
HGLOBAL block(const void* bytes, std::size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = GlobalLock(h);
  std::memcpy(p, bytes, size);
  GlobalUnlock(h);
  return h;
}

// The size is in bytes and counts the terminator: u"ours" is 4 units, so the block holds 10 bytes.
HGLOBAL wideBlock(const std::u16string& text) {
  return block(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// The text is copied out before the unlock, as the pointer is only good while the block is locked.
// A handle that cannot be locked reads as empty text, so a caller that must tell the two apart
// checks the handle itself.
std::u16string wideOf(HANDLE h) {
  auto* p = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string out = p ? p : u"";
  GlobalUnlock(h);
  return out;
}

std::string narrowOf(HANDLE h) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::string out = p ? p : "";
  GlobalUnlock(h);
  return out;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    Log::get().reset();
    trace::registerClass(u"clip");
    a_ = trace::create("a", u"clip", WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 100, 100);
    b_ = trace::create("b", u"clip", WS_OVERLAPPEDWINDOW, nullptr, 0, 0, 100, 100);
    // Whatever an earlier test left behind goes.
    ASSERT_TRUE(OpenClipboard(a_));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    // Cleared last, so that creating the windows and emptying the clipboard leave no entries for a
    // test to trip over.
    Log::get().clear();
  }
  void TearDown() override {
    // A failed ASSERT can leave the clipboard open, which would make the next SetUp fail to open
    // it. If no window has it open, it is opened here first so that the close has something to
    // match.
    if (GetOpenClipboardWindow() || OpenClipboard(nullptr))
      CloseClipboard();
    DestroyWindow(a_);
    DestroyWindow(b_);
    Log::get().reset();
  }
  HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(ClipboardTest, OneWindowHoldsItOpenAndEmptyingMakesItTheOwner) {
  ASSERT_TRUE(OpenClipboard(a_));
  EXPECT_EQ(GetOpenClipboardWindow(), a_);
  // Another window cannot open it meanwhile; nor can another thread.
  EXPECT_FALSE(OpenClipboard(b_));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Starts as TRUE, so the check below fails if the thread never stores its answer.
  BOOL fromThread = TRUE;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID out) -> DWORD {
        *static_cast<BOOL*>(out) = OpenClipboard(nullptr);
        return 0;
      },
      &fromThread, 0, nullptr);
  // The thread writes to a local of this test, so it has to finish before that local is read.
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_FALSE(fromThread);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), a_);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  // Closed, it opens for anyone.
  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_TRUE(CloseClipboard());
  // Calls that need it open fail when it is not.
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, block("x", 2)), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST_F(ClipboardTest, TextInOneFormatIsGivenInBoth) {
  // The texts cover each UTF-8 length: ü and ß take 2 bytes, ✓ takes 3 and U+1F600 takes 4, being
  // a surrogate pair in UTF-16. The empty text is a block with just its terminator.
  struct Case {
    UINT format;
    std::u16string text;
  } const cases[] = {
      {CF_UNICODETEXT, u"Grüße ✓"},
      {CF_TEXT, u"Grüße ✓"},
      {CF_UNICODETEXT, u"A\U0001F600B"},
      {CF_TEXT, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    ASSERT_TRUE(OpenClipboard(a_));
    ASSERT_TRUE(EmptyClipboard());
    std::string utf8 = platform::toU8(c.text);
    HGLOBAL h = c.format == CF_TEXT ? block(utf8.c_str(), utf8.size() + 1) : wideBlock(c.text);
    EXPECT_EQ(SetClipboardData(c.format, h), h);
    // The clipboard holds it now: its former owner cannot free it.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(wideOf(GetClipboardData(CF_UNICODETEXT)), c.text);
    EXPECT_EQ(narrowOf(GetClipboardData(CF_TEXT)), utf8);
    // A registered format without data gives null even while text is there.
    EXPECT_EQ(GetClipboardData(RegisterClipboardFormatW(u"zorv absent")), nullptr);
    ASSERT_TRUE(CloseClipboard());
  }
}

TEST_F(ClipboardTest, ViewersHearEveryChangeAndTheChainIsKept) {
  Log::get().only({WM_DRAWCLIPBOARD, WM_CHANGECBCHAIN});
  EXPECT_EQ(SetClipboardViewer(a_), nullptr);
  // The newest viewer becomes the head and gets back the former head, which it is to pass messages
  // on to.
  EXPECT_EQ(SetClipboardViewer(b_), a_);
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_UNICODETEXT, wideBlock(u"ours"));
  ASSERT_TRUE(CloseClipboard());
  // Opening and closing without a change tells nobody.
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(CloseClipboard());
  // a_ is not the head, so b_ is told of its removal, with a null next window as a_ was last.
  // These windows pass nothing on, so a_ never hears of the "ours" change.
  ChangeClipboardChain(a_, nullptr);
  ChangeClipboardChain(b_, nullptr);
  // With the chain empty a change reaches nobody.
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  // A new viewer is told at once.
  expectSequence("viewer chain", {{"a", WM_DRAWCLIPBOARD},
                                  {"b", WM_DRAWCLIPBOARD},
                                  {"b", WM_DRAWCLIPBOARD, CheckW, WPARAM(a_)},
                                  {"b", WM_CHANGECBCHAIN, CheckW | CheckL, WPARAM(a_), 0}});
}

TEST_F(ClipboardTest, FormatNamesAreRegisteredOnce) {
  UINT first = RegisterClipboardFormatW(u"Zorv Object List");
  EXPECT_GE(first, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"zorv object list"), first);
  UINT second = RegisterClipboardFormatW(u"Zorv Other");
  EXPECT_NE(second, first);
  EXPECT_GE(second, 0xC000u);
  WCHAR name[64];
  // The length leaves out the terminator, and the name keeps the spelling first registered.
  EXPECT_EQ(GetClipboardFormatNameW(first, name, 64), 16);
  EXPECT_EQ(std::u16string(name), u"Zorv Object List");
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
  EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
  // Private formats hold any bytes.
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  // The leading zero would cut the data short if it were copied as a string.
  const unsigned char bytes[] = {0, 1, 2, 0xFF};
  SetClipboardData(first, block(bytes, 4));
  EXPECT_TRUE(IsClipboardFormatAvailable(first));
  EXPECT_FALSE(IsClipboardFormatAvailable(second));
  HANDLE got = GetClipboardData(first);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(GlobalSize(got), 4u);
  EXPECT_EQ(std::memcmp(GlobalLock(got), bytes, 4), 0);
  GlobalUnlock(got);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, MemoryBlocksAndTheirMisuse) {
  // GHND asks for zeroed memory, hence the check of the last byte.
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0);
  // FALSE has two meanings: with last error 0 the lock count has just reached zero, with
  // ERROR_NOT_LOCKED there was no lock to release.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // Stale and made-up handles fail without being followed.
  for (HGLOBAL bad : {h, reinterpret_cast<HGLOBAL>(std::uintptr_t(0x1234)), HGLOBAL(nullptr)}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GlobalSize(bad), 0u);
    // GlobalFree gives the handle back on failure and null on success.
    EXPECT_EQ(GlobalFree(bad), bad);
    // Opened so that a refusal comes from the handle and not from a closed clipboard.
    ASSERT_TRUE(OpenClipboard(a_));
    EXPECT_EQ(SetClipboardData(CF_TEXT, bad), nullptr);
    ASSERT_TRUE(CloseClipboard());
  }
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 40), nullptr);
}

}  // namespace
