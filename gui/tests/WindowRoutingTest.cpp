// How messages reach a toolkit window: the handler first, then the Window's own handling, then
// default processing; controls' notifications turned into events on the control's own Window;
// stale or foreign user data and system controls. Each scenario is a table of the messages,
// events and handler calls in the order they happened.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "GuiBench.h"
#include "base/MemberListener.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"

namespace {

using guitest::event;
using guitest::handler;
using trace::CheckL;
using trace::CheckW;
using trace::Log;

class WindowRoutingTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A class whose own procedure records what reaches it: the stand-in for a system control
    // (subclassed) and for default processing.
    trace::registerClass(u"traced");
  }
};

TEST_F(WindowRoutingTest, ACanvasHandlerSeesCreationWhileASubclassedControlsHandlerComesInAfterIt) {
  guitest::TestWidget* canvas = widget("canvas");
  guitest::TestWidget* edit = widget("edit");
  // The watch list is filled before either window exists, because WM_NCCREATE and WM_CREATE are
  // sent from inside the create call. Set afterwards, it would miss the canvas's two creation
  // entries.
  for (auto* w : {canvas, edit})
    w->watched = {WM_NCCREATE, WM_CREATE, WM_SETTEXT};
  // The filter names both sources of entries: the bare messages come from the traced class's own
  // procedure, the handler entry from the widgets. The clear drops what was logged before the
  // windows are made.
  Log::get().only({WM_NCCREATE, WM_CREATE, WM_SETTEXT, handler(guitest::callOnMessage)});
  Log::get().clear();
  ASSERT_TRUE(canvas->createCanvas(nullptr, WS_POPUP));
  ASSERT_TRUE(edit->createOfClass(nullptr, "traced", WS_POPUP));
  SendMessageW(canvas->hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a"));
  SendMessageW(edit->hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"b"));
  // A handler entry carries the message number as its wParam, which CheckW compares. The edit's
  // creation shows only as bare messages, as its handler is not yet in place then. Its WM_SETTEXT
  // shows twice, handler first and class procedure second. The canvas has handler entries alone,
  // since its class does not trace.
  trace::expectSequence("canvas and subclassed control",
                        {
                            {"canvas", handler(guitest::callOnMessage), CheckW, WM_NCCREATE},
                            {"canvas", handler(guitest::callOnMessage), CheckW, WM_CREATE},
                            {"edit", WM_NCCREATE},
                            {"edit", WM_CREATE},
                            {"canvas", handler(guitest::callOnMessage), CheckW, WM_SETTEXT},
                            {"edit", handler(guitest::callOnMessage), CheckW, WM_SETTEXT},
                            {"edit", WM_SETTEXT},
                        });
  // The handler only watched, so "b" went on to the class procedure and was stored as the window
  // text.
  EXPECT_EQ(edit->window->getText(), "b");
  EXPECT_EQ(edit->window->getClassName(), "traced");
  EXPECT_EQ(canvas->window->getClassName(), "qendrova_canvas");
}

TEST_F(WindowRoutingTest, ASystemEditControlIsSubclassedAndItsHandlerCanTakeAMessage) {
  guitest::TestWidget* edit = widget("edit");
  ASSERT_TRUE(edit->createOfClass(nullptr, "EDIT", WS_POPUP));
  // Subclassing replaces the control's window procedure, so the handle must now name the toolkit's
  // windowProc and no longer the EDIT class's own.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit->hwnd(), GWLP_WNDPROC)), windowProc);
  edit->window->setText("typed");
  EXPECT_EQ(edit->window->getText(), "typed");
  // A returned value is the answer to the message and ends it there, while nullopt lets it pass
  // on. With WM_SETTEXT answered 1, "kept out" does not reach the EDIT control, and the text below
  // is still "typed".
  edit->react = [](UINT m, WPARAM, LPARAM) {
    return m == WM_SETTEXT ? std::optional<LRESULT>(1) : std::nullopt;
  };
  edit->window->setText("kept out");
  EXPECT_EQ(edit->window->getText(), "typed");
}

