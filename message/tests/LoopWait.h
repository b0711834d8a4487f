// Runs the calling thread's message loop until a condition holds. Under the virtual clock a
// wait never times out by itself, so a helper thread wakes the loop now and then; the bound in
// real seconds only turns a hang into a failure and is never reached by a passing test.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Loop.h"
#include "platform/Win32.h"

namespace testing_transport {

template <class Pred>
bool runUntil(Pred pred, int boundSeconds = 30) {
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread waker([&] {
    while (!stop.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      SetEvent(wake);
    }
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  platform::pumpUntilIdle();
  while (!pred() && std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    platform::pumpUntilIdle();
  }
  stop = true;
  waker.join();
  CloseHandle(wake);
  return pred();
}

}  // namespace testing_transport
