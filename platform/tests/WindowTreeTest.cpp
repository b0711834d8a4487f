// Windows and their tree: creation and destruction messages in order, sibling order, owners,
// window longs, subclass chains, default processing, and handles that outlive their window.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "MessageTrace.h"
#include "platform/Win32.h"

using trace::CheckL;
using trace::CheckW;
using trace::DefProc;
using trace::expectSequence;
using trace::Log;
using trace::Optional;
using trace::Posted;

namespace {

// Creates small window trees and checks both what the windows' procedures heard and what the tree
// answers to queries. Most tests build windows of the class registered in SetUp through
// trace::create, drop the messages of that set-up with clear(), act, and compare the rest with
// expectSequence. A test that must act from inside a message sets react: a returned value answers
// the message, and nullopt leaves it to the usual processing. The log is one object shared by the
// tests, so it is reset on both sides of each one.
class WindowTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
  }
  void TearDown() override { Log::get().reset(); }
};

TEST_F(WindowTreeTest, CreationSendsNcCreateThenCreateAndChildrenShowWhenVisible) {
  // Only the overlapped window is asked for WM_GETMINMAXINFO, and it gets no WM_SIZE or WM_MOVE at
  // this point, while the popup and the child get both straight after WM_CREATE.
  HWND top = trace::create("top", u"trace", WS_OVERLAPPEDWINDOW, nullptr);
  ASSERT_TRUE(top);
  HWND popup = trace::create("popup", u"trace", WS_POPUP, top);
  HWND child = trace::create("child", u"trace", WS_CHILD | WS_VISIBLE, top, 1, 2, 30, 40);
  ASSERT_TRUE(popup && child);
  // Nothing is cleared after SetUp, so the list covers all three creations from the first message
  // on. The wParam matters only in the entries with CheckW.
  expectSequence("creation", {
                                 {"top", WM_GETMINMAXINFO},
                                 {"top", WM_NCCREATE},
                                 {"top", WM_NCCALCSIZE},
                                 {"top", WM_CREATE},
                                 {"popup", WM_NCCREATE},
                                 {"popup", WM_NCCALCSIZE},
                                 {"popup", WM_CREATE},
                                 {"popup", WM_SIZE},
                                 {"popup", WM_MOVE},
                                 {"child", WM_NCCREATE},
                                 {"child", WM_NCCALCSIZE},
                                 {"child", WM_CREATE},
                                 {"child", WM_SIZE},
                                 {"child", WM_MOVE},
                                 // The parent hears of the child before it shows.
                                 {"top", WM_PARENTNOTIFY, CheckW, MAKEWPARAM(WM_CREATE, 0)},
                                 // The parent is hidden: the child only takes the style.
                                 {"child", WM_SHOWWINDOW, CheckW, TRUE},
                             });
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(popup), top);  // a popup's parent is its owner
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetParent(top), nullptr);
  // GetAncestor with GA_PARENT ignores owners, unlike GetParent: a top-level window has the
  // desktop as its parent here, though GetParent just gave null for it.
  EXPECT_EQ(GetAncestor(child, GA_PARENT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  // Takes the child and the owned popup along, so neither needs a call of its own.
  DestroyWindow(top);
}

TEST_F(WindowTreeTest, CreateParamsReachNcCreateAndCreate) {
  int marker = 0;
  void* seenNc = nullptr;
  void* seenCreate = nullptr;
  std::u16string caption;
  // lParam points to a CREATESTRUCTW only in the two creation messages, so the cast pointer is
  // dereferenced only inside their branches. The caption is copied because the structure belongs
  // to the sender and is valid only while the message runs.
  Log::get().react = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    if (m == WM_NCCREATE) {
      seenNc = cs->lpCreateParams;
      caption = cs->lpszName;
    }
    if (m == WM_CREATE)
      seenCreate = cs->lpCreateParams;
    return std::nullopt;
  };
  // The address of a local serves as a unique creation parameter: the checks compare the pointer
  // itself, so a copy of the value would not pass.
  HWND w = CreateWindowExW(0, u"trace", u"caption", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, &marker);
  ASSERT_TRUE(w);
  EXPECT_EQ(seenNc, &marker);
  EXPECT_EQ(seenCreate, &marker);
  EXPECT_EQ(caption, u"caption");
  WCHAR text[32];
  // The result counts the characters copied without the terminator: "caption" gives 7.
  EXPECT_EQ(GetWindowTextW(w, text, 32), 7);
  EXPECT_EQ(std::u16string(text), u"caption");
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_TRUE(IsRectEmpty(&r));  // created at size 0
  DestroyWindow(w);
}

