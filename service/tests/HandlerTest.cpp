// ob::Handler on its own: command slots, policies, subscribers, notifications and batched
// changes, with the outgoing messages captured instead of sent.
#include <gtest/gtest.h>

#include <vector>

#include "message/ReplyStatus.h"
#include "service/Handler.h"
#include "service/Runner.h"
#include "service/SystemInfo.h"

namespace {

using ob::message;
using ob::Path;

// Keeps each outgoing message in `sent` and delivers none, so a test can read replies and
// notifications right after the call that caused them. `onChangesSent` only counts rounds, which
// lets a test tell a finished round from a message really sent.
class CapturingHandler : public ob::Handler {
 public:
  void sendMessage(message& msg) override {
    // The own id goes in front of whatever path the message already has: a reply without SYS_FROM
    // from handler 5 is stored with {5}. The caller's message is changed too, since the path is
    // written back before the copy is taken.
    Path from = msg.get<ob::U32Array>(ob::SYS_FROM);
    from.insert(from.begin(), uint32_t(id()));
    msg.set<ob::U32Array>(ob::SYS_FROM, from);
    sent.push_back(msg);
  }
  std::vector<message> sent;
  std::vector<message> changesSent;
  int changeRounds = 0;
  void onChangesSent() override { ++changeRounds; }
};

// A request that expects a reply, with fixed values the tests look for again: request id 9 must
// come back in the reply, and `from` must come back as the reply's SYS_TO.
message request(uint32_t cmd, Path from = Path{42}) {
  message m;
  m.set<ob::U32>(ob::SYS_CMD, cmd);
  m.set<ob::U32Array>(ob::SYS_FROM, from);
  m.set<ob::U32>(ob::SYS_REQID, 9);
  m.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REQUEST);
  m.set<ob::Bool>(ob::SYS_REPLYEXP, true);
  return m;
}

Path path(std::initializer_list<uint32_t> p) {
  return Path(p);
}

// Covers the replies of a handler that overrides no command. The four commands on a single object
// check for STD_ID first: without it they answer ERROR_UNKNOWNID, with it they get as far as
// ERROR_NOTIMP. Unassigned command numbers also end in ERROR_NOTIMP.
TEST(Handler, CommandSlotsAnswerNotImplemented) {
  struct Case {
    uint32_t cmd;
    bool withId;
    uint32_t error;  // 0: a good reply
  } const cases[] = {
      {ob::CMD_GET, false, ob::ERROR_NOTIMP},
      {ob::CMD_SET, false, ob::ERROR_NOTIMP},
      {ob::CMD_RESET, false, ob::ERROR_NOTIMP},
      {ob::CMD_ADDOBJ, false, ob::ERROR_NOTIMP},
      {ob::CMD_GETALL, false, ob::ERROR_NOTIMP},
      {ob::CMD_GETOBJ, true, ob::ERROR_NOTIMP},
      {ob::CMD_SETOBJ, true, ob::ERROR_NOTIMP},
      {ob::CMD_REMOVEOBJ, true, ob::ERROR_NOTIMP},
      {ob::CMD_MOVEOBJ, true, ob::ERROR_NOTIMP},
      {ob::CMD_GETOBJ, false, ob::ERROR_UNKNOWNID},
      {ob::CMD_SETOBJ, false, ob::ERROR_UNKNOWNID},
      {ob::CMD_REMOVEOBJ, false, ob::ERROR_UNKNOWNID},
      {ob::CMD_MOVEOBJ, false, ob::ERROR_UNKNOWNID},
      {0xFE000C, false, ob::ERROR_NOTIMP},
      {0x123456, false, ob::ERROR_NOTIMP},
      {ob::CMD_NOOP, false, 0},
      {ob::CMD_GETCOUNT, false, 0},
  };
  // A new handler for each case, so that `sent[0]` can only be the reply to this case's command.
  for (auto const& c : cases) {
    CapturingHandler h;
    h.setId(5);
    message m = request(c.cmd);
    if (c.withId)
      m.set<ob::U32>(ob::STD_ID, 3);
    h.handleMessage(m);
    ASSERT_EQ(h.sent.size(), 1u) << std::hex << c.cmd;
    message const& reply = h.sent[0];
    EXPECT_EQ(reply.get<ob::U32>(ob::SYS_TYPE), ob::TYPE_REPLY);
    EXPECT_EQ(reply.get<ob::U32>(ob::SYS_REQID), 9u);
    EXPECT_EQ(reply.get<ob::U32Array>(ob::SYS_TO), path({42}));
    EXPECT_EQ(reply.get<ob::U32Array>(ob::SYS_FROM), path({5}));
    uint32_t code = 0;
    ::string text;
    EXPECT_EQ(ob::errorOf(reply, code, text), c.error != 0) << std::hex << c.cmd;
    if (c.error) {
      EXPECT_EQ(code, c.error) << std::hex << c.cmd;
      if (c.error == ob::ERROR_NOTIMP) {
        EXPECT_STREQ(text.c_str(), "not implemented");
      }
    }
    // A handler that keeps no count still gives a good reply, with all 32 bits set in place of a
    // number.
    if (c.cmd == ob::CMD_GETCOUNT) {
      EXPECT_EQ(reply.get<ob::U32>(ob::STD_OBJ_COUNT), 0xFFFFFFFFu);
    }
  }
}

