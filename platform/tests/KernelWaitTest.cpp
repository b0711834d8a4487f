// Waits on kernel objects from several threads at once. Also built into the thread-sanitizer
// test program, which reports lock-order faults even when a run happens not to deadlock.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Win32.h"

namespace {

// Waits for all of the same objects, listed in opposite orders on two threads, never hold one
// object each while waiting for the other's; a list naming one object twice is refused (it would
// wait on itself). A wait for any may name one twice.
TEST(KernelWaitTest, WaitsForAllInAnyOrderEndAndRefuseAnObjectTwice) {
  HANDLE a = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(a && b);
  HANDLE forward[2] = {a, b};
  HANDLE backward[2] = {b, a};
  auto waitMany = [](HANDLE* list, int* taken) {
    for (int i = 0; i < 20000; ++i)
      *taken += WaitForMultipleObjects(2, list, TRUE, INFINITE) == WAIT_OBJECT_0;
  };
  int takenForward = 0, takenBackward = 0;
  std::thread one(waitMany, forward, &takenForward);
  std::thread two(waitMany, backward, &takenBackward);
  one.join();
  two.join();
  EXPECT_EQ(takenForward, 20000);
  EXPECT_EQ(takenBackward, 20000);
  HANDLE twice[3] = {a, b, a};
  EXPECT_EQ(WaitForMultipleObjects(3, twice, FALSE, 0), WAIT_OBJECT_0);  // any of them will do
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(3, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
