// The drag loop on the headless display as call sequences: what the source and the targets hear
// for a drag over a registered window (enter, overs, drop with screen points and keys), leaving
// it, Escape and the right button, a rejecting target, a nudge of the capture window, timers
// running inside the loop, a registered ancestor, a target destroyed under the drag, and calls
// that start no loop at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> all;
  return all;
}

void note(const std::string& what) {
  calls().push_back(what);
}

std::string at(POINTL pt, DWORD keys) {
  return std::to_string(pt.x) + "," + std::to_string(pt.y) + " keys " + std::to_string(keys);
}

class Target final : public IDropTarget {
 public:
  explicit Target(std::string name, DWORD answer = DROPEFFECT_COPY) : name(std::move(name)), answer(answer) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  HRESULT DragEnter(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
    note(name + " enter " + at(pt, keys) + " offered " + std::to_string(*effect));
    *effect = answer;
    if (onEnter)
      onEnter();
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    note(name + " over " + at(pt, keys));
    *effect = answer;
    return S_OK;
  }
  HRESULT DragLeave() override {
    note(name + " leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
    note(name + " drop " + at(pt, keys));
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::string name;
  DWORD answer;
  std::function<void()> onEnter;
  int count = 1;
};

class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (eachStep)
      eachStep();
    if (escape || (keys & MK_RBUTTON))
      return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    note("feedback " + std::to_string(effect));
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::function<void()> eachStep;
  int count = 1;
};

// The data is only passed along by the loop.
class Data final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  int count = 1;
};

struct DragResult {
  HRESULT hr = 0;
  DWORD effect = 99;
  bool ran = false;
};

Source* currentSource = nullptr;
Data* currentData = nullptr;
DragResult* currentResult = nullptr;
std::function<void()> afterTimer;

// The source window starts the drag from its button press, as widgets do.
LRESULT CALLBACK sourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN && currentResult && !currentResult->ran) {
    currentResult->ran = true;
    currentResult->hr =
        DoDragDrop(currentData, currentSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &currentResult->effect);
    return 0;
  }
  if (msg == WM_TIMER) {
    note("timer");
    KillTimer(hwnd, wParam);
    if (afterTimer)
      afterTimer();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class DragLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    calls().clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = sourceProc;
    wc.lpszClassName = u"dragsource";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"dragplain";
    RegisterClassW(&wc);
    source_ = make(u"dragsource", 0, 0);
    target_ = make(u"dragplain", 200, 0);
    child_ = CreateWindowExW(0, u"dragplain", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, target_, nullptr,
                             nullptr, nullptr);
    other_ = make(u"dragplain", 400, 0);
    currentSource = &dragSource_;
    currentData = &data_;
    currentResult = &result_;
  }
  void TearDown() override {
    for (HWND h : {source_, target_, other_})
      DestroyWindow(h);
    currentResult = nullptr;
    afterTimer = nullptr;
    platform::pumpUntilIdle();
  }
  static HWND make(const char16_t* cls, int x, int y) {
    HWND h = CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE, x, y, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    return h;
  }
  // Presses the left button at `from`, moves through the points and releases at the last one
  // (or not, when `release` is false: the steps end the drag).
  void drag(POINT from, std::vector<POINT> moves, bool release = true) {
    platform::inputPointerMove(from);
    platform::inputButton(0, true);
    for (POINT p : moves)
      platform::inputPointerMove(p);
    if (release)
      platform::inputButton(0, false);
    platform::pumpUntilIdle();
  }
  std::vector<std::string> targetCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : calls())
      if (c.rfind("feedback", 0) != 0)
        out.push_back(c);
    return out;
  }
  platform::ScopedVirtualClock clock_;
  HWND source_ = nullptr, target_ = nullptr, child_ = nullptr, other_ = nullptr;
  Source dragSource_;
  Data data_;
  DragResult result_;
};