// CMD_GET would be answered with ERROR_NOTIMP here, so this also shows that errors stay silent
// when SYS_REPLYEXP is absent.
TEST(Handler, NoReplyUnlessExpected) {
  CapturingHandler h;
  message m = request(ob::CMD_GET);
  m.erase<ob::Bool>(ob::SYS_REPLYEXP);
  h.handleMessage(m);
  EXPECT_TRUE(h.sent.empty());
}

// A command passes when the policy holds all the bits it needs: CMD_START needs 512, so 64 | 128 =
// 192 is refused. CMD_NOTIFY and the unlisted 0x654321 are refused even with all 31 lower bits
// set. A message without SYS_POLICY is not restricted.
TEST(Handler, PolicyBitsDecideWhoMayDoWhat) {
  struct Case {
    uint32_t cmd;
    bool hasPolicy;
    uint32_t policy;
    bool allowed;
  } const cases[] = {
      {ob::CMD_GETALL, true, 64, true},         {ob::CMD_SETOBJ, true, 64, false},
      {ob::CMD_SETOBJ, true, 64 | 128, true},   {ob::CMD_START, true, 64 | 128, false},
      {ob::CMD_START, true, 512, true},         {ob::CMD_NOTIFY, true, 0x7FFFFFFF, false},
      {0x654321, true, 0x7FFFFFFF, false},      {ob::CMD_SETOBJ, false, 0, true},
      {ob::CMD_SETOBJ, true, 0x80000000, true},  // a negative policy: everything
  };
  for (auto const& c : cases) {
    CapturingHandler h;
    message m = request(c.cmd);
    m.set<ob::U32>(ob::STD_ID, 1);
    if (c.hasPolicy)
      m.set<ob::U32>(ob::SYS_POLICY, c.policy);
    h.handleMessage(m);
    ASSERT_EQ(h.sent.size(), 1u);
    uint32_t code = 0;
    ::string text;
    // Only ERROR_NOTALLOWED counts as a refusal. An allowed CMD_SETOBJ still yields an error reply
    // here, because the slot behind it answers ERROR_NOTIMP.
    bool refused = ob::errorOf(h.sent[0], code, text) && code == ob::ERROR_NOTALLOWED;
    EXPECT_EQ(!refused, c.allowed) << std::hex << c.cmd << " policy " << c.policy;
  }
}

