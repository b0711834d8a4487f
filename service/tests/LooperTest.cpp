// ob::Looper against a hand-driven loader end: hello and CTRL_READY, routing and broken paths,
// policies over the link, framing (split frames, over-long messages, passed descriptors),
// exchanges with spilling, control messages, notification levels and the identity state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LinkPeer.h"
#include "message/ReplyStatus.h"
#include "runtime/tests/ShellWord.h"
#include "runtime/tests/StdoutCapture.h"

namespace {

using linktest::LinkPeer;
using ob::message;
using ob::Path;

class Recorder : public ob::Handler {
 public:
  void handleMessage(message& msg) override {
    got.push_back(msg);
    ob::Handler::handleMessage(msg);
  }
  message cmdGetAll(uint32_t, uint32_t, message const&) override {
    message reply;
    reply.set<ob::U32>(1, 1234);
    return reply;
  }
  int objectCount() override { return 2; }
  void onBrokenPath(message const& msg) override { broken.push_back(msg); }
  std::vector<message> got;
  std::vector<message> broken;
};

message requestTo(Path to, uint32_t cmd, Path from = Path{500, 1}) {
  message m;
  m.set<ob::U32Array>(ob::SYS_TO, to);
  m.set<ob::U32Array>(ob::SYS_FROM, from);
  m.set<ob::U32>(ob::SYS_CMD, cmd);
  m.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REQUEST);
  m.set<ob::U32>(ob::SYS_REQID, 77);
  m.set<ob::Bool>(ob::SYS_REPLYEXP, true);
  return m;
}

uint32_t errorCode(message const& m) {
  uint32_t code = 0;
  ::string text;
  return ob::errorOf(m, code, text) ? code : 0;
}

TEST(Looper, HelloCarriesTheIdentityAndReadyValuesAreKept) {
  LinkPeer peer;
  peer.start();
  EXPECT_EQ(peer.hello.get<ob::U32Array>(ob::SYS_TO), Path{1});
  EXPECT_EQ(peer.hello.get<ob::U32>(ob::SYS_CTRL), 5u);
  Path ids = peer.hello.get<ob::U32Array>(1);
  ASSERT_EQ(ids.size(), 12u);
  EXPECT_EQ(ids[0], 0x01020304u);
  EXPECT_EQ(ids[11], 0x0A0B0C0Du);
  ob::LoaderValues const& v = peer.looper->loaderValues();
  EXPECT_EQ(v.value1, 11u);
  EXPECT_EQ(v.value2, 22u);
  EXPECT_EQ(v.value3, 33u);
  EXPECT_EQ(v.value6, 66u);
  EXPECT_EQ(v.value7, 0x123456789ull);
  EXPECT_EQ(v.value8, 88u);
  EXPECT_EQ(ob::Looper::instance(), peer.looper.get());
  peer.looper.reset();
  EXPECT_EQ(ob::Looper::instance(), nullptr);
}

TEST(Looper, BrokenPathsAreAnsweredOnce) {
  LinkPeer peer;
  peer.start();
  Recorder h7;
  peer.looper->registerHandler(&h7, 7);
  struct Case {
    Path to;
    bool replyExpected;
    bool answered;
  } const cases[] = {
      {Path{7, 3}, true, true},   // below a handler that answers paths
      {Path{7, 3}, false, true},  // as a message back to the sender
      {Path{9}, true, true},      // no such handler
  };
  for (auto const& c : cases) {
    message m = requestTo(c.to, ob::CMD_GET);
    if (!c.replyExpected)
      m.erase<ob::Bool>(ob::SYS_REPLYEXP);
    peer.send(m);
    std::vector<message> out = peer.turn();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(errorCode(out[0]), ob::ERROR_BRKPATH);
    EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_TO), (Path{500, 1}));
    EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_FROM), c.to);
    EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_TYPE), c.replyExpected ? ob::TYPE_REPLY : 0u);
  }
  EXPECT_TRUE(h7.got.empty());
  // A broken-path answer to a broken path is not answered again.
  message bounce = ob::errorReply(ob::ERROR_BRKPATH);
  bounce.set<ob::U32Array>(ob::SYS_TO, Path{9, 9});
  bounce.set<ob::U32Array>(ob::SYS_FROM, Path{500});
  peer.send(bounce);
  EXPECT_TRUE(peer.turn().empty());
  // A handler that does not answer paths takes what lies below it; its broken-path errors reach
  // onBrokenPath.
  h7.setAnswersPaths(false);
  peer.send(requestTo(Path{7, 3}, ob::CMD_NOOP));
  std::vector<message> out = peer.turn();
  ASSERT_EQ(h7.got.size(), 1u);
  EXPECT_EQ(h7.got[0].get<ob::U32Array>(ob::SYS_TO), Path{3});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_FROM), Path{7});
  bounce.set<ob::U32Array>(ob::SYS_TO, Path{7});
  peer.send(bounce);
  peer.turn();
  EXPECT_EQ(h7.broken.size(), 1u);
}

