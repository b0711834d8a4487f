// Queues: re-entrant sends, posting order and filters, the quit request, thread messages from
// other threads, sends across threads, key translation, and the one wait over handles.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MessageTrace.h"
#include "platform/Loop.h"
#include "platform/Win32.h"
#include "platform/headless/Headless.h"

using trace::CheckL;
using trace::CheckW;
using trace::expectSequence;
using trace::Log;
using trace::Posted;

namespace {

// Runs the queue contract against windows whose procedure writes to the shared trace Log. A test
// creates windows with trace::create, may install a react handler that answers chosen messages,
// then sends or posts and pumps the queue on the test's own thread. Results are checked through
// return values, the MSGs taken out, or expectSequence over the log. Queue and log outlive a
// single test, so SetUp empties both and TearDown drops the handler, which may hold references to
// the finished test's locals.
class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
    // Posts left by an earlier test, such as the thousands from the full-queue test, would
    // otherwise be taken by this one. A pending quit is removed here too.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override { Log::get().reset(); }
};

// Nested sends must finish before the outer one returns, so the value builds on the way back: w
// goes 1, 2, 3, then b answers 3 * 100 = 300, a adds 10 and the outer handler adds 1, giving 311.
// The log lists the outer message first because it is recorded before the handler runs.
TEST_F(MessageQueueTest, SendIsSynchronousAndReentrant) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  HWND b = trace::create("b", u"trace", WS_POPUP, nullptr);
  Log::get().react = [&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == a && m == WM_USER)
      return SendMessageW(a, WM_USER + 1, w + 1, 0) + 1;
    if (hwnd == a && m == WM_USER + 1)
      return SendMessageW(b, WM_USER + 2, w + 1, 0) + 10;
    if (hwnd == b && m == WM_USER + 2)
      return LRESULT(w * 100);
    return std::nullopt;
  };
  Log::get().clear();
  EXPECT_EQ(SendMessageW(a, WM_USER, 1, 0), 311);
  expectSequence("re-entrant sends", {
                                         {"a", WM_USER, CheckW, 1},
                                         {"a", WM_USER + 1, CheckW, 2},
                                         {"b", WM_USER + 2, CheckW, 3},
                                     });
  DestroyWindow(a);
  DestroyWindow(b);
}

// The quit request is a state of the queue, not an entry in it: asked for between two posts, it is
// still delivered after everything posted, including what was posted later. Its exit code 3
// arrives in wParam.
TEST_F(MessageQueueTest, PostedMessagesComeInOrderThenQuit) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  Log::get().clear();
  PostMessageW(a, WM_USER, 1, 0);
  PostQuitMessage(3);
  PostMessageW(a, WM_USER, 2, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_APP + 200, 7, 8);
  std::vector<UINT> order;
  MSG msg;
  BOOL r;
  // GetMessageW returns 0 for WM_QUIT, so the quit never enters order but stays in msg for the
  // checks below.
  while ((r = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    order.push_back(msg.message);
    DispatchMessageW(&msg);  // a thread message goes nowhere
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER, WM_APP + 200}));
  expectSequence("posted", {{"a", WM_USER, Posted | CheckW, 1}, {"a", WM_USER, Posted | CheckW, 2}});
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // the quit was taken
  DestroyWindow(a);
}

// Filters choose the oldest message that fits, not the oldest in the queue. Peeking for a skips
// b's message and finds the child's, posted before a's own; the range filter then pulls out the
// message posted last. What remains still comes in posting order.
TEST_F(MessageQueueTest, PeekFiltersByWindowAndRange) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  HWND b = trace::create("b", u"trace", WS_POPUP, nullptr);
  HWND child = trace::create("child", u"trace", WS_CHILD, a);
  PostMessageW(b, WM_USER + 1, 0, 0);
  PostMessageW(child, WM_USER + 2, 0, 0);
  PostMessageW(a, WM_USER + 3, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_NOREMOVE));  // a's own and its children's
  EXPECT_EQ(msg.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Destroying a takes its child along, so child needs no call of its own.
  DestroyWindow(a);
  DestroyWindow(b);
}

// Order is promised per sender only: posts of the three workers may interleave freely. Hence
// wParam carries the worker's index and lParam its counter, and each counter must rise by exactly
// one.
TEST_F(MessageQueueTest, ThreadMessagesFromOtherThreadsArriveInOrderPerThread) {
  const DWORD me = GetCurrentThreadId();
  constexpr int perThread = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t)
    workers.emplace_back([me, t] {
      for (int i = 0; i < perThread; ++i)
        ASSERT_TRUE(PostThreadMessageW(me, WM_APP + 200, WPARAM(t), i));
    });
  // Starts at -1 so that the first expected counter is 0.
  int last[3] = {-1, -1, -1};
  int received = 0;
  MSG msg;
  while (received < 3 * perThread && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ASSERT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(msg.message, WM_APP + 200u);
    int t = int(msg.wParam);
    EXPECT_EQ(msg.lParam, last[t] + 1);
    last[t] = int(msg.lParam);
    ++received;
  }
  for (auto& w : workers)
    w.join();
  EXPECT_EQ(received, 3 * perThread);
}