TEST_F(WindowTreeTest, UnregisteredClassFailsWithCannotFindClass) {
  // The last error is cleared first, so that the code read below must come from this failed
  // creation.
  SetLastError(0);
  EXPECT_EQ(
      CreateWindowExW(0, u"no such class", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  // 1407 is ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(GetLastError(), 1407u);
  // Registering afterwards makes the same call succeed (lazy registration).
  trace::registerClass(u"late class");
  // The class was registered in lower case and is asked for in capitals: class names are compared
  // without regard to case.
  HWND w = CreateWindowExW(0, u"LATE CLASS", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(w);
  WCHAR name[8];
  // A buffer of 8 leaves room for 7 characters and the terminator, so the 10 characters of "late
  // class" are cut to "late cl" and the result is the copied length, not the full one.
  EXPECT_EQ(GetClassNameW(w, name, 8), 7);  // truncated to the buffer
  EXPECT_EQ(std::u16string(name), u"late cl");
  DestroyWindow(w);
}

TEST_F(WindowTreeTest, RegisteringTwiceFails) {
  // hInstance stays null in both registrations, so they name the same class of the same module;
  // the UnregisterClassW call below passes null to match.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"twice";
  EXPECT_NE(RegisterClassW(&wc), 0);
  // A refused registration returns the atom 0, and the reason has to be read before another call
  // can change the last error.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // Gone again, so that a repeated run registers it afresh.
  EXPECT_TRUE(UnregisterClassW(u"twice", nullptr));
}

TEST_F(WindowTreeTest, SystemClassesExistAndTakeTheCaption) {
  HWND parent = trace::create("parent", u"trace", WS_POPUP, nullptr);
  // None of these classes is registered by the test; creation has to find them by name alone,
  // including the trackbar from the common controls.
  for (const char16_t* cls : {u"EDIT", u"BUTTON", u"COMBOBOX", u"msctls_trackbar32"}) {
    HWND w = CreateWindowExW(0, cls, u"Caption", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    // The message narrows the UTF-16 name one unit at a time, which works because these names are
    // plain ASCII.
    ASSERT_TRUE(w) << std::string(cls, cls + std::char_traits<char16_t>::length(cls));
    WCHAR text[16];
    GetWindowTextW(w, text, 16);
    EXPECT_EQ(std::u16string(text), u"Caption");
  }
  DestroyWindow(parent);
}

TEST_F(WindowTreeTest, NewChildrenGoLastInSiblingOrder) {
  HWND parent = trace::create("parent", u"trace", WS_POPUP, nullptr);
  HWND a = trace::create("a", u"trace", WS_CHILD, parent);
  HWND b = trace::create("b", u"trace", WS_CHILD, parent);
  HWND c = trace::create("c", u"trace", WS_CHILD, parent);
  // GW_CHILD returns the first sibling, which is also the topmost in Z order. Three creations in
  // turn therefore give a, b, c, with the newest child at the bottom.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  // Placing c after a: a, c, b.
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOSENDCHANGING);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  // HWND_TOP moves b to the front of its siblings, turning a, c, b into b, a, c, so the parent's
  // first child changes as well.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
  // The grandchild hangs under b, so b's parent counts as its ancestor, but b's sibling a does
  // not, and the relation does not hold upwards.
  HWND grandchild = trace::create("g", u"trace", WS_CHILD, b);
  EXPECT_TRUE(IsChild(parent, grandchild));  // transitive
  EXPECT_FALSE(IsChild(a, grandchild));
  EXPECT_FALSE(IsChild(grandchild, parent));
  DestroyWindow(parent);
}

TEST_F(WindowTreeTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND owner = trace::create("owner", u"trace", WS_POPUP, nullptr);
  HWND a = trace::create("a", u"trace", WS_CHILD, owner);
  HWND a1 = trace::create("a1", u"trace", WS_CHILD, a);
  HWND b = trace::create("b", u"trace", WS_CHILD, owner);
  HWND owned = trace::create("owned", u"trace", WS_POPUP, owner);
  ASSERT_TRUE(a1 && b && owned);
  // Starts true and is only ever combined with &&, so a single bad observation in any message
  // keeps it false until the check at the end.
  bool validDuringDestroy = true;
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY || m == WM_NCDESTROY)
      validDuringDestroy = validDuringDestroy && IsWindow(hwnd);
    // When the grandchild hears WM_DESTROY its parent link must still be there, although a has
    // already had its own WM_DESTROY.
    if (m == WM_DESTROY && hwnd == a1)
      validDuringDestroy = validDuringDestroy && GetParent(a1) == a;
    return std::nullopt;
  };
  // Drops the creation messages of the five windows; the list below is compared from an empty log.
  Log::get().clear();
  EXPECT_TRUE(DestroyWindow(owner));
  // Three phases: the owned popup goes first and completely; then WM_DESTROY runs down the tree,
  // parent before child (owner, a, a1, b); then WM_NCDESTROY runs back up, child before parent
  // (a1, a, b, owner). A parent can therefore still use its children in WM_DESTROY, and a child
  // still has its parent in WM_NCDESTROY.
  expectSequence("destroy", {
                                {"owned", WM_DESTROY},
                                {"owned", WM_NCDESTROY},
                                {"owner", WM_DESTROY},
                                {"a", WM_DESTROY},
                                {"a1", WM_DESTROY},
                                {"b", WM_DESTROY},
                                {"a1", WM_NCDESTROY},
                                {"a", WM_NCDESTROY},
                                {"b", WM_NCDESTROY},
                                {"owner", WM_NCDESTROY},
                            });
  EXPECT_TRUE(validDuringDestroy);
  for (HWND h : {owner, a, a1, b, owned})
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTreeTest, DestroyingAChildFromItsParentsDestroyIsSafe) {
  HWND parent = trace::create("parent", u"trace", WS_POPUP, nullptr);
  HWND child = trace::create("child", u"trace", WS_CHILD, parent);
  // Destroys the child while the parent's own destruction is under way, so the outer walk comes
  // back to a tree that has changed since it began.
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY && hwnd == parent)
      DestroyWindow(child);
    return std::nullopt;
  };
  Log::get().clear();
  DestroyWindow(parent);
  // The child's two messages appear once, between the parent's two: the outer destruction must
  // notice that the child is gone and not tell it again.
  expectSequence("nested destroy", {
                                       {"parent", WM_DESTROY},
                                       {"child", WM_DESTROY},
                                       {"child", WM_NCDESTROY},
                                       {"parent", WM_NCDESTROY},
                                   });
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTreeTest, FailedCreationLeavesNoWindow) {
  // One way to refuse a creation: the message to answer and the answer that means no. WM_NCCREATE
  // refuses with FALSE, WM_CREATE with -1, since 0 from WM_CREATE means go on.
  struct Case {
    UINT refuse;
    LRESULT answer;
  };
  for (Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}}) {
    // CreateWindowExW returns null on refusal, so the handle can be learnt only from the messages
    // sent before it gave up.
    HWND seen = nullptr;
    // Set anew in each round, because it refers to that round's case and handle.
    Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      seen = hwnd;
      if (m == c.refuse)
        return c.answer;
      return std::nullopt;
    };
    EXPECT_EQ(CreateWindowExW(0, u"trace", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_FALSE(IsWindow(seen)) << trace::messageName(c.refuse);
  }
}