// A handler destroyed without unregistering leaves no dangling entry: what comes for its id
// is a broken path, not a call into freed memory.
TEST(Looper, AHandlerDestroyedWhileRegisteredIsForgotten) {
  LinkPeer peer;
  peer.start();
  Recorder kept;
  peer.looper->registerHandler(&kept, 8);
  {
    Recorder gone;
    peer.looper->registerHandler(&gone, 7);
  }
  EXPECT_EQ(peer.looper->handler(7), nullptr);
  EXPECT_EQ(peer.looper->handler(8), &kept);
  peer.send(requestTo(Path{7}, ob::CMD_GET));
  std::vector<message> out = peer.turn();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(errorCode(out[0]), ob::ERROR_BRKPATH);
  // One that another handler replaced under its id leaves that handler's entry alone.
  Recorder second;
  {
    Recorder first;
    peer.looper->registerHandler(&first, 9);
    peer.looper->registerHandler(&second, 9);
  }
  EXPECT_EQ(peer.looper->handler(9), &second);
}

TEST(Looper, PolicyFromTheLoaderLimitsCommands) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  message getAll = requestTo(Path{7}, ob::CMD_GETALL);
  getAll.set<ob::U32>(ob::SYS_POLICY, 64);
  peer.send(getAll);
  std::vector<message> out = peer.turn();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(errorCode(out[0]), 0u);
  EXPECT_EQ(out[0].get<ob::U32>(1), 1234u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::STD_OBJ_COUNT), 2u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_REQID), 77u);
  message setObj = requestTo(Path{7}, ob::CMD_SETOBJ);
  setObj.set<ob::U32>(ob::SYS_POLICY, 64);
  setObj.set<ob::U32>(ob::STD_ID, 1);
  peer.send(setObj);
  out = peer.turn();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(errorCode(out[0]), ob::ERROR_NOTALLOWED);
}

TEST(Looper, FramesSplitAtAnyByteArriveWhole) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  message m = requestTo(Path{7}, ob::CMD_NOOP);
  m.set<ob::String>(1, ::string("split me"));
  auto a = linktest::frameOf(m);
  auto b = linktest::frameOf(m);
  a.insert(a.end(), b.begin(), b.end());
  for (size_t i = 0; i < a.size(); ++i) {
    peer.sendBytes(&a[i], 1);
    peer.looper->runOnce(false);
  }
  peer.turn();
  ASSERT_EQ(h.got.size(), 2u);
  EXPECT_EQ(h.got[1].get<ob::String>(1), ::string("split me"));
}

TEST(Looper, MalformedFramesAreDroppedAndTheLinkGoesOn) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  struct Case {
    char const* what;
    std::vector<unsigned char> body;
  } const cases[] = {
      {"no mark", {'X', 'X', 0x08, 0, 0, 0x09, 1}},
      {"stray bytes", {'M', '2', 1, 2, 3}},
      {"unknown kind", {'M', '2', 0x01, 0, 0, 0x40, 0, 0, 0, 0}},
      {"truncated string", {'M', '2', 0x01, 0, 0, 0x21, 200, 'a'}},
  };
  for (auto const& c : cases) {
    std::vector<unsigned char> f(4);
    uint32_t n = c.body.size();
    std::memcpy(f.data(), &n, 4);
    f.insert(f.end(), c.body.begin(), c.body.end());
    testing::internal::CaptureStderr();
    peer.sendBytes(f.data(), f.size());
    peer.send(requestTo(Path{7}, ob::CMD_NOOP));
    std::vector<message> out = peer.turn();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LOOPER WARNING: malformed message of " + std::to_string(n) + " bytes dropped"),
              std::string::npos)
        << c.what << ": " << err;
    EXPECT_EQ(out.size(), 1u) << c.what;
  }
  EXPECT_EQ(h.got.size(), 4u);
}