TEST_F(MessageQueueTest, PostingToAnUnknownThreadFails) {
  // Clears the error first, so that the code read below comes from this call.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueueTest, AFullQueueRefusesMorePosts) {
  int accepted = 0;
  // The 20000 bound ends the loop if the queue never refuses; the expected limit is 10000.
  while (PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0) && accepted < 20000)
    ++accepted;
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
}

// A send to another thread's window blocks the sender until the owner handles it. The owner does
// so inside GetMessageW, which runs the procedure without returning that message to the loop.
TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheOwnerThread) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  DWORD owner = GetCurrentThreadId();
  DWORD ranOn = 0;
  Log::get().react = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) {
      ranOn = GetCurrentThreadId();
      return LRESULT(w * 2);
    }
    return std::nullopt;
  };
  std::atomic<LRESULT> result{0};
  std::thread worker([&] {
    result = SendMessageW(a, WM_USER, 21, 0);
    // Posted after the send has returned, so by the time the loop sees this message the result is
    // stored.
    PostThreadMessageW(owner, WM_APP + 1, 0, 0);
  });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP + 1)
    DispatchMessageW(&msg);
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(ranOn, owner);
  DestroyWindow(a);
}

// TranslateMessage must place the character ahead of input already waiting. Key-up is queued
// before the loop starts, yet WM_CHAR has to come between key-down and key-up.
TEST_F(MessageQueueTest, TranslateMakesCharactersThatComeNext) {
  HWND a = trace::create("a", u"trace", WS_POPUP, nullptr);
  struct Case {
    std::vector<int> held;
    int key;
    WPARAM character;
  };
  const Case cases[] = {
      {{}, 'A', 'a'},
      {{VK_SHIFT}, 'A', 'A'},
      {{VK_CONTROL}, 'C', 3},
      {{}, VK_RETURN, '\r'},
      {{}, VK_ESCAPE, 27},
      {{}, VK_BACK, 8},
      {{VK_SHIFT}, '1', '!'},
      {{}, VK_ADD, '+'},
      {{}, VK_SUBTRACT, '-'},
      {{}, VK_NUMPAD0 + 7, '7'},
      {{VK_SHIFT}, VK_OEM_MINUS, '_'},
  };
  // Key input goes to the window with the focus.
  SetFocus(a);
  for (const Case& c : cases) {
    for (int k : c.held)
      platform::headless::keyDown(k);
    platform::headless::keyDown(c.key);
    PostMessageW(a, WM_USER, 0, 0);
    platform::headless::keyUp(c.key);
    for (auto k = c.held.rbegin(); k != c.held.rend(); ++k)
      platform::headless::keyUp(*k);
    std::vector<UINT> order;
    WPARAM character = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      if (msg.message == WM_CHAR)
        character = msg.wParam;
      // Modifier keys also send key messages; comparing wParam with the tested key keeps them out
      // of order.
      if (msg.message == WM_CHAR || msg.message == WM_USER ||
          ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && int(msg.wParam) == c.key))
        order.push_back(msg.message);
    }
    EXPECT_EQ(character, c.character) << "key " << c.key;
    // Posted messages come before input; the character comes before the input after its key.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_CHAR, WM_KEYUP})) << "key " << c.key;
    // Key state follows the messages taken from the queue, so after the key-up the down bit must
    // be clear.
    EXPECT_FALSE(GetKeyState(c.key) & 0x8000);
  }
  DestroyWindow(a);
}

TEST_F(MessageQueueTest, WaitReturnsForHandlesAndForInput) {
  HANDLE sem = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  std::thread releaser([&] { ReleaseSemaphore(sem, 1, nullptr); });
  // Holds whether the release happens before or during the wait, since the semaphore keeps its
  // count.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &sem, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
  releaser.join();
  // The wait took the count: nothing is left.
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  // Input is reported as the index just past the handles, here 0 + 1, because the semaphore is
  // empty.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &sem, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0 + 1);
  MSG msg;
  // Takes the message out, so that the next wait, with no handles and a zero timeout, finds
  // nothing.
  GetMessageW(&msg, nullptr, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
  // A wait for all of the handles is not offered: one handle ready must not answer as if all were.
  HANDLE ready = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // The event is manual-reset and signalled while the semaphore is empty, so waiting for any gives
  // index 0 and waiting for all must fail.
  HANDLE both[2] = {ready, sem};
  SetLastError(0);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(ready);
  CloseHandle(sem);
}

}  // namespace