TEST(Handler, GetPoliciesListsEveryRowWithTheSendersCover) {
  CapturingHandler h;
  h.setPolicy(0x700001, 4);
  message m = request(ob::CMD_GETPOLICIES);
  m.set<ob::U32>(ob::SYS_POLICY, 64);  // even a sender that may do little may ask
  h.handleMessage(m);
  ASSERT_EQ(h.sent.size(), 1u);
  auto const& rows = h.sent[0].get<ob::MessageArray>(ob::STD_OBJS);
  // This total and the one of covered rows depend on the handler's built-in policies, so adding a
  // command there means adjusting them here.
  ASSERT_EQ(rows.size(), 20u);
  int covered = 0;
  for (auto const& flat : rows) {
    message row(flat);
    uint32_t bits = row.get<ob::U32>(1);
    EXPECT_EQ(bits, h.requiredBits(row.get<ob::U32>(ob::STD_ID)));
    // Field 2 says whether the sender's 64 covers all the bits of the row. For bits 192, 64 & 192
    // is 64 and not 192, so the row is not covered; a row that needs only 64 is.
    EXPECT_EQ(row.get<ob::Bool>(2), (64 & bits) == bits);
    covered += row.get<ob::Bool>(2);
  }
  EXPECT_EQ(covered, 8);  // the eight read commands
}

// The second {10, 1} adds nothing, which leaves three subscribers. The disconnect of {10} removes
// both paths that begin with 10, and the unsubscribe, sent from the exact path {11, 1}, removes
// the last.
TEST(Handler, SubscribersAreKeptOnceAndDroppedByPathPrefix) {
  CapturingHandler h;
  for (Path p : {path({10, 1}), path({10, 1}), path({10, 2}), path({11, 1})}) {
    message m = request(ob::CMD_SUBSCRIBE, p);
    h.handleMessage(m);
  }
  EXPECT_EQ(h.subscribers().size(), 3u);
  message gone = request(ob::CMD_DISCONNECTED, path({10}));
  h.handleMessage(gone);
  ASSERT_EQ(h.subscribers().size(), 1u);
  EXPECT_EQ(h.subscribers()[0].get<ob::U32Array>(ob::SYS_FROM), path({11, 1}));
  message off = request(ob::CMD_UNSUBSCRIBE, path({11, 1}));
  h.handleMessage(off);
  EXPECT_TRUE(h.subscribers().empty());
}

TEST(Handler, NotificationSkipsTheOriginatorAndOtherCommands) {
  CapturingHandler h;
  h.setId(3);
  for (Path p : {path({100}), path({200, 7}), path({300})}) {
    message m = request(ob::CMD_SUBSCRIBE, p);
    if (p[0] == 300)
      m.set<ob::U32>(ob::SYS_NOTIFYCMD, 0x10);  // wants another kind of notification
    h.handleMessage(m);
  }
  // The subscribe requests were answered as well; without this the replies would be counted as
  // notifications.
  h.sent.clear();
  message note;
  note.set<ob::U32>(ob::SYS_CMD, ob::CMD_NOTIFY);
  note.set<ob::U32Array>(ob::SYS_ORIGINATOR, path({100}));
  h.sendNotify(note);
  ASSERT_EQ(h.sent.size(), 1u);
  // {100} is left out as the originator and {300} for its other notify command. With a single
  // receiver left, SYS_TO is its plain path.
  EXPECT_EQ(h.sent[0].get<ob::U32Array>(ob::SYS_TO), path({200, 7}));

  // No originator: one message to both paths in the multi-destination form.
  h.sent.clear();
  note.erase<ob::U32Array>(ob::SYS_ORIGINATOR);
  h.sendNotify(note);
  ASSERT_EQ(h.sent.size(), 1u);
  // After the marker 0xFF0002 each path follows its own length: 1, 100 is the path {100}, and 2,
  // 200, 7 is the path {200, 7}.
  EXPECT_EQ(h.sent[0].get<ob::U32Array>(ob::SYS_TO), path({0xFF0002, 1, 100, 2, 200, 7}));

  h.sent.clear();
  // With this field set the choice turns round: only the subscriber that asked for 0x10 is told,
  // and the two that named no command are passed over.
  note.set<ob::U32>(ob::SYS_NOTIFYCMD, 0x10);
  h.sendNotify(note);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].get<ob::U32Array>(ob::SYS_TO), path({300}));
}

