// Drag and drop between two X windows of the program, driven by xdotool: the button's implicit
// grab sends every motion to the window it was pressed in, and the drag loop finds the target by
// the screen point; Escape cancels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "XvfbFixture.h"
#include "platform/Loop.h"

namespace x11test {
namespace {

// The log a test reads after the drag: Target appends "enter x,y", "leave" and "drop x,y" in call
// order, and SetUp empties it.
std::vector<std::string> seen;
// Run once when a target is entered (while the drag loop waits for more input).
std::string onEnterCommand;

// Logs enter, leave and drop, and accepts each as a copy. Release only counts down and frees
// nothing, because the object is a member of the fixture.
class Target final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    seen.push_back("enter " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    *effect = DROPEFFECT_COPY;
    if (!onEnterCommand.empty()) {
      // In the background: the loop must keep running to see what it does.
      std::string command = onEnterCommand + " &";
      // Cleared after the copy is taken, so entering the target again does not run it twice.
      onEnterCommand.clear();
      // With "&" the shell returns at once, so 0 only says that the command was started.
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return S_OK;
  }
  // Not logged, since the number of motions varies; the tests can then count on exactly two
  // entries.
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    seen.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    seen.push_back("drop " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  ULONG count = 1;
};

// Decides how the drag ends, from the Escape flag and the button state.
class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Tested before the left button, so Escape cancels even if the button is already up.
    if (escape || (keys & MK_RBUTTON))
      return DRAGDROP_S_CANCEL;
    // Still held, the drag goes on; once MK_LBUTTON is gone, it ends in a drop.
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  ULONG count = 1;
};

// An empty payload: Target never looks at the data object, so every data method can refuse.
class Data final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  ULONG count = 1;
};

Source source;
Data data;
// 0 is neither DRAGDROP_S_DROP nor DRAGDROP_S_CANCEL, so a drag that never ran cannot pass for a
// finished one.
HRESULT result = 0;
bool ran = false;

LRESULT CALLBACK sourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // `ran` lets only the first press of a test start a drag.
  if (msg == WM_LBUTTONDOWN && !ran) {
    ran = true;
    DWORD effect = 0;
    // Returns only when the drag is over, so this handler stays on the stack while Target and
    // Source are called.
    result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class X11DragTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    // A skip or fatal failure in the base SetUp does not leave this one; the handles then stay
    // null, which TearDown checks.
    if (IsSkipped() || HasFatalFailure())
      return;
    registerTestClass(u"x11dragsource", sourceProc, COLOR_WINDOW);
    registerTestClass(u"x11dragtarget", DefWindowProcW, COLOR_WINDOW);
    // The source spans x 100 to 300 and the target 400 to 600, so the pointer crosses a gap
    // between them.
    from_ = CreateWindowExW(0, u"x11dragsource", u"source", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200,
                            100, nullptr, nullptr, nullptr, nullptr);
    to_ = CreateWindowExW(0, u"x11dragtarget", u"target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 100, 200,
                          100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(RegisterDragDrop(to_, &target_), S_OK);
    seen.clear();
    onEnterCommand.clear();
    ran = false;
    result = 0;
    settle();
  }
  void TearDown() override {
    if (to_)
      DestroyWindow(to_);
    if (from_)
      DestroyWindow(from_);
    X11Test::TearDown();
  }
  // Turns a client point into the "x y" screen pair that xdotool mousemove takes.
  std::string screenAt(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
  }
  HWND from_ = nullptr, to_ = nullptr;
  Target target_;
};

TEST_F(X11DragTest, ADragFromOneWindowDropsOnTheOther) {
  std::string start = screenAt(from_, 20, 20), middle = screenAt(to_, 30, 30), end = screenAt(to_, 50, 40);
  ASSERT_EQ(run("xdotool mousemove --sync " + start + " mousedown 1 mousemove --sync " + middle +
                " mousemove --sync " + end + " mouseup 1"),
            0);
  settle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, DRAGDROP_S_DROP);
  // Motion may come merged: the target is entered somewhere on the way, and the drop is where
  // the button went up.
  POINT drop{50, 40};
  ClientToScreen(to_, &drop);
  ASSERT_EQ(seen.size(), 2u);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(seen[0].rfind("enter ", 0), 0u) << seen[0];
  EXPECT_EQ(seen[1], "drop " + std::to_string(drop.x) + "," + std::to_string(drop.y));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(X11DragTest, EscapeCancelsTheDrag) {
  std::string start = screenAt(from_, 20, 20), middle = screenAt(to_, 30, 30);
  // Escape comes once the target is entered, while the button is still down.
  onEnterCommand = "xdotool key Escape mouseup 1";
  ASSERT_EQ(run("xdotool mousemove --sync " + start + " mousedown 1 mousemove --sync " + middle), 0);
  settle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, DRAGDROP_S_CANCEL) << std::hex << result;
  // Enter and leave only: a cancelled drag must not reach Drop, though the button is released
  // right after Escape.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "leave");
}

}  // namespace
}  // namespace x11test
