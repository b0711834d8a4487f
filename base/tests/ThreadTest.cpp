// Threads: exit codes, the thread map, waiting in the destructor, and thread messages to one
// thread and to every listener (-1) of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/BaseContext.h"
#include "base/Crash.h"
#include "base/HandleManager.h"
#include "base/LockedLog.h"
#include "base/MemberListener.h"
#include "base/MessageIds.h"
#include "base/MsgEvent.h"
#include "base/Thread.h"
#include "base/ThreadMessageRegistry.h"
#include "platform/Win32.h"
#include "runtime/StringBuf.h"

namespace {

// A stack top some way above the caller's frame, as a program's entry registers its own. Worked
// out as a number: a pointer moved 64 ints past a single local points outside any object.
void const* stackTopAbove(int const* local) {
  return reinterpret_cast<void const*>(reinterpret_cast<uintptr_t>(local) + 64 * sizeof(int));
}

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

// A worker that holds the last reference to its own Thread lets go of it on itself (an object
// that owns its worker and is kept alive by it). Waiting for itself there never ended.
TEST(Thread, LastReferenceLetGoOnItsOwnThreadDoesNotWaitForItself) {
  struct Shared {
    Mutex gate;
    ref_ptr<Thread> self;
    std::atomic<bool> done{false};
    std::atomic<DWORD> tid{0};
  };
  auto* s = new Shared;
  s->gate.lock();
  s->self = new Thread([s](unsigned) {
    s->tid = GetCurrentThreadId();
    s->gate.lock();  // until the creator has let go
    s->gate.unlock();
    s->self = nullptr;  // the last reference, on this thread
    s->done = true;
    return 0;
  });
  ASSERT_TRUE(s->self->started());
  s->gate.unlock();
  while (!s->done)
    std::this_thread::yield();
  // No one waits for this worker, so it is still leaving (the crash capture among others) after
  // its function ends. It must be gone before the next test forks: the child would inherit its
  // capture slot without the thread that clears it.
  std::string task = "/proc/self/task/" + std::to_string(s->tid.load());
  while (access(task.c_str(), F_OK) == 0)
    std::this_thread::yield();
  delete s;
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
    installCrashHandler(stackTopAbove(&here));
    {
      ref_ptr<Thread> done(new Thread([](unsigned) { return 0; }));
    }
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

// A listener that runs a nested loop, which delivers a thread message of its own: the registry is
// not locked while a listener runs, so the nested delivery goes through (it used to deadlock).
struct NestedLooper {
  void onEvent(IMsgEvent* e) {
    seen.push_back(e->message);
    if (e->message == firstThreadMessage) {
      EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), firstThreadMessage + 1, 0, 0));
      HandleManager nested;
      EXPECT_EQ(nested.runOnce(), -1);
      // The registry can be used from inside the delivery too.
      EXPECT_EQ(threadMessages()->size(), 1u);
    }
    seen.push_back(e->message);
  }
  std::vector<uint32_t> seen;
};

TEST(ThreadMessages, NestedLoopInsideAListener) {
  NestedLooper looper;
  ref_ptr<IBase> r = threadMessages()->add(makeListener(&looper, &NestedLooper::onEvent), -1);
  threadMessages()->dispatch(firstThreadMessage, 0, 0);
  EXPECT_EQ(looper.seen, (std::vector<uint32_t>{firstThreadMessage, firstThreadMessage + 1,
                                                firstThreadMessage + 1, firstThreadMessage}));
  r = nullptr;
  EXPECT_EQ(threadMessages()->size(), 0u);
}

// Several workers post to one thread at once while they add and drop registrations of their own
// and deliver their own messages; the receiving thread drops one of its registrations in the
// middle of the stream. Every message arrives once, in each worker's order, and a dropped
// listener hears nothing more.
struct Counter {
  void onEvent(IMsgEvent*) { ++calls; }
  int calls = 0;
};