TEST(Looper, LargeFramesAndOverlongMessages) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  // An incoming frame far larger than the input buffer.
  message big = requestTo(Path{7}, ob::CMD_NOOP);
  big.set<ob::Raw>(1, ob::bytes(60000, 0x5A));
  peer.send(big);
  peer.turn(5);
  ASSERT_EQ(h.got.size(), 1u);
  EXPECT_EQ(h.got[0].get<ob::Raw>(1).size(), 60000u);

  // Outgoing: 65,535 flat bytes go, 65,536 are dropped with the warning.
  message probe;
  probe.set<ob::U32Array>(ob::SYS_TO, Path{500});
  probe.set<ob::Raw>(1, ob::bytes(1000, 0));  // the long form, as the large ones below
  uint32_t overhead = probe.flatten().size() - 1000;
  for (uint32_t total : {65535u, 65536u}) {
    message m;
    m.set<ob::U32Array>(ob::SYS_TO, Path{500});
    m.set<ob::Raw>(1, ob::bytes(total - overhead, 0));
    ASSERT_EQ(m.flatten().size(), total);
    testing::internal::CaptureStderr();
    peer.looper->sendMessage(m);
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<message> out = peer.turn();
    if (total == 65535) {
      EXPECT_EQ(out.size(), 1u);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(err, "LOOPER WARNING: write message too long\n");
    }
  }
}

TEST(Looper, PassedDescriptorsTravelWithTheirFrame) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  int pa[2], pb[2];
  ASSERT_EQ(pipe(pa), 0);
  ASSERT_EQ(pipe(pb), 0);
  // The first frame and one byte of the second with descriptor A, the rest with descriptor B:
  // A is still pending when B comes and is closed.
  auto one = linktest::frameOf(requestTo(Path{7}, ob::CMD_NOOP));
  auto two = linktest::frameOf(requestTo(Path{7}, ob::CMD_GET));
  one.push_back(two[0]);
  peer.sendBytes(one.data(), one.size(), pa[1]);
  peer.looper->runOnce(false);
  testing::internal::CaptureStderr();
  peer.sendBytes(two.data() + 1, two.size() - 1, pb[1]);
  peer.turn();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "WARNING: received double fd\n");
  close(pa[1]);
  close(pb[1]);
  ASSERT_EQ(h.got.size(), 2u);
  EXPECT_FALSE(h.got[0].has<ob::U32>(ob::SYS_FD));
  ASSERT_TRUE(h.got[1].has<ob::U32>(ob::SYS_FD));
  // A's last writer is gone: its reader sees the end. B's copy works.
  char c;
  EXPECT_EQ(read(pa[0], &c, 1), 0);
  int passed = int(h.got[1].get<ob::U32>(ob::SYS_FD));
  ASSERT_EQ(write(passed, "B", 1), 1);
  ASSERT_EQ(read(pb[0], &c, 1), 1);
  EXPECT_EQ(c, 'B');
  close(passed);
  close(pa[0]);
  close(pb[0]);

  // A descriptor sent by the service arrives with its frame.
  int pc[2];
  ASSERT_EQ(pipe(pc), 0);
  message withFd;
  withFd.set<ob::U32Array>(ob::SYS_TO, Path{500});
  withFd.set<ob::U32>(ob::SYS_FD, uint32_t(pc[1]));
  peer.looper->sendMessage(withFd);
  peer.looper->writeFlush(true);
  char data[16];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  iovec iov{data, sizeof data};
  msghdr mh{};
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = control;
  mh.msg_controllen = sizeof control;
  ASSERT_GT(recvmsg(peer.fd(), &mh, 0), 0);
  cmsghdr* cm = CMSG_FIRSTHDR(&mh);
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cm->cmsg_type, SCM_RIGHTS);
  int got;
  std::memcpy(&got, CMSG_DATA(cm), sizeof got);
  close(pc[1]);
  ASSERT_EQ(write(got, "C", 1), 1);
  ASSERT_EQ(read(pc[0], &c, 1), 1);
  close(got);
  close(pc[0]);
}

