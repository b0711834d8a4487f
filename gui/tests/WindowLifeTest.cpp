// The life of a Window: the destruction sequence (parent before children, events before the
// handler lets go), widgets released inside their own messages and events, placing through
// setRect and batches, and what a Window without a native window does (nothing).
#include <gtest/gtest.h>

#include "GuiBench.h"
#include "gui/window/DeferredPositions.h"
#include "gui/window/LiveWindows.h"
#include "gui/window/TopWindow.h"
#include "gui/window/WindowClasses.h"
#include "gui/window/WindowEvents.h"
#include "gui/window/WindowProc.h"
#include "platform/Loop.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

using guitest::event;
using guitest::handler;
using trace::CheckW;
using trace::Log;

class WindowLifeTest : public guitest::GuiTest {};

// Destroys a pane with two children and pins the whole order: for each window the message handler,
// then the event, then onDestroy, with the pane complete before the first child begins. Code that
// runs in a child's destruction therefore finds its parent's native window already torn down.
TEST_F(WindowLifeTest, AParentIsDestroyedBeforeItsChildrenAndIsNotToldOfThem) {
  guitest::TestWidget* pane = widget("pane");
  guitest::TestWidget* a = widget("a");
  guitest::TestWidget* b = widget("b");
  // The child-removed call is let through the filter although no sequence below lists it, so a
  // report to the dying pane would make the comparison fail.
  Log::get().only({handler(guitest::callOnMessage), event(WM_DESTROY), handler(guitest::callOnDestroy),
                   handler(guitest::callOnChildAdded), handler(guitest::callOnChildRemoved)});
  Log::get().clear();
  for (auto* w : {pane, a, b})
    w->watched = {WM_DESTROY};
  ASSERT_TRUE(pane->createCanvas(nullptr, WS_POPUP));
  ASSERT_TRUE(a->createCanvas(pane));
  ASSERT_TRUE(b->createCanvas(pane));
  // Listeners are attached to a Window, so this has to wait until the three canvases exist.
  for (auto* w : {pane, a, b})
    guitest::listen(w->window, WM_DESTROY, 0);
  trace::expectSequence("children added", {{"pane", handler(guitest::callOnChildAdded)},
                                           {"pane", handler(guitest::callOnChildAdded)}});
  // One call on the pane is enough; the platform destroys the child windows along with it.
  pane->window->destroy();
  trace::expectSequence("pane destroyed", {
                                              {"pane", handler(guitest::callOnMessage), CheckW, WM_DESTROY},
                                              {"pane", event(WM_DESTROY)},
                                              {"pane", handler(guitest::callOnDestroy)},
                                              {"a", handler(guitest::callOnMessage), CheckW, WM_DESTROY},
                                              {"a", event(WM_DESTROY)},
                                              {"a", handler(guitest::callOnDestroy)},
                                              {"b", handler(guitest::callOnMessage), CheckW, WM_DESTROY},
                                              {"b", event(WM_DESTROY)},
                                              {"b", handler(guitest::callOnDestroy)},
                                          });
  for (auto* w : {pane, a, b}) {
    // The Window object outlives its native window because the widget still refers to it; only the
    // handle has gone null.
    EXPECT_EQ(w->window->getHandle(), nullptr);
    EXPECT_EQ(w->refCount(), 1);  // the Window has let go; only the test's reference is left
  }
}

// The counterpart of the test above: when the parent stays alive it is told of the removal, and
// only after the child's own onDestroy has run.
TEST_F(WindowLifeTest, AChildDestroyedAloneIsReportedToItsParent) {
  guitest::TestWidget* pane = widget("pane");
  guitest::TestWidget* a = widget("a");
  ASSERT_TRUE(pane->createCanvas(nullptr, WS_POPUP));
  ASSERT_TRUE(a->createCanvas(pane));
  // Set up after both windows are created and then cleared, so the log holds nothing from the
  // creation.
  Log::get().only({handler(guitest::callOnDestroy), handler(guitest::callOnChildRemoved)});
  Log::get().clear();
  a->window->destroy();
  trace::expectSequence("child destroyed", {{"a", handler(guitest::callOnDestroy)},
                                            {"pane", handler(guitest::callOnChildRemoved)}});
}