struct StreamCheck {
  void onOne(IMsgEvent* e) {
    EXPECT_EQ(e->message, firstThreadMessage);
    ++one;
  }
  void onEvery(IMsgEvent* e) {
    unsigned worker = unsigned(e->wParam >> 16), index = unsigned(e->wParam & 0xFFFF);
    EXPECT_LT(worker, next.size());
    if (worker < next.size()) {
      EXPECT_EQ(index, next[worker]) << "worker " << worker;
      next[worker] = index + 1;
    }
    if (++every == dropAt)
      late = nullptr;  // inside the delivery; `late` was registered after this listener
  }
  void onLate(IMsgEvent*) { ++lateCalls; }

  std::vector<unsigned> next;
  int one = 0, every = 0, lateCalls = 0, dropAt = 0;
  ref_ptr<IBase> late;
};

TEST(ThreadMessages, ManyWorkersPostWhileRegistrationsChange) {
  MSG peek;
  PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
  constexpr unsigned workers = 4, perWorker = 300;
  StreamCheck check;
  check.next.assign(workers, 0);
  check.dropAt = 100;
  ref_ptr<IBase> r1 =
      threadMessages()->add(makeListener(&check, &StreamCheck::onOne), int(firstThreadMessage));
  ref_ptr<IBase> r2 = threadMessages()->add(makeListener(&check, &StreamCheck::onEvery), -1);
  check.late = threadMessages()->add(makeListener(&check, &StreamCheck::onLate), -1);

  std::atomic<unsigned> ready{0};
  std::vector<int> ownCalls(workers, 0);
  std::vector<ref_ptr<Thread>> threads;
  for (unsigned k = 0; k < workers; ++k) {
    threads.push_back(new Thread([&, k](unsigned creator) {
      ++ready;
      while (ready.load() < workers)
        std::this_thread::yield();
      Counter own;
      for (unsigned i = 0; i < perWorker; ++i) {
        // A registration of this thread lives across one post and one delivery of its own.
        ref_ptr<IBase> mine = threadMessages()->add(makeListener(&own, &Counter::onEvent), -1);
        uint32_t message = firstThreadMessage + i % 2;
        while (!PostThreadMessageW(creator, message, (k << 16) | i, 0))
          std::this_thread::yield();
        threadMessages()->dispatch(firstThreadMessage, 0, 0);
      }
      ownCalls[k] = own.calls;
      return 0;
    }));
    ASSERT_TRUE(threads.back()->started());
  }
  HandleManager loop;
  while (check.every < int(workers * perWorker))
    ASSERT_EQ(loop.runOnce(), -1);
  threads.clear();  // waits for every worker

  EXPECT_EQ(check.one, int(workers * perWorker / 2));
  EXPECT_EQ(check.lateCalls, check.dropAt - 1);
  EXPECT_EQ(check.next, std::vector<unsigned>(workers, perWorker));
  EXPECT_EQ(ownCalls, std::vector<int>(workers, int(perWorker)));
  r1 = nullptr;
  r2 = nullptr;
  EXPECT_EQ(threadMessages()->size(), 0u);
}

// Lines written by several threads at once through the locked log never mix.
TEST(LockedLog, LinesOfSeveralThreadsStayWhole) {
  constexpr unsigned writers = 4, lines = 200;
  stringbuf sink;
  streambuf* old = cout.rdbuf(&sink);
  {
    std::vector<ref_ptr<Thread>> threads;
    for (unsigned k = 0; k < writers; ++k)
      threads.push_back(new Thread([k](unsigned) {
        std::string tag = "writer " + std::to_string(k);
        for (unsigned i = 0; i < lines; ++i)
          lockedLog().line(tag.c_str(), " line ", std::to_string(i).c_str());
        return 0;
      }));
  }
  cout.rdbuf(old);
  std::vector<unsigned> next(writers, 0);
  std::string text = sink.str().c_str();
  size_t at = 0;
  unsigned total = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(at, end - at);
    at = end + 1;
    unsigned k = 0, i = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %u line %u", &k, &i), 2) << line;
    ASSERT_LT(k, writers);
    EXPECT_EQ(line, "writer " + std::to_string(k) + " line " + std::to_string(next[k]));
    next[k] = i + 1;
    ++total;
  }
  EXPECT_EQ(total, writers * lines);
}

}  // namespace