// A descriptor from the loader reaches exactly the message it was sent with, however the sends lie
// against the service's reads: the kernel ends a read after the segment that carries a descriptor,
// so the carrier holds the last byte of the read that brought it. Giving it to the frame that ends
// the received data handed it to a later message once a carrier straddled the 1 KB input buffer
// or later sends were read before the carrier's frame was taken.
struct LoaderSend {
  std::vector<unsigned> frames;  // message indices, in order
  bool carries;                  // a descriptor with the send, for its last frame
};

TEST(Looper, EachPassedDescriptorReachesTheMessageOfItsSend) {
  struct Row {
    char const* what;
    std::vector<size_t> pads;  // one message each, padded by this many bytes
    std::vector<LoaderSend> sends;
  } const rows[] = {
      {"carrier alone", {0}, {{{0}, true}}},
      {"last of its send", {0, 0, 0}, {{{0, 1}, true}, {{2}, false}}},
      {"after an earlier send, a later one waiting", {0, 0, 0}, {{{0}, false}, {{1}, true}, {{2}, false}}},
      {"straddling the input buffer, the next send waiting",
       {560, 860, 0},
       {{{0}, false}, {{1}, true}, {{2}, false}}},
      {"larger than the input buffer", {3000, 0}, {{{0}, true}, {{1}, false}}},
      {"carriers one after another", {0, 0, 0}, {{{0}, true}, {{1}, true}, {{2}, true}}},
      {"carriers straddling the buffer one after another",
       {700, 700, 700},
       {{{0}, true}, {{1}, true}, {{2}, true}}},
      {"a carrier between larger frames", {1500, 10, 2500}, {{{0}, false}, {{1}, true}, {{2}, false}}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    LinkPeer peer;
    peer.start();
    Recorder h;
    peer.looper->registerHandler(&h, 7);
    std::vector<std::vector<unsigned char>> frames;
    for (size_t i = 0; i < row.pads.size(); ++i) {
      message m = requestTo(Path{7}, ob::CMD_NOOP);
      m.set<ob::U32>(0x100, uint32_t(i));
      if (row.pads[i])
        m.set<ob::Raw>(1, ob::bytes(row.pads[i], 0x5A));
      frames.push_back(linktest::frameOf(m));
    }
    // Each carried descriptor is the write end of a pipe of its own; owner[i] is message i's.
    std::vector<int> owner(row.pads.size(), -1);
    std::vector<int> readEnds;
    for (LoaderSend const& send : row.sends) {
      std::vector<unsigned char> bytes;
      for (unsigned f : send.frames)
        bytes.insert(bytes.end(), frames[f].begin(), frames[f].end());
      int p[2] = {-1, -1};
      if (send.carries) {
        ASSERT_EQ(pipe(p), 0);
        owner[send.frames.back()] = p[0];
        readEnds.push_back(p[0]);
      }
      peer.sendBytes(bytes.data(), bytes.size(), p[1]);
      if (send.carries)
        close(p[1]);
    }
    testing::internal::CaptureStderr();
    peer.turn(3 * int(row.pads.size()) + 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    ASSERT_EQ(h.got.size(), row.pads.size());
    for (size_t i = 0; i < h.got.size(); ++i) {
      uint32_t index = h.got[i].get<ob::U32>(0x100);
      ASSERT_LT(index, owner.size());
      bool has = h.got[i].has<ob::U32>(ob::SYS_FD);
      EXPECT_EQ(has, owner[index] >= 0) << "message " << index;
      if (!has || owner[index] < 0)
        continue;
      int passed = int(h.got[i].get<ob::U32>(ob::SYS_FD));
      char const mark = char('a' + index);
      EXPECT_EQ(write(passed, &mark, 1), 1) << "message " << index;
      close(passed);
      char c = 0;
      EXPECT_EQ(read(owner[index], &c, 1), 1) << "message " << index;
      EXPECT_EQ(c, mark) << "message " << index;
    }
    for (int fd : readEnds)
      close(fd);
  }
}

// The service's own sends end at a carrier: frames queued behind it go in a later send, so that a
// reader that ties the descriptor to the last byte of its read finds the carrier's frame there.
TEST(Looper, SendsEndAtTheFrameThatCarriesADescriptor) {
  LinkPeer peer;
  peer.start();
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::vector<size_t> ends;
  size_t total = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    message m;
    m.set<ob::U32Array>(ob::SYS_TO, Path{500});
    m.set<ob::U32>(0x100, i);
    if (i == 1)
      m.set<ob::U32>(ob::SYS_FD, uint32_t(p[1]));
    peer.looper->sendMessage(m);
    m.erase<ob::U32>(ob::SYS_FD);
    total += 4 + m.flatten().size();
    ends.push_back(total);
  }
  peer.looper->writeFlush(true);
  size_t got = 0;
  int received = -1;
  while (got < total) {
    char data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec iov{data, sizeof data};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    ssize_t n = recvmsg(peer.fd(), &mh, 0);
    ASSERT_GT(n, 0);
    got += size_t(n);
    if (cmsghdr* cm = CMSG_FIRSTHDR(&mh)) {
      ASSERT_EQ(cm->cmsg_type, SCM_RIGHTS);
      std::memcpy(&received, CMSG_DATA(cm), sizeof received);
      EXPECT_EQ(got, ends[1]) << "the read with the descriptor ends inside another frame";
    }
  }
  ASSERT_GE(received, 0);
  close(received);
  close(p[0]);
  close(p[1]);
}

// A descriptor that goes both to a local handler and to the loader is duplicated for the link:
// the sender (or the local handler) may close its own at once. The link's copy waited for the
// deferred flush, and a close before it sent EBADF or whatever file took the number next.
TEST(Looper, DescriptorSentToTheLoaderIsTheLinksOwnCopy) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  message m;
  m.set<ob::U32Array>(ob::SYS_TO, Path{ob::PATH_BOTH, 7});
  m.set<ob::U32>(ob::SYS_FD, uint32_t(p[1]));
  peer.looper->sendMessage(m);
  close(p[1]);
  int other = open("/dev/null", O_RDONLY | O_CLOEXEC);  // may take the closed number
  for (int i = 0; i < 3; ++i)  // not turn(): its plain reads would drop the passed descriptor
    peer.looper->runOnce(false);
  close(other);
  ASSERT_EQ(h.got.size(), 1u);
  char data[256];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  iovec iov{data, sizeof data};
  msghdr mh{};
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = control;
  mh.msg_controllen = sizeof control;
  ASSERT_GT(recvmsg(peer.fd(), &mh, MSG_DONTWAIT), 0);
  cmsghdr* cm = CMSG_FIRSTHDR(&mh);
  ASSERT_NE(cm, nullptr);
  int got;
  std::memcpy(&got, CMSG_DATA(cm), sizeof got);
  EXPECT_EQ(write(got, "D", 1), 1);
  close(got);
  char c = 0;
  EXPECT_EQ(read(p[0], &c, 1), 1);
  EXPECT_EQ(c, 'D');
  close(p[0]);
}