TEST_F(WindowLifeTest, AWidgetReleasedInsideItsOwnMessageOrEventLeavesNothingBehind) {
  // Only the Window keeps the widget; the widget keeps the Window. The widget destroys its window
  // from its own message, drops the Window, and is released by the Window: all inside the call.
  for (bool fromEvent : {false, true}) {
    SCOPED_TRACE(fromEvent ? "event" : "message");
    auto* parent = widget("parent");
    ASSERT_TRUE(parent->createCanvas(nullptr, WS_POPUP));
    ref_ptr<guitest::TestWidget> owned = new guitest::TestWidget("self");
    ASSERT_TRUE(owned->createCanvas(parent));
    HWND hwnd = owned->hwnd();
    owned->dropWindowOnDestroy = true;
    // The callbacks below capture this plain pointer. A counted reference held in a callback that
    // the widget or its window stores would keep the widget alive, and the release inside the call
    // would never happen.
    guitest::TestWidget* self = owned;
    if (fromEvent) {
      // The event path listens for a command with code 0 on the child, while the message that
      // fires it goes to the parent with the child's handle in lParam, as a native control
      // notifies its parent.
      guitest::EventRecorder* r = guitest::listen(self->window, WM_COMMAND, 0);
      r->action = [self](WindowEvent*) { self->window->destroy(); };
    } else {
      self->react = [self](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // An empty optional leaves the message to the usual handling, which creation and
        // destruction messages need; a value answers it, here with 0.
        if (m != WM_USER)
          return std::nullopt;
        self->window->destroy();
        return 0;
      };
    }
    owned = nullptr;  // the Window's reference is the last
    // Both sends use handles read beforehand, since from here on the test holds no reference
    // through which the widget could be reached.
    if (fromEvent)
      SendMessageW(parent->hwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(hwnd));
    else
      SendMessageW(hwnd, WM_USER, 0, 0);
    // Neither the platform nor the lookup from handle to Window may still know the handle, or a
    // later message could reach a freed object.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(windowFromHandle(hwnd), nullptr);
  }
}