LRESULT CALLBACK procA(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK procB(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK procC(HWND h, UINT m, WPARAM w, LPARAM l);
// Window procedures are plain function pointers that cannot carry state, so the procedure each
// subclass replaced is kept at namespace scope. Each must be filled before a message reaches the
// subclass that calls through it.
WNDPROC previousB = nullptr;
WNDPROC previousC = nullptr;
// Records one letter for each procedure that WM_USER passes, in the order they run.
std::string chain;

// The class's own procedure and the end of the chain: it answers WM_USER with 1 and does not pass
// it on.
LRESULT CALLBACK procA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    chain += "A";
    return 1;
  }
  return DefWindowProcW(h, m, w, l);
}
// Passes everything to the procedure it replaced and multiplies the answer by 10, so the final
// result tells how many subclasses the answer came back through.
LRESULT CALLBACK procB(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER)
    chain += "B";
  return CallWindowProcW(previousB, h, m, w, l) * 10;
}
// Works as procB does, one link further out. It calls through its own variable; sharing one with
// procB would make a procedure call itself without end.
LRESULT CALLBACK procC(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER)
    chain += "C";
  return CallWindowProcW(previousC, h, m, w, l) * 10;
}

TEST_F(WindowTreeTest, SubclassChainRunsNewestFirst) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = procA;
  wc.lpszClassName = u"subclassed";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"subclassed", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // SetWindowLongPtrW returns the procedure it replaces, which is the link to the next older one:
  // procB gets procA here, and procC then gets procB.
  previousB =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procB)));
  previousC =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procC)));
  EXPECT_EQ(previousB, procA);
  EXPECT_EQ(previousC, procB);
  chain.clear();
  // The newest procedure runs first, so the letters come as C, B, A, and the answer grows on the
  // way back: 1 from procA, 10 from procB, 100 from procC.
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 100);
  EXPECT_EQ(chain, "CBA");
  // Taking C out again restores the older chain.
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousC));
  chain.clear();
  // With procC out, only one factor of 10 is left: 1 * 10 = 10.
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 10);
  EXPECT_EQ(chain, "BA");
  // Subclassing one window leaves its class alone: the class still names procA, which new windows
  // of the class would start with.
  EXPECT_EQ(GetClassLongPtrW(w, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(procA));
  DestroyWindow(w);
}