TEST(Looper, PathFormsDeliverLocallyOrToTheLoader) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  struct Case {
    Path to;
    int local;      // copies dispatched to handler 7
    Path toLoader;  // empty: nothing for the loader
  } const cases[] = {
      {Path{ob::PATH_LOCAL, 7}, 1, Path{}},
      {Path{ob::PATH_BOTH, 7}, 1, Path{ob::PATH_BOTH, 7}},
      {Path{ob::PATH_MULTI, 2, ob::PATH_LOCAL, 7, 2, 600, 1, 1, 601}, 1,
       Path{ob::PATH_MULTI, 2, 600, 1, 1, 601}},
      {Path{ob::PATH_MULTI, 2, ob::PATH_LOCAL, 7, 2, ob::PATH_LOCAL, 7}, 2, Path{}},
      {Path{600, 2}, 0, Path{600, 2}},
  };
  for (auto const& c : cases) {
    h.got.clear();
    message m;
    m.set<ob::U32Array>(ob::SYS_TO, c.to);
    m.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
    peer.looper->sendMessage(m);
    EXPECT_TRUE(h.got.empty());  // local delivery waits for the loop
    std::vector<message> out = peer.turn();
    EXPECT_EQ(int(h.got.size()), c.local);
    for (message const& g : h.got)
      EXPECT_TRUE(g.get<ob::U32Array>(ob::SYS_TO).empty());
    if (c.toLoader.empty()) {
      EXPECT_TRUE(out.empty());
    } else {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_TO), c.toLoader);
    }
  }
}