// A changed object as `addChange` takes it. Even without payload it holds its STD_ID and so is not
// empty; a payload adds a raw field of that many bytes to steer the flat size.
message object(uint32_t id, unsigned payload = 0) {
  message o;
  o.set<ob::U32>(ob::STD_ID, id);
  if (payload)
    o.set<ob::Raw>(0x100001, ob::bytes(payload, 0xAB));
  return o;
}

// A handler with the one subscriber {77}, without which changes would not be kept. The runner is
// declared first, so it exists before the handler and is destroyed after it. Clearing `sent` drops
// the reply to the subscription.
class ChangesTest : public testing::Test {
 protected:
  void SetUp() override {
    message sub = request(ob::CMD_SUBSCRIBE, path({77}));
    h.handleMessage(sub);
    h.sent.clear();
  }
  ob::Runner runner;
  CapturingHandler h;
};

// The hundredth change sends the batch from inside `addChange`; no loop turn is run here. All 100
// objects travel in one notification, and that counts as one round.
TEST_F(ChangesTest, ExactlyHundredChangesGoAtOnce) {
  for (uint32_t i = 1; i <= 99; ++i)
    h.addChange(i, object(i));
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(h.pendingChanges(), 99u);
  h.addChange(100, object(100));
  EXPECT_EQ(h.pendingChanges(), 0u);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].get<ob::U32>(ob::SYS_CMD), ob::CMD_NOTIFY);
  EXPECT_EQ(h.sent[0].count<ob::MessageArray>(ob::STD_OBJS), 100u);
  EXPECT_EQ(h.changeRounds, 1);
}

// Changes below the hundred wait for `runOnce`. Two changes of object 5 share one place, and field
// 1 tells its versions apart. The path given to `addChange` names who made the change, and a round
// has an originator only if all its changes came from the same path.
TEST_F(ChangesTest, FewChangesWaitForTheNextTurnAndReplaceEachOther) {
  message first = object(5);
  first.set<ob::U32>(1, 1);
  message second = object(5);
  second.set<ob::U32>(1, 2);
  h.addChange(5, first, path({77}));
  h.addChange(5, second, path({77}));
  h.addChange(6, object(6), path({77}));
  EXPECT_TRUE(h.sent.empty());
  runner.runOnce(false);
  // The only subscriber made the changes: nobody else is told.
  EXPECT_TRUE(h.sent.empty());
  // The round is reported as finished although its notification had no receiver.
  EXPECT_EQ(h.changeRounds, 1);

  h.addChange(5, second, path({78}));
  h.addChange(6, object(6), path({79}));  // a second sender: no originator
  runner.runOnce(false);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_FALSE(h.sent[0].has<ob::U32Array>(ob::SYS_ORIGINATOR));
  auto const& objs = h.sent[0].get<ob::MessageArray>(ob::STD_OBJS);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(message(objs[0]).get<ob::U32>(1), 2u);
}

// A change is dropped at once when nobody is subscribed, so a later subscriber does not receive it
// from the pending batch.
TEST_F(ChangesTest, WithoutSubscribersNothingIsKept) {
  message off = request(ob::CMD_UNSUBSCRIBE, path({77}));
  h.handleMessage(off);
  h.addChange(1, object(1));
  EXPECT_EQ(h.pendingChanges(), 0u);
}

