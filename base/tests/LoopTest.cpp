// The event loop and the message window: the quit code, the order of filters, which messages
// reach the thread-message registry, filtered windows, per-id listeners and a listener that
// drops its own window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/HandleManager.h"
#include "base/MemberListener.h"
#include "base/MessageWindow.h"
#include "base/ThreadMessageRegistry.h"
#include "platform/Win32.h"

namespace {

struct Recorder {
  void onEvent(IMsgEvent* e) { seen.push_back(e->message); }
  std::vector<uint32_t> seen;
};

TEST(HandleManager, QuitCodeAndFilterOrder) {
  HandleManager loop;
  std::string log;
  loop.addFilter([&log](MSG* m) {
    log += 'F';
    return m->message == WM_APP + 1;
  });
  loop.addFilter([&log](MSG*) {
    log += 'G';
    return false;
  });
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0));
  PostQuitMessage(3);
  EXPECT_EQ(loop.runOnce(), -1);
  EXPECT_EQ(log, "F");
  EXPECT_EQ(loop.runOnce(), -1);
  EXPECT_EQ(log, "FFG");
  EXPECT_EQ(loop.runOnce(), 3);
}

// A filter that adds filters while it runs keeps running on what it captured: a one-word capture
// lives inside the stored function value, in the block that adding used to grow and free. The
// new filters see the next message, not the current one.
TEST(HandleManager, FilterAddingFiltersKeepsRunning) {
  struct State {
    HandleManager loop;
    std::string log;
  } state;
  state.loop.addFilter([s = &state](MSG*) {
    for (int i = 0; i < 8; ++i) {
      s->loop.addFilter([s](MSG*) {
        s->log += 'n';
        return false;
      });
    }
    s->log += 'a';
    return false;
  });
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
  EXPECT_EQ(state.loop.runOnce(), -1);
  EXPECT_EQ(state.log, "a");
  state.log.clear();
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
  EXPECT_EQ(state.loop.runOnce(), -1);
  EXPECT_EQ(state.log, "annnnnnnn");
}

TEST(HandleManager, OnlyThreadMessagesReachTheRegistry) {
  Recorder registry, byId;
  ref_ptr<IBase> reg = threadMessages()->add(makeListener(&registry, &Recorder::onEvent), -1);
  ref_ptr<MessageWindow> window(createMessageWindow(nullptr, -1));
  ASSERT_TRUE(window);
  window->setMessageListener(firstThreadMessage, makeListener(&byId, &Recorder::onEvent));

  HandleManager loop;
  ASSERT_TRUE(PostMessageW(window->getHandle(), firstThreadMessage, 1, 2));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), firstThreadMessage, 3, 4));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), lastThreadMessage + 1, 3, 4));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(loop.runOnce(), -1);
  EXPECT_EQ(byId.seen, std::vector<uint32_t>{firstThreadMessage});
  EXPECT_EQ(registry.seen, std::vector<uint32_t>{firstThreadMessage});
  reg = nullptr;
  EXPECT_EQ(threadMessages()->size(), 0u);
}

TEST(MessageWindow, FilterAndPerIdListeners) {
  Recorder all, one;
  ref_ptr<MessageWindow> filtered(createMessageWindow(makeListener(&all, &Recorder::onEvent), int(WM_TIMER)));
  ASSERT_TRUE(filtered);
  EXPECT_EQ(SendMessageW(filtered->getHandle(), WM_TIMER, 0, 0), 0);
  // Another id goes to DefWindowProcW, which the listener never sees.
  SendMessageW(filtered->getHandle(), WM_APP + 7, 0, 0);
  EXPECT_EQ(all.seen, std::vector<uint32_t>{WM_TIMER});

  ref_ptr<MessageWindow> shared(createMessageWindow(nullptr, -1));
  int a = shared->allocMessageId(makeListener(&one, &Recorder::onEvent));
  int b = shared->allocMessageId(makeListener(&one, &Recorder::onEvent));
  EXPECT_EQ(a, 0x8014);
  EXPECT_EQ(b, 0x8015);
  shared->setMessageListener(776, makeListener(&one, &Recorder::onEvent));
  SendMessageW(shared->getHandle(), uint32_t(b), 0, 0);
  SendMessageW(shared->getHandle(), 776, 0, 0);
  EXPECT_EQ(SendMessageW(shared->getHandle(), 0x9000, 0, 0), 0);  // no listener: still answered
  EXPECT_EQ(one.seen, (std::vector<uint32_t>{uint32_t(b), 776}));
  shared->freeMessageId(776);  // a fixed id only loses its listener
  shared->freeMessageId(uint32_t(a));
  EXPECT_FALSE(shared->allocator().isInUse(uint32_t(a)));
  EXPECT_TRUE(shared->allocator().isInUse(uint32_t(b)));
  SendMessageW(shared->getHandle(), 776, 0, 0);
  EXPECT_EQ(one.seen.size(), 2u);
}

TEST(MessageWindow, AllIdsTakenThenOneFreed) {
  Recorder r;
  ref_ptr<MessageWindow> w(createMessageWindow(nullptr, -1));
  ref_ptr<EventListener> l(makeListener(&r, &Recorder::onEvent));
  for (int i = 0; i < 16364; ++i)
    ASSERT_NE(w->allocMessageId(l), -1);
  EXPECT_EQ(w->allocMessageId(l), -1);
  w->freeMessageId(0x9000);
  EXPECT_EQ(w->allocMessageId(l), 0x9000);
  EXPECT_EQ(w->allocMessageId(l), -1);
}

// A listener that sends to its own window while it handles a message: the nested message has its
// own event, and the outer listener still reads its own values afterwards.
struct Resender {
  void onEvent(IMsgEvent* e) {
    uint32_t message = e->message;
    if (message == WM_APP + 1)
      SendMessageW(window->getHandle(), WM_APP + 2, 22, 220);
    seen.push_back({message, e->message, e->wParam, e->lParam});
  }
  struct Seen {
    uint32_t before, after;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(Seen const&) const = default;
  };
  MessageWindow* window = nullptr;
  std::vector<Seen> seen;
};

TEST(MessageWindow, EachDispatchHasItsOwnEvent) {
  Resender r;
  ref_ptr<MessageWindow> w(createMessageWindow(makeListener(&r, &Resender::onEvent), -1));
  r.window = w;
  SendMessageW(w->getHandle(), WM_APP + 1, 11, 110);
  EXPECT_EQ(r.seen, (std::vector<Resender::Seen>{{WM_APP + 2, WM_APP + 2, 22, 220},
                                                 {WM_APP + 1, WM_APP + 1, 11, 110}}));
}

struct Dropper {
  void onEvent(IMsgEvent*) {
    window = nullptr;  // the last outside reference
    ++calls;
  }
  ref_ptr<MessageWindow> window;
  int calls = 0;
};

TEST(MessageWindow, ListenerDropsItsWindow) {
  Dropper d;
  d.window = createMessageWindow(makeListener(&d, &Dropper::onEvent), -1);
  HWND h = d.window->getHandle();
  SendMessageW(h, WM_APP + 3, 0, 0);
  EXPECT_EQ(d.calls, 1);
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