TEST(Looper, ExchangeSpillsOtherMessagesAndDispatchesThemAfter) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  // Waiting in the socket before the exchange starts: a request for handler 7, a stop request
  // (answered "busy" during the exchange), then the reply.
  peer.send(requestTo(Path{7}, ob::CMD_NOOP));
  message stop;
  stop.set<ob::U32>(ob::SYS_CTRL, ob::CTRL_STOP);
  peer.send(stop);
  message reply;
  reply.set<ob::U32Array>(ob::SYS_TO, Path{7});
  reply.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REPLY);
  reply.set<ob::U32>(ob::SYS_REQID, 0);  // the Looper's first request id
  reply.set<ob::U32>(1, 99);
  peer.send(reply);
  message question;
  question.set<ob::U32Array>(ob::SYS_TO, Path{1, 5});
  question.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  message answer = h.exchangeMessage(question, 500);
  EXPECT_EQ(answer.get<ob::U32>(1), 99u);
  EXPECT_TRUE(h.got.empty());
  EXPECT_EQ(peer.looper->spilledCount(), 1u);
  std::vector<message> out = peer.drain();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_FROM), Path{7});
  EXPECT_TRUE(out[0].get<ob::Bool>(ob::SYS_REPLYEXP));
  EXPECT_EQ(out[1].get<ob::U32>(ob::SYS_CTRL), ob::CTRL_BUSY);
  out = peer.turn();
  ASSERT_EQ(h.got.size(), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_REQID), 77u);
  EXPECT_FALSE(peer.looper->stopped());

  message noPath;
  EXPECT_EQ(peer.looper->exchangeMessage(noPath, 1).get<ob::String>(ob::SYS_ERRSTR), ::string("bad_message"));
}

TEST(Looper, ExchangeWithoutReplyEndsEmptyAtItsLimit) {
  LinkPeer peer;
  peer.start();
  message question;
  question.set<ob::U32Array>(ob::SYS_TO, Path{1});
  question.set<ob::U32>(ob::SYS_CMD, ob::CMD_GET);
  message answer = peer.looper->exchangeMessage(question, 2);
  EXPECT_TRUE(answer.empty());
}

TEST(Looper, StopRequestAnsweredWithStateOrBusy) {
  LinkPeer peer;
  peer.start();
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  peer.send(requestTo(Path{7}, ob::CMD_SUBSCRIBE));
  peer.turn();
  // Blocked: a level is set and not suspended.
  peer.looper->setNotificationLevel(4);
  peer.looper->unblock();
  std::vector<message> out = peer.drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL), ob::CTRL_NOTIFYLEVEL);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL_ARG), 4u);
  message stop;
  stop.set<ob::U32>(ob::SYS_CTRL, ob::CTRL_STOP);
  peer.send(stop);
  out = peer.turn();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL), ob::CTRL_BUSY);
  EXPECT_EQ(out[0].get<ob::U32Array>(ob::SYS_TO), Path{1});

  peer.looper->blockNotifications();
  out = peer.drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL_ARG), 0u);
  peer.send(stop);
  out = peer.turn();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL), ob::CTRL_STOPPING);
  EXPECT_EQ(out[0].get<ob::U32>(ob::SYS_CTRL_ARG), 1u);
  message state = out[0].getMessage(4);
  EXPECT_EQ(state.get<ob::U32Array>(2), Path{7});
  ASSERT_EQ(state.count<ob::MessageArray>(3), 1u);
  message saved(state.get<ob::MessageArray>(3)[0]);
  ASSERT_EQ(saved.count<ob::MessageArray>(1), 1u);
  EXPECT_EQ(message(saved.get<ob::MessageArray>(1)[0]).get<ob::U32Array>(ob::SYS_FROM), (Path{500, 1}));
  EXPECT_TRUE(peer.looper->stopping());
  EXPECT_TRUE(peer.looper->stopped());
}

