// Sends between threads: a thread waiting for its reply runs what is sent to it meanwhile, so a
// receiver that sends back, or two threads that send to each other at once, never hang.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Win32.h"

namespace {

constexpr UINT askBack = WM_APP + 1;  // the receiver sends `answer` back to wParam's window
constexpr UINT answer = WM_APP + 2;   // answers lParam + 1
constexpr UINT stopThread = WM_APP + 3;

LRESULT CALLBACK sendingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case askBack:
      return SendMessageW(reinterpret_cast<HWND>(wParam), answer, 0, lParam) * 10;
    case answer:
      return lParam + 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerSendingClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = sendingProc;
  wc.lpszClassName = u"sending";
  if (!RegisterClassW(&wc)) {
    ASSERT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  }
}

HWND makeWindow() {
  return CreateWindowExW(0, u"sending", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A thread with one window and a message loop, until it is told to stop.
class PeerThread {
 public:
  PeerThread() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      window_ = makeWindow();
      threadId_ = GetCurrentThreadId();
      SetEvent(ready);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != stopThread)
        DispatchMessageW(&msg);
      DestroyWindow(window_);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~PeerThread() {
    PostThreadMessageW(threadId_, stopThread, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
};

class CrossThreadSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSendingClass();
    window_ = makeWindow();
  }
  void TearDown() override { DestroyWindow(window_); }
  HWND window_ = nullptr;
};

TEST_F(CrossThreadSendTest, AReceiverThatSendsBackToItsWaitingSenderGetsAnAnswer) {
  PeerThread peer;
  // The peer's procedure sends `answer` to our window while we wait in SendMessage.
  EXPECT_EQ(SendMessageW(peer.window(), askBack, WPARAM(window_), 4), 50);
}

TEST_F(CrossThreadSendTest, TwoThreadsSendingToEachOtherAtOnceBothGetAnswers) {
  std::atomic<LRESULT> peerResult{0};
  HWND peerWindow = nullptr;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread peer([&] {
    peerWindow = makeWindow();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    // Blocks until this thread answers; meanwhile this thread sends to the peer.
    peerResult = SendMessageW(window_, answer, 0, 6);
    DestroyWindow(peerWindow);
  });
  WaitForSingleObject(ready, INFINITE);
  SetEvent(go);
  // Wait (without taking it) until the peer's send is queued for us, then send to it.
  while (!(GetQueueStatus(QS_SENDMESSAGE) & (QS_SENDMESSAGE | (QS_SENDMESSAGE << 16))))
    Sleep(1);
  EXPECT_EQ(SendMessageW(peerWindow, answer, 0, 2), 3);
  peer.join();
  EXPECT_EQ(peerResult.load(), 7);
  CloseHandle(ready);
  CloseHandle(go);
}

}  // namespace