TEST_F(WindowTreeTest, WindowLongsHoldValuesAndRejectBadIndexes) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  // 16 extra bytes hold two pointer-sized values, at offsets 0 and 8. They start as zero, which is
  // why the first writes below return 0 as the old value.
  wc.cbWndExtra = 16;
  wc.lpszClassName = u"extra";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, u"extra", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  int object = 0;
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&object));
  // Offset 8 is the last that fits a pointer-sized value: 8 + 8 = 16, just the size asked for.
  EXPECT_EQ(SetWindowLongPtrW(w, 8, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, 8), 1234);
  // The 32-bit call uses bytes 0 to 3 only, and a negative value must come back with its sign.
  EXPECT_EQ(SetWindowLongW(w, 0, -5), 0);
  EXPECT_EQ(GetWindowLongW(w, 0), -5);
  // 0 is also a legitimate stored value, so only the last error tells a rejected index from an
  // empty slot; it is cleared before each try.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);  // 9 + 8 > 16
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongW(w, GWL_WNDPROC), 0);  // a procedure does not fit 32 bits
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  DestroyWindow(w);
}

// A procedure reads its own window's longs without a lookup; what it reads must still be what the
// table holds: changes made meanwhile, other windows' values, and nothing once the window is gone.
TEST_F(WindowTreeTest, AProcedureReadsItsOwnWindowLongsAsTheTableHoldsThem) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  HWND b = trace::create("b", u"trace", WS_POPUP, nullptr);
  // Different values in the two windows, so that an answer taken from the wrong one shows up in
  // the list.
  SetWindowLongPtrW(a, GWLP_USERDATA, 1);
  SetWindowLongPtrW(b, GWLP_USERDATA, 10);
  std::vector<LONG_PTR> seen;
  std::vector<DWORD> errors;
  // Stores the value together with the last error: 0 with no error is a stored zero, 0 with an
  // error is a failed read.
  auto read = [&](HWND hwnd) {
    SetLastError(0);
    seen.push_back(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    errors.push_back(GetLastError());
  };
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == a && m == WM_USER) {
      read(a);
      SetWindowLongPtrW(a, GWLP_USERDATA, 2);
      read(a);
      // Runs b's procedure inside a's. While it runs b is the current window, and when it returns
      // a must be current again for the next read.
      SendMessageW(b, WM_USER + 1, 0, 0);
      read(a);
      // Destroys the other window from inside a's procedure: a's value must stay readable, b's
      // must fail at once.
      DestroyWindow(b);
      read(a);
      read(b);
      return 0;
    }
    if (hwnd == b && m == WM_USER + 1) {
      read(b);
      read(a);
      return 0;
    }
    if (hwnd == a && m == WM_USER + 2) {
      // The window destroys itself while its own procedure is still running, so the read after it
      // must fail although the procedure has not returned.
      DestroyWindow(a);
      read(a);
      return 0;
    }
    return std::nullopt;
  };
  SendMessageW(a, WM_USER, 0, 0);
  // In order: 1 at first, 2 after the change, 10 and 2 read from b's procedure, 2 back in a's, 2
  // after b is destroyed, and 0 with an error for b.
  EXPECT_EQ(seen, (std::vector<LONG_PTR>{1, 2, 10, 2, 2, 2, 0}));
  EXPECT_EQ(errors, (std::vector<DWORD>{0, 0, 0, 0, 0, 0, ERROR_INVALID_WINDOW_HANDLE}));
  seen.clear();
  errors.clear();
  SendMessageW(a, WM_USER + 2, 0, 0);
  EXPECT_EQ(seen, (std::vector<LONG_PTR>{0}));
  EXPECT_EQ(errors, (std::vector<DWORD>{ERROR_INVALID_WINDOW_HANDLE}));
  EXPECT_FALSE(IsWindow(a));
  // The lambda refers to this test's locals, so it is taken out before they go out of scope.
  Log::get().react = nullptr;
}