TEST(Looper, SavedStateComesBackToTheHandlers) {
  message sub;
  sub.set<ob::U32Array>(ob::SYS_FROM, Path{500, 2});
  sub.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
  message handlerState;
  handlerState.set<ob::MessageArray>(1, std::initializer_list<ob::bytes>{sub.flatten()});
  message state;
  state.set<ob::U32Array>(2, Path{7});
  state.set<ob::MessageArray>(3, std::initializer_list<ob::bytes>{handlerState.flatten()});
  message ready = linktest::readyMessage();
  ready.setMessage(4, state);
  LinkPeer peer;
  peer.start(ready);
  Recorder h;
  peer.looper->registerHandler(&h, 7);
  ASSERT_EQ(h.subscribers().size(), 1u);
  EXPECT_EQ(h.subscribers()[0].get<ob::U32Array>(ob::SYS_FROM), (Path{500, 2}));
}

// The identity state as an independent Python program computes it (the fake loader's reference).
std::string pythonIdentityState(uint32_t a, uint32_t b, uint32_t c) {
  std::string cmd =
      "python3 -B " +
      testing_shell::shellWord(std::string(ZORV_SOURCE_DIR) + "/tools/fakeloader/fakeloader.py") +
      " --identity-state " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return "";
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

std::string hexOf(ob::bytes const& b) {
  std::string s;
  char t[3];
  for (unsigned char c : b) {
    std::snprintf(t, sizeof t, "%02x", c);
    s += t;
  }
  return s;
}

TEST(Looper, IdentityStateMatchesThePythonReference) {
  struct Case {
    uint32_t a, b, c;
  } const cases[] = {{0, 0, 0}, {0x01020304, 0xFF, 0x0A0B0C0D}, {0xDEADBEEF, 0x12345680, 7}};
  for (auto const& k : cases) {
    uint32_t const key[3] = {k.a, k.b, k.c};
    EXPECT_EQ(hexOf(ob::Looper::identityState(key)), pythonIdentityState(k.a, k.b, k.c)) << k.b;
  }
  // Through the link: the identity message's field 1 starts the key.
  message identity;
  identity.set<ob::U32Array>(1, Path{0x12345680, 5});
  message ready = linktest::readyMessage();
  ready.setMessage(5, identity);
  LinkPeer peer;
  peer.start(ready);
  uint32_t const key[3] = {0x01020304, 0x12345680, 0x0A0B0C0D};
  EXPECT_EQ(peer.looper->identity().get<ob::Raw>(2), ob::Looper::identityState(key));
}

using LooperDeathTest = testing::Test;

TEST(LooperDeathTest, LoaderThatNeverAnswersHelloEndsTheProcess) {
  uint32_t const ids[12] = {};
  {
    LinkPeer peer;
    message wrong;
    wrong.set<ob::U32>(ob::SYS_CTRL, 4);
    peer.send(wrong);
    EXPECT_DEATH(ob::Looper(1, ids), "could not receive confirmation to CTRL_READY from loader");
  }
  {
    LinkPeer peer;
    shutdown(peer.fd(), SHUT_WR);
    EXPECT_DEATH(ob::Looper(1, ids), "LOOPER: read_raw read failed: EOF");
  }
  {
    LinkPeer peer;
    close(3);
    EXPECT_DEATH(ob::Looper(1, ids), "LOOPER: didn't get connection to loader");
  }
}

TEST(LooperDeathTest, LoaderThatClosesEndsTheProcess) {
  LinkPeer peer;
  peer.start();
  shutdown(peer.fd(), SHUT_WR);
  EXPECT_DEATH(peer.looper->runOnce(true), "LOOPER: read_raw read failed: EOF");
}

TEST(Looper, VerbosityLogsFrames) {
  setenv("LOOPER_VERBOSE", "1", 1);
  LinkPeer peer;
  stdout_capture::begin();
  peer.start();
  std::string out = stdout_capture::end();
  unsetenv("LOOPER_VERBOSE");
  EXPECT_EQ(peer.looper->verbosity(), 1);
  EXPECT_NE(out.find("tx: "), std::string::npos) << out;
  EXPECT_NE(out.find("rx: "), std::string::npos) << out;
}

}  // namespace