TEST_F(DragLoopTest, ADragOverATargetEntersMovesAndDropsWithScreenPointsAndKeys) {
  Target t("B");
  ASSERT_EQ(RegisterDragDrop(target_, &t), S_OK);
  drag({10, 10}, {{20, 10}, {230, 30}, {260, 55}, {270, 60}});
  EXPECT_TRUE(result_.ran);
  EXPECT_EQ(result_.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(result_.effect, DROPEFFECT_COPY);
  // The point over the child belongs to the registered parent.
  EXPECT_EQ(targetCalls(),
            (std::vector<std::string>{"B enter 230,30 keys 1 offered 3", "B over 260,55 keys 1",
                                      "B over 270,60 keys 1", "B drop 270,60 keys 0"}));
  // Feedback: none over the source window, then copy.
  ASSERT_GE(calls().size(), 2u);
  EXPECT_EQ(calls()[0], "feedback 0");
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(t.count, 2);  // the registration's reference only
  EXPECT_EQ(dragSource_.count, 1);
  EXPECT_EQ(data_.count, 1);
  RevokeDragDrop(target_);
}

TEST_F(DragLoopTest, EndsWithoutADropTableOfCases) {
  struct Case {
    const char* what;
    DWORD answer;
    std::function<void(POINT)> finish;  // what ends the drag, over the target
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"released over a rejecting target",
       DROPEFFECT_NONE,
       [](POINT) { platform::inputButton(0, false); },
       {"B enter 250,50 keys 1 offered 3", "B leave"}},
      {"Escape",
       DROPEFFECT_COPY,
       [](POINT) {
         platform::inputKey(VK_ESCAPE, true);
         platform::inputKey(VK_ESCAPE, false);
         platform::inputButton(0, false);
       },
       {"B enter 250,50 keys 1 offered 3", "B leave"}},
      {"right button",
       DROPEFFECT_COPY,
       [](POINT) {
         platform::inputButton(1, true);
         platform::inputButton(1, false);
         platform::inputButton(0, false);
       },
       {"B enter 250,50 keys 1 offered 3", "B leave"}},
      {"released after leaving",
       DROPEFFECT_COPY,
       [](POINT) {
         platform::inputPointerMove(POINT{150, 150});
         platform::inputButton(0, false);
       },
       {"B enter 250,50 keys 1 offered 3", "B leave"}},
      {"link is not among the allowed effects",
       DROPEFFECT_LINK,
       [](POINT) { platform::inputButton(0, false); },
       {"B enter 250,50 keys 1 offered 3", "B leave"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    result_ = DragResult{};
    Target t("B", c.answer);
    ASSERT_EQ(RegisterDragDrop(target_, &t), S_OK);
    platform::inputPointerMove(POINT{10, 10});
    platform::inputButton(0, true);
    platform::inputPointerMove(POINT{250, 50});
    c.finish(POINT{250, 50});
    platform::pumpUntilIdle();
    EXPECT_TRUE(result_.ran);
    EXPECT_EQ(result_.hr, DRAGDROP_S_CANCEL);
    EXPECT_EQ(result_.effect, DROPEFFECT_NONE);
    EXPECT_EQ(targetCalls(), c.expected);
    EXPECT_EQ(GetCapture(), nullptr);
    RevokeDragDrop(target_);
    EXPECT_EQ(t.count, 1);
  }
}

TEST_F(DragLoopTest, MovingBetweenTargetsLeavesOneAndEntersTheNext) {
  Target b("B"), d("D", DROPEFFECT_MOVE);
  ASSERT_EQ(RegisterDragDrop(target_, &b), S_OK);
  ASSERT_EQ(RegisterDragDrop(other_, &d), S_OK);
  drag({10, 10}, {{250, 50}, {450, 50}, {460, 50}});
  EXPECT_EQ(result_.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(result_.effect, DROPEFFECT_COPY);  // what D's Drop says it did
  EXPECT_EQ(targetCalls(), (std::vector<std::string>{"B enter 250,50 keys 1 offered 3", "B leave",
                                                     "D enter 450,50 keys 1 offered 3",
                                                     "D over 460,50 keys 1", "D drop 460,50 keys 0"}));
  std::vector<std::string> feedback;
  for (const std::string& c : calls())
    if (c.rfind("feedback", 0) == 0)
      feedback.push_back(c);
  EXPECT_EQ(feedback, (std::vector<std::string>{"feedback 0", "feedback 1", "feedback 2", "feedback 2"}));
  RevokeDragDrop(target_);
  RevokeDragDrop(other_);
}

TEST_F(DragLoopTest, ANudgeOfTheCaptureWindowAndTimersKeepComingDuringTheDrag) {
  Target t("B");
  ASSERT_EQ(RegisterDragDrop(target_, &t), S_OK);
  // A target that scrolls while the pointer rests sends the capture window a move at the same
  // place; a timer set before the drag fires while it runs (each step lets 60 ms pass).
  t.onEnter = [] {
    HWND capture = GetCapture();
    POINT p{250, 50};
    ScreenToClient(capture, &p);
    PostMessageW(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(p.x), WORD(p.y)));
  };
  // The loop waits with nothing to do until the timer fires; the rest of the drag comes after it.
  SetTimer(source_, 1, 100, nullptr);
  dragSource_.eachStep = [this] { clock_->advanceMs(60); };
  afterTimer = [] {
    platform::inputPointerMove(POINT{251, 50});
    platform::inputButton(0, false);
  };
  drag({10, 10}, {{250, 50}}, false);
  EXPECT_EQ(result_.hr, DRAGDROP_S_DROP);
  EXPECT_EQ(targetCalls(),
            (std::vector<std::string>{"B enter 250,50 keys 1 offered 3", "B over 250,50 keys 1", "timer",
                                      "B over 251,50 keys 1", "B drop 251,50 keys 0"}));
  RevokeDragDrop(target_);
}

TEST_F(DragLoopTest, ANudgeWithoutButtonsWhileTheButtonIsHeldDropsNothing) {
  // A target that scrolls while the pointer rests nudges the capture window with a move that
  // names no button; the button is still down, so the drag goes on until it is released. Each
  // target the pointer may rest over: the source's own window right after the start, another.
  struct Case {
    char const* what;
    bool overSource;
  };
  const Case cases[] = {{"the source itself", true}, {"another window", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    result_ = DragResult{};
    Target t("T");
    HWND window = c.overSource ? source_ : target_;
    ASSERT_EQ(RegisterDragDrop(window, &t), S_OK);
    POINT rest = c.overSource ? POINT{20, 10} : POINT{250, 50};
    POINT end{rest.x + 5, rest.y};
    // The nudge comes from a timer while the pointer rests; the release comes after it.
    t.onEnter = [this] {
      SetTimer(source_, 1, 100, nullptr);
      clock_->advanceMs(100);
    };
    afterTimer = [end] {
      HWND capture = GetCapture();
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(capture, &p);
      SendMessageW(capture, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(p.x), WORD(p.y)));
      platform::inputPointerMove(end);
      platform::inputButton(0, false);
    };
    drag({10, 10}, {rest}, false);
    EXPECT_EQ(result_.hr, DRAGDROP_S_DROP);
    std::vector<std::string> seen = targetCalls();
    ASSERT_FALSE(seen.empty());
    std::string drop = "T drop " + std::to_string(end.x) + "," + std::to_string(end.y) + " keys 0";
    EXPECT_EQ(seen.back(), drop);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
      EXPECT_EQ(seen[i].find("drop"), std::string::npos) << seen[i];
    RevokeDragDrop(window);
    afterTimer = nullptr;
  }
}

TEST_F(DragLoopTest, ATargetDestroyedUnderTheDragIsNoTarget) {
  auto* t = new Target("B");
  HWND doomed = target_;
  t->onEnter = [doomed] { DestroyWindow(doomed); };
  ASSERT_EQ(RegisterDragDrop(target_, t), S_OK);
  t->Release();  // the window holds it now
  drag({10, 10}, {{250, 50}, {255, 50}});
  target_ = nullptr;
  EXPECT_EQ(result_.hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(targetCalls(), (std::vector<std::string>{"B enter 250,50 keys 1 offered 3"}));
  EXPECT_EQ(t->count, 0);  // released with its window and by the loop
  delete t;
}

TEST_F(DragLoopTest, BadCallsStartNoLoop) {
  DWORD effect = 7;
  EXPECT_EQ(DoDragDrop(nullptr, &dragSource_, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(DoDragDrop(&data_, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  EXPECT_EQ(DoDragDrop(&data_, &dragSource_, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
  // A drag inside a drag is refused.
  HRESULT inner = 0;
  Target t("B");
  t.onEnter = [&] {
    DWORD e;
    inner = DoDragDrop(&data_, &dragSource_, DROPEFFECT_COPY, &e);
  };
  ASSERT_EQ(RegisterDragDrop(target_, &t), S_OK);
  drag({10, 10}, {{250, 50}});
  EXPECT_EQ(inner, E_UNEXPECTED);
  EXPECT_EQ(result_.hr, DRAGDROP_S_DROP);
  RevokeDragDrop(target_);
}

}  // namespace