// An owner change that would make a window own itself through others is refused: walks up the
// owners (the root owner, destruction of owned windows first) would never end.
TEST_F(WindowTreeTest, OwnerChangesThatCloseACircleAreRefused) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  HWND b = trace::create("b", u"trace", WS_POPUP, a);
  // The owners form a chain: c is owned by b, which is owned by a, which has none.
  HWND c = trace::create("c", u"trace", WS_POPUP, b);
  ASSERT_TRUE(a && b && c);
  // c would close the circle through two links (a, c, b, a), b through one (a, b, a); a check of
  // the direct owner alone would miss the first.
  for (HWND newOwner : {c, b}) {
    SetLastError(0);
    // 0 is also the result of a successful change here, since a had no owner before. The last
    // error and the unchanged owner are what show the refusal.
    EXPECT_EQ(SetWindowLongPtrW(a, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(newOwner)), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
  }
  EXPECT_EQ(GetAncestor(c, GA_ROOTOWNER), a);
  // Moving a window under another branch of the same owner is fine.
  EXPECT_EQ(SetWindowLongPtrW(c, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(a)),
            reinterpret_cast<LONG_PTR>(b));
  EXPECT_EQ(GetWindow(c, GW_OWNER), a);
  // Both b and c are owned directly by a by now, and both must go with it.
  DestroyWindow(a);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_FALSE(IsWindow(c));
}

TEST_F(WindowTreeTest, StyleChangesAreVisibleAtOnceAndAnnounced) {
  HWND w = trace::create("w", u"trace", WS_POPUP, nullptr);
  Log::get().clear();
  LONG old = GetWindowLongW(w, GWL_STYLE);
  SetWindowLongW(w, GWL_STYLE, old | WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP);
  // The new style is already stored when the call returns. wParam says which long changed, here
  // GWL_STYLE and not the extended style, and the two messages must be the only ones.
  expectSequence("style", {{"w", WM_STYLECHANGING, CheckW, WPARAM(GWL_STYLE)},
                           {"w", WM_STYLECHANGED, CheckW, WPARAM(GWL_STYLE)}});
  DestroyWindow(w);
}