struct CommandCase {
  const char* what;
  // The notification code, sent as the high word of wParam.
  uint16_t code;
  std::vector<trace::Expect> expected;
};

TEST_F(WindowRoutingTest, ACommandIsFiredOnTheControlForItsWholeWindowItsCodeAndItsSubCode) {
  guitest::TestWidget* parent = widget("parent");
  guitest::TestWidget* control = widget("control");
  ASSERT_TRUE(parent->createCanvas(nullptr, WS_POPUP));
  ASSERT_TRUE(control->createCanvas(parent));
  // Each recorder logs the key it listens on: code as the entry, sub code as wParam.
  struct Key {
    uint32_t code, sub;
  };
  // Each listener sets 40 plus its sub code as the result, so the answer tells who spoke last: 45
  // for the key with sub code 5, 40 for a key with sub code 0. Sub code 6 has a listener too,
  // though no case sends it, so an entry with 6 would break the sequence.
  for (Key k : {Key{0, 0}, Key{WM_COMMAND, 0}, Key{WM_COMMAND, 5}, Key{WM_COMMAND, 6}, Key{WM_NOTIFY, 0}}) {
    guitest::EventRecorder* r = guitest::listen(control->window, k.code, k.sub);
    r->action = [k](WindowEvent* e) { e->result = 40 + k.sub; };
  }
  Log::get().only({event(0), event(WM_COMMAND)});
  Log::get().clear();
  // Code 0 gives two entries and not three: the sub code's step is not a second firing of
  // WM_COMMAND with 0. Code 9 also gives two, as no recorder listens on that sub code, and the
  // result stays 40.
  const CommandCase cases[] = {
      {"no notification code",
       0,
       {{"control", event(0), CheckW, 0}, {"control", event(WM_COMMAND), CheckW, 0}}},
      {"code 5",
       5,
       {{"control", event(0), CheckW, 0},
        {"control", event(WM_COMMAND), CheckW, 0},
        {"control", event(WM_COMMAND), CheckW, 5}}},
      {"code 9, nobody on it",
       9,
       {{"control", event(0), CheckW, 0}, {"control", event(WM_COMMAND), CheckW, 0}}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    Log::get().clear();
    // The message goes to the parent, but the handle in lParam names the control, and that is
    // where the events fire. The low word, 12, is the control's id, and the high word is the code
    // under test.
    LRESULT r = SendMessageW(parent->hwnd(), WM_COMMAND, MAKEWPARAM(12, c.code),
                             reinterpret_cast<LPARAM>(control->hwnd()));
    trace::expectSequence(trace::Scenario{c.what, c.expected});
    // The last listener's result is the message's.
    EXPECT_EQ(r, c.code == 5 ? 45 : 40);
  }
}

// Listeners that change the window's keys while it fires: a key added meanwhile is heard in the
// same firing, keys dropped meanwhile are not, and code 0 names the whole-window key twice.
TEST_F(WindowRoutingTest, KeysChangedByTheListenersOfAFiringAreSeenByItsLaterSteps) {
  struct Recorder {
    std::vector<std::string>* fired;
    std::string name;
    std::function<void()> action;
    // The name is noted before the action runs, so the list keeps the order in which listeners
    // were reached even when an action changes the keys.
    void onEvent(IEvent*) {
      fired->push_back(name);
      if (action)
        action();
    }
  };
  struct Case {
    const char* what;
    uint32_t code, sub;
    std::vector<std::string> expected;
  };
  // A firing goes from the whole window to the code to the sub code. In the first case 0/0 adds
  // WM_COMMAND/0, which is the next step, so it is heard. In the third, 0/0 removes the window's
  // keys, so cmd/0 and cmd/7 stay silent. With code 0 the first two steps both name 0/0, and its
  // one recorder is heard twice, with no third time for sub code 0.
  const Case cases[] = {
      {"a whole-window listener adds the code's key", WM_COMMAND, 0, {"0/0", "added"}},
      {"the code's listener adds the sub code's key", WM_COMMAND, 7, {"cmd/0", "added"}},
      {"a whole-window listener drops the window's keys", WM_COMMAND, 7, {"0/0"}},
      {"code 0 names the whole-window key twice", 0, 0, {"0/0", "0/0"}},
      {"a sub code's key alone", WM_COMMAND, 7, {"cmd/7"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The index makes the widget's name different for each case. It is advanced only in the switch
    // below, so name and case agree.
    guitest::TestWidget* w = widget("keys" + std::to_string(index));
    ASSERT_TRUE(w->createCanvas(nullptr, WS_POPUP));
    Window* window = w->window;
    std::vector<std::string> fired;
    // The listeners keep pointers to these elements, and actions add more recorders while a firing
    // is under way. A deque leaves existing elements in place on push_back, where a vector could
    // move them and leave the pointers dangling.
    std::deque<Recorder> recorders;
    // Actions call this again from inside the firing. They hold it by reference, so the firing has
    // to end within this pass of the loop, as it does.
    auto on = [&](uint32_t code, uint32_t sub, std::string name, std::function<void()> action) {
      recorders.push_back(Recorder{&fired, std::move(name), std::move(action)});
      getWindowEvents()
          ->get(window, code, sub)
          ->addListener(makeListener(&recorders.back(), &Recorder::onEvent));
    };
    switch (index++) {
      case 0:
        on(0, 0, "0/0", [&] { on(WM_COMMAND, 0, "added", nullptr); });
        break;
      case 1:
        on(WM_COMMAND, 0, "cmd/0", [&] { on(WM_COMMAND, 7, "added", nullptr); });
        break;
      case 2:
        // This drops the key whose listener is running at that moment. The recorder itself belongs
        // to the deque, so it lives on until the end of the case.
        on(0, 0, "0/0", [&] { getWindowEvents()->removeWindow(window); });
        on(WM_COMMAND, 0, "cmd/0", nullptr);
        on(WM_COMMAND, 7, "cmd/7", nullptr);
        break;
      case 3:
        on(0, 0, "0/0", nullptr);
        break;
      default:
        on(WM_COMMAND, 7, "cmd/7", nullptr);
        on(WM_NOTIFY, 0, "notify/0", nullptr);
        break;
    }
    WindowEvent e(window, c.code, c.sub);
    // The event is fired straight at the registry, with no message sent, so only the order of the
    // three steps is under test.
    getWindowEvents()->fire(window, c.code, c.sub, &e);
    EXPECT_EQ(fired, c.expected);
    // The recorders end with this pass, so the keys that point to them go first. In the third case
    // they have gone already, and the call finds none left.
    getWindowEvents()->removeWindow(window);
  }
}

TEST_F(WindowRoutingTest, AMenuCommandFiresNothingAndGoesToDefaultProcessing) {
  guitest::TestWidget* parent = widget("parent");
  ASSERT_TRUE(parent->createOfClass(nullptr, "traced", WS_POPUP));
  // A listener on the whole window would log whatever event the parent got, so the single
  // WM_COMMAND entry expected below shows that none was fired.
  guitest::listen(parent->window, 0, 0);
  Log::get().only({WM_COMMAND, event(0)});
  Log::get().clear();
  // With lParam 0 there is no control to fire on, which is how a menu's command arrives.
  SendMessageW(parent->hwnd(), WM_COMMAND, MAKEWPARAM(300, 0), 0);
  trace::expectSequence("menu command", {{"parent", WM_COMMAND, CheckW, MAKEWPARAM(300, 0)}});
}

TEST_F(WindowRoutingTest, ANotifyResultOfFourLetsDefaultProcessingAnswer) {
  guitest::TestWidget* parent = widget("parent");
  guitest::TestWidget* control = widget("control");
  ASSERT_TRUE(parent->createOfClass(nullptr, "traced", WS_POPUP));
  ASSERT_TRUE(control->createCanvas(parent));
  // The traced class answers WM_NOTIFY with 99, a value no listener sets, so 99 as the answer
  // means default processing gave it.
  Log::get().react = [](HWND, UINT m, WPARAM, LPARAM) {
    return m == WM_NOTIFY ? std::optional<LRESULT>(99) : std::nullopt;
  };
  LRESULT listenerResult = 0;
  guitest::EventRecorder* r = guitest::listen(control->window, WM_NOTIFY, 0x777);
  // The result is read through the reference at each firing, so every case below sets it just
  // before sending. The event's data is the NMHDR itself, as its idFrom shows.
  r->action = [&](WindowEvent* e) {
    EXPECT_EQ(static_cast<NMHDR*>(e->data)->idFrom, 31u);
    e->result = listenerResult;
  };
  Log::get().only({WM_NOTIFY, event(WM_NOTIFY)});
  Log::get().clear();
  NMHDR header{control->hwnd(), 31, 0x777};
  // A result of 4 is not returned: the parent's class procedure runs and its 99 is the answer. 5
  // and 0 come back as they are and the parent logs nothing, so even a plain 0 counts as an
  // answer.
  struct {
    LRESULT set;
    LRESULT answered;
    bool defaultRuns;
  } cases[] = {{4, 99, true}, {5, 5, false}, {0, 0, false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.set);
    listenerResult = c.set;
    EXPECT_EQ(SendMessageW(parent->hwnd(), WM_NOTIFY, 31, reinterpret_cast<LPARAM>(&header)), c.answered);
    std::vector<trace::Expect> expected = {{"control", event(WM_NOTIFY), CheckW, 0x777}};
    if (c.defaultRuns)
      expected.push_back({"parent", WM_NOTIFY});
    trace::expectSequence(trace::Scenario{"notify", expected});
  }
  // From a window that is not a toolkit window: nothing fires, default processing answers.
  HWND foreign = trace::create("foreign", u"traced", WS_CHILD, parent->hwnd());
  NMHDR fromForeign{foreign, 32, 0x777};
  EXPECT_EQ(SendMessageW(parent->hwnd(), WM_NOTIFY, 32, reinterpret_cast<LPARAM>(&fromForeign)), 99);
  trace::expectSequence("foreign notify", {{"parent", WM_NOTIFY}});
}

TEST_F(WindowRoutingTest, FocusAndOwnerDrawnItemsFireOnTheirWindowsAndGoOnToDefaultProcessing) {
  guitest::TestWidget* parent = widget("parent");
  guitest::TestWidget* control = widget("control");
  ASSERT_TRUE(parent->createOfClass(nullptr, "traced", WS_POPUP | WS_VISIBLE));
  ASSERT_TRUE(control->createCanvas(parent));
  for (uint32_t code : {uint32_t(WM_SETFOCUS), uint32_t(WM_KILLFOCUS), uint32_t(WM_DRAWITEM)})
    guitest::listen(control->window, code, 0);
  DRAWITEMSTRUCT item{};
  item.hwndItem = control->hwnd();
  item.itemID = 3;
  // This is a second recorder on the key the loop has already covered, hence the two WM_DRAWITEM
  // entries for the control below.
  guitest::EventRecorder* drawn = guitest::listen(control->window, WM_DRAWITEM, 0);
  drawn->action = [&item](WindowEvent* e) { EXPECT_EQ(e->data, &item); };
  Log::get().only({event(WM_SETFOCUS), event(WM_KILLFOCUS), event(WM_DRAWITEM), WM_DRAWITEM});
  Log::get().clear();
  // The control gains the focus here and loses it when the parent takes it two lines on. The
  // filter lists the focus events but not the bare messages, so the parent's own focus traffic
  // stays out of the sequence.
  control->window->setFocus();
  EXPECT_TRUE(control->window->hasFocus());
  parent->window->setFocus();
  SendMessageW(parent->hwnd(), WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&item));
  trace::expectSequence("focus and drawing", {
                                                 {"control", event(WM_SETFOCUS)},
                                                 {"control", event(WM_KILLFOCUS)},
                                                 {"control", event(WM_DRAWITEM)},
                                                 {"control", event(WM_DRAWITEM)},
                                                 {"parent", WM_DRAWITEM},
                                             });
}

TEST_F(WindowRoutingTest, ControlColourMessagesTakeTheColoursOfTheControlsOwnHandler) {
  guitest::TestWidget* parent = widget("parent");
  guitest::TestWidget* control = widget("control");
  ASSERT_TRUE(parent->createCanvas(nullptr, WS_POPUP));
  ASSERT_TRUE(control->createCanvas(parent));
  control->background = Color::rgb(200, 10, 20);
  control->text = Color::rgb(5, 6, 250);
  // The colour messages are seven consecutive numbers, from the message box to the static control,
  // so the loop covers them all.
  for (UINT m = WM_CTLCOLORMSGBOX; m <= WM_CTLCOLORSTATIC; ++m) {
    SCOPED_TRACE(m);
    // Each message gets a fresh device context with colours that neither handler uses, so the
    // values read back must have been set during the send.
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkColor(dc, RGB(1, 1, 1));
    SetTextColor(dc, RGB(2, 2, 2));
    SendMessageW(parent->hwnd(), m, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control->hwnd()));
    EXPECT_EQ(GetBkColor(dc), RGB(200, 10, 20));
    EXPECT_EQ(GetTextColor(dc), RGB(5, 6, 250));
    // A foreign control gets what default processing chose.
    SendMessageW(parent->hwnd(), m, reinterpret_cast<WPARAM>(dc), 0);
    // The context still holds the handler's background from the first send, so this passes only if
    // default processing has set another one.
    EXPECT_NE(GetBkColor(dc), RGB(200, 10, 20));
    DeleteDC(dc);
  }
}

TEST_F(WindowRoutingTest, StaleOrForeignUserDataGoesToTheDefaultProcedure) {
  // Registered once a process: a class name cannot be registered twice, and a repeated run comes
  // here again.
  static bool const registered = registerWindowClass("gui_test_plain", 0, true, 0, nullptr, 0, 0);
  ASSERT_TRUE(registered);
  HWND raw =
      CreateWindowExW(0, u"gui_test_plain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(raw);
  // A Window that has gone: its address is stale.
  guitest::TestWidget* gone = widget("gone");
  ASSERT_TRUE(gone->createCanvas(nullptr, WS_POPUP));
  Window* stale = gone->window;
  // Only the address is kept in stale. The widget's pointer is cleared as well, so that nothing
  // goes through it to the destroyed Window.
  gone->window->destroy();
  gone->window = nullptr;
  int foreign = 7;
  // The last two values are not null: one was a Window and is no more, the other is the address of
  // an int. A null check alone would not turn them away.
  for (LONG_PTR data :
       {LONG_PTR(0), reinterpret_cast<LONG_PTR>(stale), reinterpret_cast<LONG_PTR>(&foreign)}) {
    SetWindowLongPtrW(raw, GWLP_USERDATA, data);
    EXPECT_EQ(windowFromHandle(raw), nullptr);
    // The default procedure stores the text and answers TRUE, so both the result and the text read
    // back show that it handled the message.
    EXPECT_TRUE(SendMessageW(raw, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"plain")));
    char16_t text[16] = {};
    GetWindowTextW(raw, text, 16);
    EXPECT_EQ(std::u16string(text), u"plain");
  }
  DestroyWindow(raw);
  EXPECT_EQ(windowFromHandle(nullptr), nullptr);
}

}  // namespace
