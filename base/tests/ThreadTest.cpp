// Threads: exit codes, the thread map, waiting in the destructor, and thread messages to one
// thread and to every listener (-1) of it.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/BaseContext.h"
#include "base/Crash.h"
#include "base/HandleManager.h"
#include "base/MemberListener.h"
#include "base/MessageIds.h"
#include "base/MsgEvent.h"
#include "base/Thread.h"
#include "base/ThreadMessageRegistry.h"
#include "platform/Win32.h"

namespace {

TEST(Thread, ExitCodeAndThreadMap) {
  BaseContext context;
  std::atomic<bool> inMap{false};
  ref_ptr<Thread> t(new Thread([&inMap](unsigned) {
    MutexLock hold(&base->threadMapLock);
    inMap = base->threadMap.get(GetCurrentThreadId()) != nullptr;
    return 7;
  }));
  ASSERT_TRUE(t->started());
  ASSERT_EQ(WaitForSingleObject(t->handle(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t->handle(), &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(inMap);
  MutexLock hold(&base->threadMapLock);
  EXPECT_TRUE(base->threadMap.empty());
}

TEST(Thread, DestructorWaitsForTheFunction) {
  std::atomic<bool> done{false};
  Mutex gate;
  gate.lock();
  {
    ref_ptr<Thread> t(new Thread([&](unsigned) {
      gate.lock();  // waits until the main thread opens the gate
      done = true;
      gate.unlock();
      return 0;
    }));
    gate.unlock();
  }
  EXPECT_TRUE(done);
}

// A fault on a worker is reported like one on the main thread: the worker is known to the
// capture while it runs, and only then (a finished worker no longer counts).
TEST(Thread, FaultOnAWorkerIsReported) {
  char name[] = "/tmp/threadcrashXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  std::string dir = name;
  pid_t pid = fork();
  if (pid == 0) {
    int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    setCrashFilePath((dir + "/crash.txt").c_str());
    setCrashStarter([](char const*, char const*) {});
    int here = 0;
    installCrashHandler(&here + 64);
    { ref_ptr<Thread> done(new Thread([](unsigned) { return 0; })); }
    {
      ref_ptr<Thread> t(new Thread([](unsigned) {
        // A real integer division by zero, unseen by the undefined-behaviour checker.
        int a = 1, zero = 0;
        asm volatile("cltd; idivl %1" : "+a"(a) : "r"(zero) : "edx");
        return a;
      }));
    }  // waits for the worker, which never returns
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(dir + "/crash.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::system(("rm -rf '" + dir + "'").c_str());
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
  EXPECT_NE(text.str().find(" INT DIVIDE BY ZERO at: "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\nstack: 1 "), std::string::npos) << text.str();
}

struct Recorder {
  void onEvent(IMsgEvent* e) { seen.push_back(uint32_t(e->wParam)); }
  std::vector<uint32_t> seen;
};

TEST(ThreadMessages, WorkerReportsToItsCreator) {
  // As on Win32, a thread's queue exists once it has looked at it; posts to it need that.
  MSG peek;
  PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
  Recorder one, every;
  ref_ptr<IBase> r1 = threadMessages()->add(makeListener(&one, &Recorder::onEvent), int(firstThreadMessage));
  ref_ptr<IBase> r2 = threadMessages()->add(makeListener(&every, &Recorder::onEvent), -1);
  // A listener registered by another thread never hears this thread's messages.
  Recorder foreign;
  ref_ptr<IBase> r3;
  {
    ref_ptr<Thread> t(new Thread([&](unsigned creator) {
      r3 = threadMessages()->add(makeListener(&foreign, &Recorder::onEvent), -1);
      PostThreadMessageW(creator, firstThreadMessage, 1, 0);
      PostThreadMessageW(creator, firstThreadMessage + 1, 2, 0);
      return 0;
    }));
  }
  HandleManager loop;
  EXPECT_EQ(loop.runOnce(), -1);
  EXPECT_EQ(loop.runOnce(), -1);
  EXPECT_EQ(one.seen, std::vector<uint32_t>{1});
  EXPECT_EQ(every.seen, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(foreign.seen.empty());
  r3 = nullptr;
}

struct SelfDropper {
  void onEvent(IMsgEvent*) {
    ++calls;
    registration = nullptr;  // dropped inside a delivery
  }
  ref_ptr<IBase> registration;
  int calls = 0;
};

TEST(ThreadMessages, RegistrationDroppedDuringDelivery) {
  SelfDropper a, b;
  a.registration = threadMessages()->add(makeListener(&a, &SelfDropper::onEvent), -1);
  b.registration = threadMessages()->add(makeListener(&b, &SelfDropper::onEvent), -1);
  threadMessages()->dispatch(firstThreadMessage, 0, 0);
  threadMessages()->dispatch(firstThreadMessage, 0, 0);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(threadMessages()->size(), 0u);
}

}  // namespace