TEST_F(WindowTreeTest, HandlesOfDestroyedWindowsStayInvalid) {
  HWND w = trace::create("w", u"trace", WS_POPUP, nullptr);
  SetWindowLongPtrW(w, GWLP_USERDATA, 42);
  DestroyWindow(w);
  Log::get().clear();
  SetLastError(0);
  // The value 42 was stored before the destruction, so a 0 here means the handle is refused, not
  // that the slot was empty.
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A send to a dead handle returns 0 and a post returns FALSE; the empty list then shows that
  // neither reached the procedure.
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
  expectSequence("nothing reaches a dead window", {});
  // A new window never takes the old handle.
  HWND again = trace::create("again", u"trace", WS_POPUP, nullptr);
  EXPECT_NE(again, w);
  DestroyWindow(again);
}

TEST_F(WindowTreeTest, DefaultProcessingOfTextIconFontAndClose) {
  HWND w = trace::create("w", u"trace", WS_OVERLAPPEDWINDOW, nullptr);
  EXPECT_TRUE(SetWindowTextW(w, u"frame"));
  EXPECT_EQ(GetWindowTextLengthW(w), 5);
  WCHAR small[4];
  // Room for 4 leaves 3 characters and the terminator, so "frame" comes back as "fra".
  EXPECT_EQ(GetWindowTextW(w, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"fra");
  // Just a number in a handle's type: default processing has to keep it and give it back, not look
  // into it. The font below works the same way.
  auto icon = reinterpret_cast<HICON>(std::uintptr_t(0x77));
  // WM_SETICON answers with the icon it replaces, and there was none. Small and big icons have
  // separate slots, so the big one stays empty.
  EXPECT_EQ(SendMessageW(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(SendMessageW(w, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SendMessageW(w, WM_GETICON, ICON_BIG, 0), 0);
  auto font = reinterpret_cast<HFONT>(std::uintptr_t(0x99));
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  Log::get().clear();
  Log::get().ignore(WM_GETTEXT);
  // Default processing turns SC_CLOSE into WM_CLOSE and that into DestroyWindow, all inside this
  // one send. The handle is dead when it returns, so the test has no DestroyWindow of its own.
  SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  expectSequence("close box", {
                                  {"w", WM_SYSCOMMAND, CheckW, SC_CLOSE},
                                  {"w", WM_CLOSE, DefProc},
                                  {"w", WM_DESTROY, DefProc},
                                  {"w", WM_NCDESTROY, DefProc},
                              });
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTreeTest, MessageOnlyWindowsAreNeverShownOrListed) {
  HWND w = trace::create("msg", u"trace", 0, HWND_MESSAGE);
  ASSERT_TRUE(w);
  ShowWindow(w, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(w));
  bool listed = false;
  // The callback has one LPARAM, which carries the window to look for, and it cannot capture
  // because EnumWindows takes a plain function pointer. The address of the flag therefore travels
  // in the window's user data.
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&listed));
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        if (h == reinterpret_cast<HWND>(l))
          *reinterpret_cast<bool*>(GetWindowLongPtrW(h, GWLP_USERDATA)) = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(w));
  EXPECT_FALSE(listed);
  EXPECT_TRUE(PostMessageW(w, WM_APP + 5, 1, 2));
  // The message posted above is still in the queue: this empties the record of what was heard, not
  // the queue.
  Log::get().clear();
  MSG msg;
  // No window filter, so a message for a message-only window must come out of the thread's general
  // queue.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&msg);
  expectSequence("message-only window", {{"msg", WM_APP + 5, Posted | CheckW | CheckL, 1, 2}});
  DestroyWindow(w);
}

TEST_F(WindowTreeTest, DisabledStateAndVisibilityFollowAncestors) {
  HWND top = trace::create("top", u"trace", WS_POPUP, nullptr, 0, 0, 100, 100);
  HWND child = trace::create("child", u"trace", WS_CHILD | WS_VISIBLE, top, 0, 0, 10, 10);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  // Shows the parent without activating it. The child had WS_VISIBLE from the start, so it becomes
  // visible without a call of its own.
  ShowWindow(top, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(child));
  Log::get().clear();
  // EnableWindow returns whether the window was disabled before, not whether the call worked:
  // FALSE for the first call, TRUE for the second.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));  // it was disabled
  expectSequence("enable", {{"child", WM_ENABLE, CheckW, FALSE}, {"child", WM_ENABLE, CheckW, TRUE}});
  DestroyWindow(top);
}

}  // namespace