// Follows the layout and onSetRect calls of a plain placement, then the moments at which a batched
// placement takes effect: on restart, on release of the last reference, or at once when the window
// is to be shown.
TEST_F(WindowLifeTest, SetRectAtTheSameSizeLaysOutFirstAndShowingBypassesTheBatch) {
  guitest::TestWidget* parent = widget("parent");
  guitest::TestWidget* child = widget("child");
  ASSERT_TRUE(parent->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  ASSERT_TRUE(child->createCanvas(parent));
  ASSERT_TRUE(child->window->setRect(nullptr, Rect(0, 0, 30, 20), 0));
  Log::get().only({handler(guitest::callLayout), handler(guitest::callOnSetRect)});
  Log::get().clear();
  // From (0,0,30,20) to (5,5,35,25) the size stays 30 by 20, so this is a pure move. It lays out
  // once before onSetRect and once after, while the resize to 40 by 20 below lays out only after.
  ASSERT_TRUE(child->window->setRect(nullptr, Rect(5, 5, 35, 25), 0));
  trace::expectSequence("move only", {{"child", handler(guitest::callLayout)},
                                      {"child", handler(guitest::callOnSetRect)},
                                      {"child", handler(guitest::callLayout)}});
  ASSERT_TRUE(child->window->setRect(nullptr, Rect(5, 5, 45, 25), 0));
  trace::expectSequence(
      "resize", {{"child", handler(guitest::callOnSetRect)}, {"child", handler(guitest::callLayout)}});
  EXPECT_EQ(child->window->getRect(), Rect(5, 5, 45, 25));

  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  ASSERT_TRUE(batch->getHandle());
  EXPECT_TRUE(child->window->setRect(batch, Rect(1, 1, 11, 11), 0));
  EXPECT_EQ(child->window->getRect(), Rect(5, 5, 45, 25));  // waits for the batch
  // Restart applies what is waiting and leaves the batch usable, as the placements that follow in
  // the same batch show.
  batch->restart();
  EXPECT_EQ(child->window->getRect(), Rect(1, 1, 11, 11));
  EXPECT_TRUE(child->window->setRect(batch, Rect(2, 2, 12, 12), SWP_SHOWWINDOW));
  EXPECT_EQ(child->window->getRect(), Rect(2, 2, 12, 12));  // at once
  EXPECT_TRUE(child->window->isVisible());
  EXPECT_TRUE(child->window->setRect(batch, Rect(3, 3, 13, 13), 0));
  batch = nullptr;  // the last reference applies the batch
  EXPECT_EQ(child->window->getRect(), Rect(3, 3, 13, 13));

  // Back to where it stands while a move elsewhere waits in the same batch: it stays put.
  batch = createDeferredPositions();
  EXPECT_TRUE(child->window->setRect(batch, Rect(4, 4, 14, 14), 0));
  // The target equals the current rectangle, yet the call can't be dropped as no change: the move
  // to (4,4,14,14) is still queued and would win when the batch is applied.
  EXPECT_TRUE(child->window->setRect(batch, Rect(3, 3, 13, 13), 0));
  batch = nullptr;
  EXPECT_EQ(child->window->getRect(), Rect(3, 3, 13, 13));
}

// Two failures with different manners: a parent that has no window prints an error, while an
// unknown class stays silent and leaves the platform's error code for the caller. Both return null
// and leave the widget's reference count as it was.
TEST_F(WindowLifeTest, CreationRefusesABadParentAndIsSilentForAnUnregisteredClass) {
  // Counted like other parents but with no window interface to offer, which is what makes
  // createWindow refuse it.
  struct NoWindow : RefCounted {};
  ref_ptr<NoWindow> notAWindow = new NoWindow;
  guitest::TestWidget* w = widget("w");
  stdout_capture::begin();
  Window* made = createWindow(notAWindow, w, "qendrova_pane", "", WS_CHILD, 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(stdout_capture::end(), "ERROR: createWindow parent is not IWindow\n");
  stdout_capture::begin();
  made = createWindow(nullptr, w, "gui_test_never_registered", "", WS_POPUP, 0);
  // Read straight after the call, because anything that runs in between may overwrite the thread's
  // last error.
  DWORD error = GetLastError();
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(error, ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_EQ(stdout_capture::end(), "");
  EXPECT_EQ(w->refCount(), 1);  // no Window kept the widget
}

// The handler refuses WM_NCCREATE, so creation fails after the widget has already received a
// message. The half-made Window must then leave the live set and give up its reference to the
// widget.
TEST_F(WindowLifeTest, ARefusedCreationIsReportedAndKeepsNeitherWindowNorWidget) {
  guitest::TestWidget* w = widget("w");
  w->react = [](UINT m, WPARAM, LPARAM) {
    // FALSE from WM_NCCREATE makes the platform abandon the window and return a null handle.
    return m == WM_NCCREATE ? std::optional<LRESULT>(FALSE) : std::nullopt;
  };
  // Compared with the count afterwards rather than with zero, so the check doesn't depend on what
  // else is alive.
  std::size_t liveBefore = liveWindows().size();
  stdout_capture::begin();
  EXPECT_EQ(w->createCanvas(nullptr, WS_POPUP), nullptr);
  std::string out = stdout_capture::end();
  // rfind with position 0 matches only at the start of the text, so this checks the prefix and
  // leaves the error number open.
  EXPECT_EQ(out.rfind("ERROR: createWindow failed error=", 0), 0u) << out;
  EXPECT_EQ(liveWindows().size(), liveBefore);
  EXPECT_EQ(w->refCount(), 1);
}

// Callers may keep a Window after its native window is gone. Every call below must then return
// quietly: actions have no effect, and queries give zero, null, false or an empty value.
TEST_F(WindowLifeTest, AWindowWithoutANativeWindowDoesNothing) {
  guitest::TestWidget* w = widget("w");
  ASSERT_TRUE(w->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  w->window->destroy();
  Window* d = w->window;
  // The precondition for the rest; with a live handle the calls below would test something else.
  ASSERT_EQ(d->getHandle(), nullptr);
  d->destroy();
  d->show(true);
  d->setText("x");
  d->invalidate(true);
  d->setVScrollRange(0, 10, false);
  d->setTabStop(true);
  d->setFocus();
  EXPECT_EQ(d->sendMessage(WM_USER, 1, 2), 0);
  EXPECT_FALSE(d->postMessage(WM_USER, 1, 2));
  EXPECT_EQ(d->getText(), "");
  EXPECT_EQ(d->getClassName(), "");
  EXPECT_EQ(d->getRect(), Rect());
  EXPECT_EQ(d->getClientRect(), Rect());
  EXPECT_FALSE(d->setRect(nullptr, Rect(0, 0, 5, 5), 0));
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->isEnabled());
  EXPECT_EQ(d->getStyle(), 0u);
  EXPECT_EQ(d->getLong(GWL_STYLE), 0);
  EXPECT_EQ(d->setLong(GWL_STYLE, 5), 0);
  EXPECT_EQ(d->getFont(), nullptr);
  EXPECT_EQ(d->getFirstChild(), nullptr);
  EXPECT_EQ(d->clientToWindowSize(Point{5, 5}), Point{});
  EXPECT_EQ(d->getVScrollPos(), 0);
  LRESULT result = 0;
  EXPECT_FALSE(d->processDefaultMsg(WM_USER, 0, 0, &result));
}

// The colour message is sent to the pane alone, so the visible child can hear of it only if the
// pane's Window passes it on. The hidden child, created without WS_VISIBLE, is left out.
TEST_F(WindowLifeTest, ColourChangesReachTheHandlerAndTheVisibleChildren) {
  guitest::TestWidget* pane = widget("pane");
  guitest::TestWidget* shown = widget("shown");
  guitest::TestWidget* hidden = widget("hidden");
  ASSERT_TRUE(pane->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  ASSERT_TRUE(shown->createCanvas(pane));
  ASSERT_TRUE(hidden->createCanvas(pane, WS_CHILD));
  Log::get().only({handler(guitest::callOnSysColorChange)});
  Log::get().clear();
  pane->window->sendMessage(WM_SYSCOLORCHANGE, 0, 0);
  trace::expectSequence("colour change", {{"pane", handler(guitest::callOnSysColorChange)},
                                          {"shown", handler(guitest::callOnSysColorChange)}});
}

// Collects the focusable windows under a root in creation order. A control parent contributes its
// children but not itself, and a disabled window takes its whole subtree out.
TEST_F(WindowLifeTest, FocusOrderSkipsHiddenAndDisabledSubtreesAndControlParents) {
  guitest::TestWidget* root = widget("root");
  ASSERT_TRUE(root->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  guitest::TestWidget* group = widget("group");
  ASSERT_TRUE(group->createCanvas(root));
  // setLong replaces the whole extended style, so control parent is the only extended bit the
  // group has afterwards.
  group->window->setLong(GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  guitest::TestWidget* inGroup = widget("inGroup");
  ASSERT_TRUE(inGroup->createCanvas(group));
  guitest::TestWidget* off = widget("off");
  ASSERT_TRUE(off->createCanvas(root));
  guitest::TestWidget* underOff = widget("underOff");
  ASSERT_TRUE(underOff->createCanvas(off));
  // underOff is not disabled itself; it drops out because the window above it is.
  off->window->enable(false);
  guitest::TestWidget* last = widget("last");
  ASSERT_TRUE(last->createCanvas(root));
  vector<IWindow*> order;
  root->window->collectFocusable(order);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], inGroup->window.get());
  EXPECT_EQ(order[1], last->window.get());
}

TEST_F(WindowLifeTest, TheTopWindowIsTheToolkitsOnceInstalledAndParentsWalkToTheTopLevel) {
  EXPECT_EQ(getTopWindow(), nullptr);
  guitest::TestWidget* top = widget("top");
  ASSERT_TRUE(top->createCanvas(nullptr, WS_POPUP | WS_VISIBLE));
  guitest::TestWidget* inner = widget("inner");
  ASSERT_TRUE(inner->createCanvas(top));
  guitest::TestWidget* leaf = widget("leaf");
  ASSERT_TRUE(leaf->createCanvas(inner));
  // The walk passes over inner, the direct parent, and stops at the top level; asked of a
  // top-level widget it answers with that widget's own window.
  EXPECT_EQ(getParentWindow(leaf), top->window.get());
  EXPECT_EQ(getParentWindow(top), top->window.get());
  setTopWindow(top->window);
  EXPECT_EQ(getTopWindow(), top->window.get());
  // The widget's own reference still holds the Window, so this release is not the last one.
  top->window->release();  // the reference setTopWindow keeps, given back for the test
  setTopWindow(nullptr);
}

// Registers listeners out of order and fires code 300 with sub-code 2: the listener on 0/0 hears
// it first, then 300/0, then 300/2, so the order goes from general to specific and not by
// registration. The listener on 301 stays silent.
TEST_F(WindowLifeTest, WindowEventsFireTheWholeWindowThenTheCodeThenTheSubCodeAndGoWithTheWindow) {
  guitest::TestWidget* w = widget("w");
  ASSERT_TRUE(w->createCanvas(nullptr, WS_POPUP));
  guitest::listen(w->window, 300, 2);
  guitest::listen(w->window, 300, 0);
  guitest::listen(w->window, 0, 0);
  guitest::listen(w->window, 301, 0);
  Log::get().only({event(0), event(300), event(301)});
  Log::get().clear();
  WindowEvent e(w->window, 300, 2);
  getWindowEvents()->fire(w->window, 300, 2, &e);
  trace::expectSequence(
      "firing order",
      {{"w", event(0), CheckW, 0}, {"w", event(300), CheckW, 0}, {"w", event(300), CheckW, 2}});
  // Asking twice for the same window, code and sub-code must give the same event, not a new one
  // for each request.
  EXPECT_EQ(getWindowEvents()->get(w->window, 300, 0), getWindowEvents()->get(w->window, 300, 0));
  getWindowEvents()->removeWindow(w->window);
  // The native window still exists here; the event is silent because the window's entries were
  // removed, not because its handle is gone.
  getWindowEvents()->fire(w->window, 300, 2, &e);
  trace::expectSequence("after removal", {});
}

}  // namespace