TEST_F(ChangesTest, ObjectsSplitAtTheNotificationLimit) {
  // Flat sizes of about 6,000 bytes: two fit in 16,383, three do not; one too large goes alone.
  uint32_t const sizes[] = {6000, 6000, 6000, 20000, 100};
  uint32_t id = 1;
  for (uint32_t s : sizes) {
    h.addChange(id, object(id, s));
    ++id;
  }
  h.sendChanges();
  std::vector<std::vector<uint32_t>> groups;
  for (message const& m : h.sent) {
    uint32_t total = 0;
    std::vector<uint32_t> ids;
    for (auto const& flat : m.get<ob::MessageArray>(ob::STD_OBJS)) {
      total += flat.size();
      ids.push_back(message(flat).get<ob::U32>(ob::STD_ID));
    }
    // The limit may be exceeded only by an object that is alone in its message, since one object
    // is not divided.
    EXPECT_TRUE(total <= ob::MAX_NOTIFY_OBJECTS_BYTES || ids.size() == 1) << total;
    groups.push_back(ids);
  }
  // Objects 1 and 2 make about 12,000 bytes and a third would bring 18,000, so 3 starts a new
  // message. Adding 4 would make 26,000, so it starts another, and being over the limit already it
  // leaves no room for the small 5.
  std::vector<std::vector<uint32_t>> const expected = {{1, 2}, {3}, {4}, {5}};
  EXPECT_EQ(groups, expected);
}

// The changes arrive as 2, 9, 1, and plain id order would be 1, 2, 9. Only honouring STD_NEXTID,
// which names 2 as the successor of 9, gives 1, 9, 2.
TEST_F(ChangesTest, NextIdPutsAnObjectBeforeItsSuccessor) {
  message moved = object(9);
  moved.set<ob::U32>(ob::STD_NEXTID, 2);
  h.addChange(2, object(2));
  h.addChange(9, moved);
  h.addChange(1, object(1));
  h.sendChanges();
  ASSERT_EQ(h.sent.size(), 1u);
  std::vector<uint32_t> ids;
  for (auto const& flat : h.sent[0].get<ob::MessageArray>(ob::STD_OBJS))
    ids.push_back(message(flat).get<ob::U32>(ob::STD_ID));
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 9, 2}));
}

// Pending changes are not part of the saved state: they are sent to the subscribers first. The
// subscribers do go along, so a handler restored from the state knows {77} without a new
// subscription.
TEST_F(ChangesTest, SaveStateFlushesAndCarriesTheSubscribers) {
  h.addChange(1, object(1));
  message state = h.saveState();
  EXPECT_EQ(h.pendingChanges(), 0u);
  EXPECT_EQ(h.sent.size(), 1u);
  CapturingHandler other;
  other.restoreState(state);
  ASSERT_EQ(other.subscribers().size(), 1u);
  EXPECT_EQ(other.subscribers()[0].get<ob::U32Array>(ob::SYS_FROM), path({77}));
}

// Each object must be non-empty and carry the id it was added under. EXPECT_DEATH runs its block
// in a child process, so the bad change of the first block is not pending in the second.
TEST_F(ChangesTest, EmptyChangeIsAProgrammingError) {
  EXPECT_DEATH(
      {
        h.addChange(3, message());
        h.sendChanges();
      },
      "looper:603: assertion \"!obj.empty\\(\\)\" failed");
  // The object says 4 but was added as 3.
  EXPECT_DEATH(
      {
        h.addChange(3, object(4));
        h.sendChanges();
      },
      "looper:604: assertion");
}