namespace {

TEST_F(WindowTreeTest, DeferredMovesHappenTogetherAtTheEnd) {
  HWND parent = trace::create("parent", u"trace", WS_POPUP, nullptr, 0, 0, 200, 200);
  HWND a = trace::create("a", u"trace", WS_CHILD, parent);
  HWND b = trace::create("b", u"trace", WS_CHILD, parent);
  // Leaves WM_WINDOWPOSCHANGED as the single sign of each move, so the lists below hold one entry
  // per moved window.
  Log::get().ignore(WM_WINDOWPOSCHANGING);
  Log::get().ignore(WM_NCCALCSIZE);
  Log::get().ignore(WM_MOVE);
  Log::get().ignore(WM_SIZE);
  Log::get().clear();
  HDWP batch = BeginDeferWindowPos(2);
  ASSERT_TRUE(batch);
  // Adding a move may return a different handle, so each result replaces the batch before the next
  // use.
  batch = DeferWindowPos(batch, a, nullptr, 0, 0, 50, 20, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, nullptr, 0, 20, 50, 20, SWP_NOZORDER);
  ASSERT_TRUE(batch);
  expectSequence("nothing moves yet", {});
  EXPECT_TRUE(EndDeferWindowPos(batch));
  // The moves are applied in the order in which they were added.
  expectSequence("all at the end", {{"a", WM_WINDOWPOSCHANGED}, {"b", WM_WINDOWPOSCHANGED}});
  RECT r;
  GetClientRect(b, &r);
  EXPECT_EQ(r.right, 50);
  // A batch that meets a bad window fails; the caller then moves windows at once.
  batch = BeginDeferWindowPos(1);
  // The null result is not stored in batch, so the original handle can still be passed to
  // EndDeferWindowPos, which must report the failure.
  EXPECT_EQ(DeferWindowPos(batch, reinterpret_cast<HWND>(std::uintptr_t(0x1234)), nullptr, 0, 0, 1, 1, 0),
            nullptr);
  EXPECT_FALSE(EndDeferWindowPos(batch));
  DestroyWindow(parent);
}

TEST_F(WindowTreeTest, ABatchsCountIsOnlyAHint) {
  HWND parent = trace::create("parent", u"trace", WS_POPUP, nullptr, 0, 0, 200, 200);
  HWND a = trace::create("a", u"trace", WS_CHILD, parent);
  HWND b = trace::create("b", u"trace", WS_CHILD, parent);
  // A count far beyond any batch reserves no room for it; fewer moves than counted, or more, are
  // all applied.
  for (int count : {INT_MAX, INT_MAX / 2, 1 << 28, 0, 1}) {
    HDWP batch = BeginDeferWindowPos(count);
    ASSERT_TRUE(batch) << count;
    // The width depends on the count, so a round cannot pass on the size left by the one before:
    // the five counts give 41, 40, 42, 40 and 41.
    batch = DeferWindowPos(batch, a, nullptr, 0, 0, 40 + count % 7, 20, SWP_NOZORDER);
    batch = DeferWindowPos(batch, b, nullptr, 0, 20, 60, 20, SWP_NOZORDER);
    ASSERT_TRUE(batch) << count;
    EXPECT_TRUE(EndDeferWindowPos(batch));
    RECT r;
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 40 + count % 7);
    GetClientRect(b, &r);
    EXPECT_EQ(r.right, 60);
  }
  SetLastError(0);
  // A negative count is the one kind refused; 0 is accepted in the loop above and still takes two
  // moves.
  EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  DestroyWindow(parent);
}

}  // namespace
