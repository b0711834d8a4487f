// Asynchronous name lookups: the answer message and the hostent in the caller's buffer,
// failures in the high word, a buffer too small, and cancelling a lookup in flight.
#include <arpa/inet.h>
#include <netdb.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "MessageTrace.h"
#include "platform/NameLookup.h"
#include "platform/Win32.h"

using trace::Log;

namespace {

// Lies in the WM_APP range kept for private messages, so waitReply can tell the answer from
// whatever else the queue holds.
constexpr UINT replyMessage = WM_APP + 30;

std::uint32_t ipv4(const char* text) {
  in_addr a;
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Each test starts a lookup that answers twice over: a hostent written into buffer_ and
// replyMessage posted to a message-only window. A fixed resolver stands in for the system's, so
// the results don't depend on the machine's network setup.
class NameLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().reset();
    trace::registerClass(u"trace");
    window_ = trace::create("lookups", u"trace", 0, HWND_MESSAGE);
    platform::setNameResolver([](const std::string& query, bool reverse, platform::LookupAnswer& answer) {
      if (reverse) {
        if (std::memcmp(query.data(), "\x0a\x01\x02\x03", 4) != 0)
          return WSAHOST_NOT_FOUND;
        answer.name = "host.example";
        answer.addresses = {ipv4("10.1.2.3")};
        return 0;
      }
      if (query != "host.example")
        return WSAHOST_NOT_FOUND;
      answer.name = "host.example";
      answer.addresses = {ipv4("10.1.2.3"), ipv4("10.1.2.4")};
      return 0;
    });
  }
  void TearDown() override {
    // Waiting comes first: a lookup still running could use the resolver, the window or buffer_
    // after they are gone.
    platform::waitForNameLookups();
    platform::setNameResolver(nullptr);
    DestroyWindow(window_);
    Log::get().reset();
  }
  // Lets the lookups finish, then empties the queue up to the answer; other messages on the way
  // are dropped undispatched. Without an answer it returns a zeroed MSG, so callers see message 0.
  MSG waitReply() {
    platform::waitForNameLookups();
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == replyMessage)
        return msg;
    return MSG{};
  }
  HWND window_ = nullptr;
  // Read back through a hostent pointer, which needs stricter alignment than a char array has.
  alignas(hostent) char buffer_[MAXGETHOSTSTRUCT];
};

TEST_F(NameLookupTest, AnswerArrivesWithTheTaskHandleAndAHostent) {
  HANDLE task = WSAAsyncGetHostByName(window_, replyMessage, "host.example", buffer_, sizeof buffer_);
  ASSERT_TRUE(task);
  MSG reply = waitReply();
  ASSERT_EQ(reply.message, replyMessage);
  EXPECT_EQ(reinterpret_cast<HANDLE>(reply.wParam), task);
  EXPECT_EQ(WSAGETASYNCERROR(reply.lParam), 0);
  auto* h = reinterpret_cast<hostent*>(buffer_);
  EXPECT_STREQ(h->h_name, "host.example");
  EXPECT_EQ(h->h_addrtype, AF_INET);
  ASSERT_EQ(h->h_length, 4);
  // The list ends with a null pointer, so two addresses fill entries 0 and 1. This asserts because
  // inet_ntop reads through both below.
  ASSERT_TRUE(h->h_addr_list[0] && h->h_addr_list[1]);
  EXPECT_EQ(h->h_addr_list[2], nullptr);
  char text[INET_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET, h->h_addr_list[0], text, sizeof text), "10.1.2.3");
  EXPECT_STREQ(inet_ntop(AF_INET, h->h_addr_list[1], text, sizeof text), "10.1.2.4");
  EXPECT_EQ(h->h_aliases[0], nullptr);
  EXPECT_LE(WSAGETASYNCBUFLEN(reply.lParam), sizeof buffer_);
}