TEST(Handler, RequestsTimeOutWithOnlyTheirId) {
  // Static, because the clock is a plain function pointer: the lambda may not capture, yet must
  // see the ticks move.
  static uint32_t ticks = 1000;
  ob::Runner runner;
  // Set before the requests, so that their time limits count from tick 1000.
  runner.setClock([] { return ticks; });
  CapturingHandler h;
  std::vector<message> replies;
  h.request(
      request(ob::CMD_GET), [&](message const& r) { replies.push_back(r); }, 50);
  h.request(
      request(ob::CMD_GET), [&](message const& r) { replies.push_back(r); }, 0);
  ASSERT_EQ(h.sent.size(), 2u);
  // The handler numbers its requests itself from 0 and overwrites the 9 that the helper put in.
  EXPECT_EQ(h.sent[0].get<ob::U32>(ob::SYS_REQID), 0u);
  EXPECT_EQ(h.sent[1].get<ob::U32>(ob::SYS_REQID), 1u);
  // Tick 1050 is exactly when the limit of 50 ends, and the first request times out on it. The
  // limit 0 of the second means no timeout, so it keeps waiting.
  ticks += 50;
  runner.runOnce(false);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].fieldCount(), 1u);
  EXPECT_EQ(replies[0].get<ob::U32>(ob::SYS_REQID), 0u);
  // A late reply to the timed-out request is dropped; the other one arrives.
  for (uint32_t id : {0u, 1u}) {
    message reply;
    reply.set<ob::U32>(ob::SYS_TYPE, ob::TYPE_REPLY);
    reply.set<ob::U32>(ob::SYS_REQID, id);
    reply.set<ob::U32>(1, 100 + id);
    h.handleMessage(reply);
  }
  // The reply carrying 100 found no request 0 any more; only the one carrying 101 reached its
  // callback.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].get<ob::U32>(1), 101u);
  EXPECT_EQ(h.pendingRequests(), 0u);
}

// The upper 16 bits of a code choose the kind of failure and the lower 16 are the number shown:
// 0x12345678 shows 0x5678, which is 22136. A given text replaces the kind. Among the std failures,
// 8 lies within the known texts but has none, while 15 lies past their end and shows as a bare
// number.
TEST(ErrorText, TableOfCodesAndTexts) {
  struct Case {
    uint32_t code;
    char const* text;
    char const* expect;
  } const cases[] = {
      {0xFE0000, "", "std failure: no error (0)"},
      {0xFE0002, "", "std failure: broken path (2)"},
      {0xFE0008, "", "std failure: ??? (8)"},
      {0xFE000E, "", "std failure: too much (14)"},
      {0xFE000F, "", "std failure: 15"},
      {0xFF0003, "", "sys failure: 3"},
      {0xFD0010, "", "local failure: 16"},
      {0x000007, "", "global failure: 7"},
      {0x120001, "", "undefined failure: 1"},
      {0xFE0003, "disk full", "disk full (3)"},
      {0x12345678, "x", "x (22136)"},
  };
  for (auto const& c : cases)
    EXPECT_STREQ(ob::errorText(c.code, ::string(c.text)).c_str(), c.expect) << std::hex << c.code;
  message reply = ob::errorReply(ob::ERROR_BUSY);
  EXPECT_FALSE(reply.has<ob::String>(ob::SYS_ERRSTR));
  uint32_t code = 0;
  ::string text;
  EXPECT_TRUE(ob::errorOf(reply, code, text));
  EXPECT_EQ(code, ob::ERROR_BUSY);
  // An error status without a code still counts as an error and reads as ERROR_UNKNOWN; a message
  // without any status is no error.
  message plain;
  plain.set<ob::U32>(ob::SYS_STATUS, ob::STATUS_ERROR);
  EXPECT_TRUE(ob::errorOf(plain, code, text));
  EXPECT_EQ(code, ob::ERROR_UNKNOWN);
  EXPECT_FALSE(ob::errorOf(message(), code, text));
}

TEST(SystemInfo, AvailableMemorySumsTheReclaimableFields) {
  char const* meminfo =
      "MemTotal:       16000000 kB\nMemFree:         1000 kB\nInactive:        300 kB\n"
      "Inactive(anon):   50 kB\nSReclaimable:     20 kB\nSequestered:       4 kB\nActive: 9 kB\n";
  uint32_t total = 0;
  // Gives 1274. Inactive(anon) is taken off because it is already part of Inactive and anonymous
  // pages cannot simply be dropped. The Active line adds nothing.
  EXPECT_EQ(ob::availableMemoryFrom(meminfo, total), 1000u + 300 + 20 + 4 - 50);
  EXPECT_EQ(total, 16000000u);
  // The machine's own figures vary, so only their bounds are checked; the call also overwrites
  // `total`.
  uint32_t real = ob::availableMemory(total);
  EXPECT_GT(total, 0u);
  EXPECT_LE(real, total);
}

}  // namespace