TEST_F(NameLookupTest, ReverseLookupAnswersTheName) {
  std::uint32_t a = ipv4("10.1.2.3");
  HANDLE task = WSAAsyncGetHostByAddr(window_, replyMessage, reinterpret_cast<const char*>(&a), 4, AF_INET,
                                      buffer_, sizeof buffer_);
  ASSERT_TRUE(task);
  MSG reply = waitReply();
  EXPECT_EQ(WSAGETASYNCERROR(reply.lParam), 0);
  EXPECT_STREQ(reinterpret_cast<hostent*>(buffer_)->h_name, "host.example");
}

TEST_F(NameLookupTest, FailuresCarryTheErrorAndLeaveTheBuffer) {
  struct Case {
    const char* name;
    int size;
    int error;
  };
  // The first case fails in the resolver, the second after it. With 8-byte pointers a hostent
  // takes 32 bytes, so 40 leave 8, too few for the 13 bytes of "host.example" and its terminator.
  for (Case c :
       {Case{"unknown.example", MAXGETHOSTSTRUCT, WSAHOST_NOT_FOUND}, Case{"host.example", 40, WSAENOBUFS}}) {
    // A known filler, refreshed for each case, shows whether the failed lookup wrote to the start
    // of the buffer.
    std::memset(buffer_, 0x5A, sizeof buffer_);
    HANDLE task = WSAAsyncGetHostByName(window_, replyMessage, c.name, buffer_, c.size);
    ASSERT_TRUE(task);
    MSG reply = waitReply();
    EXPECT_EQ(WSAGETASYNCERROR(reply.lParam), c.error) << c.name;
    EXPECT_EQ(buffer_[0], 0x5A) << c.name;
    if (c.error == WSAENOBUFS) {
      EXPECT_GT(WSAGETASYNCBUFLEN(reply.lParam), 40);  // what it would need
    }
  }
}

TEST_F(NameLookupTest, CancelledLookupNeitherWritesNorAnswers) {
  std::mutex m;
  std::condition_variable cv;
  bool started = false, release = false;
  // Holds the lookup in flight: it reports that it has started, then sleeps with the mutex given
  // up until release is set. The captures are locals of the test, so this call must be over before
  // the test returns.
  platform::setNameResolver([&](const std::string&, bool, platform::LookupAnswer& answer) {
    std::unique_lock lock(m);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    answer.name = "late.example";
    answer.addresses = {ipv4("10.9.9.9")};
    return 0;
  });
  std::memset(buffer_, 0x5A, sizeof buffer_);
  HANDLE task = WSAAsyncGetHostByName(window_, replyMessage, "late.example", buffer_, sizeof buffer_);
  ASSERT_TRUE(task);
  {
    // Without this wait the cancel could come before the resolver runs, and the test would not
    // cover a lookup in progress.
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started; });
  }
  EXPECT_EQ(WSACancelAsyncRequest(task), 0);
  {
    // Set only after the cancel, so the resolver's result always comes too late.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  MSG reply = waitReply();
  EXPECT_EQ(reply.message, 0u);  // no answer
  for (char c : buffer_)
    ASSERT_EQ(c, 0x5A);
  EXPECT_EQ(WSACancelAsyncRequest(task), SOCKET_ERROR);  // gone
}

TEST_F(NameLookupTest, SystemResolverTakesDottedAddresses) {
  // Null puts the system's resolver back; a dotted address needs no name server.
  platform::setNameResolver(nullptr);
  HANDLE task = WSAAsyncGetHostByName(window_, replyMessage, "127.0.0.1", buffer_, sizeof buffer_);
  ASSERT_TRUE(task);
  MSG reply = waitReply();
  ASSERT_EQ(WSAGETASYNCERROR(reply.lParam), 0);
  char text[INET_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET, reinterpret_cast<hostent*>(buffer_)->h_addr_list[0], text, sizeof text),
               "127.0.0.1");
}

}  // namespace
