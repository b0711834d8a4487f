// The messenger's record stream over a plain connection: request numbering, reply and
// notification routing, records split anywhere, time-outs and refusals as local error replies,
// malformed records, and release from inside callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TransportFakes.h"
#include "message/PlainConn.h"
#include "message/ReplyStatus.h"
#include "message/ZorvMessenger.h"
#include "platform/Clock.h"
#include "platform/Loop.h"

using testing_transport::CoutCapture;
using testing_transport::FakeMedium;
using testing_transport::parseFrames;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes record(ob::message const& m) {
  ob::bytes flat = m.flatten();
  // The length counts the flat form alone and goes high byte first, while the numbers inside the
  // flat form are low byte first. Two bytes carry at most 0xFFFF, so a longer message does not fit
  // this form.
  Bytes r = {static_cast<unsigned char>(flat.size() >> 8), static_cast<unsigned char>(flat.size())};
  r.insert(r.end(), flat.begin(), flat.end());
  return r;
}

// Plain frames of proto 1 around the bytes, 255 at most each.
Bytes framed(Bytes const& payload) {
  Bytes out;
  // A frame's length is a single byte, so a payload of 300 bytes becomes frames of 255 and 45. An
  // empty payload gives no frame at all.
  for (size_t pos = 0; pos < payload.size(); pos += 255) {
    size_t n = std::min<size_t>(255, payload.size() - pos);
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(1);
    out.insert(out.end(), payload.begin() + pos, payload.begin() + pos + n);
  }
  return out;
}

// Each test gets a messenger over a plain connection over a fake medium, with time under the
// test's control. Bytes go in through deliverRecords or straight into receive, and what the
// messenger wrote is read back with sentMessages.
class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is made before the context and taken down after it, so the context lives wholly
    // within the virtual time.
    clock_.emplace(5000000);
    context_.emplace();
    medium_ = new FakeMedium;
    conn_ = new ob::PlainConn(medium_);
    messenger_ = new ob::ZorvMessenger(conn_);
  }
  void TearDown() override {
    messenger_ = nullptr;
    conn_ = nullptr;
    medium_ = nullptr;
    // Letting go of the messenger queues answers for requests still waiting, so the loop has to
    // run while context and clock exist. The test's own handles are gone by now, and a request
    // whose handle was let go is not called back, so nothing reaches the test's dead locals.
    platform::pumpUntilIdle();
    context_.reset();
    clock_.reset();
  }
  // The messages the messenger wrote, decoded from frames and records.
  std::vector<ob::message> sentMessages() {
    Bytes stream;
    // Frames cut the stream without regard to records, so their data is joined before the two-byte
    // lengths are followed.
    for (auto const& f : parseFrames(medium_->wire))
      stream.insert(stream.end(), f.data.begin(), f.data.end());
    std::vector<ob::message> out;
    size_t pos = 0;
    while (pos + 2 <= stream.size()) {
      size_t n = (size_t(stream[pos]) << 8) | stream[pos + 1];
      ob::message m;
      EXPECT_TRUE(m.parse(stream.data() + pos + 2, uint32_t(n)));
      out.push_back(m);
      pos += 2 + n;
    }
    EXPECT_EQ(pos, stream.size());
    return out;
  }
  void deliverRecords(Bytes const& payload) { medium_->deliver(framed(payload)); }
  void advance(unsigned ms) {
    (*clock_)->advanceMs(ms);
    platform::pumpUntilIdle();
  }

  std::optional<platform::ScopedVirtualClock> clock_;
  std::optional<BaseContext> context_;
  ref_ptr<FakeMedium> medium_;
  ref_ptr<ob::PlainConn> conn_;
  ref_ptr<ob::ZorvMessenger> messenger_;
};

// The request id is what routes the record. marker goes into U32 field 1, which the callbacks read
// to tell which reply they got.
ob::message reply(uint32_t reqid, uint32_t marker) {
  ob::message m;
  m.set<ob::U32>(ob::SYS_REQID, reqid);
  m.set<ob::U32>(ob::SYS_TYPE, 2);
  m.set<ob::U32>(1, marker);
  return m;
}

TEST_F(MessengerTest, RequestsAreNumberedFromOneAndHandlersFrom1001) {
  ob::message a, b, plain;
  a.setPath2(ob::SYS_TO, 24, 2);
  auto ha = messenger_->send(a, [](ob::message const&) {});
  auto hb = messenger_->send(b, [](ob::message const&) {});
  auto none = messenger_->send(plain);
  EXPECT_EQ(ha->id(), 1u);
  EXPECT_EQ(hb->id(), 2u);
  EXPECT_EQ(none.get(), nullptr);
  // The caller's own message carries the request fields.
  EXPECT_EQ(a.get<ob::U32>(ob::SYS_REQID), 1u);
  EXPECT_EQ(a.get<ob::U32>(ob::SYS_TYPE), ob::TYPE_REQUEST);
  EXPECT_TRUE(a.get<ob::Bool>(ob::SYS_REPLYEXP));
  EXPECT_FALSE(plain.has<ob::U32>(ob::SYS_REQID));
  EXPECT_FALSE(plain.has<ob::U32>(ob::SYS_TYPE));
  EXPECT_FALSE(plain.has<ob::Bool>(ob::SYS_REPLYEXP));
  auto sent = sentMessages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], a);
  EXPECT_EQ(sent[1], b);
  EXPECT_EQ(sent[2], plain);
  EXPECT_EQ(messenger_->addHandler([](ob::message const&) {})->id(), 1001u);
  EXPECT_EQ(messenger_->addHandler([](ob::message const&) {})->id(), 1002u);
}

TEST_F(MessengerTest, RequestIdsWrapFromFFFFFFFEToOne) {
  // With the last id at 0xFFFFFFFD the next is 0xFFFFFFFE and then 1: both 0xFFFFFFFF and 0 are
  // passed over.
  messenger_->setLastRequestId(0xFFFFFFFDu);
  std::vector<uint32_t> ids;
  std::vector<ref_ptr<ob::MessengerHandler>> keep;
  for (int i = 0; i < 3; ++i) {
    ob::message m;
    keep.push_back(messenger_->send(m, [](ob::message const&) {}));
    ids.push_back(m.get<ob::U32>(ob::SYS_REQID));
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{0xFFFFFFFEu, 1u, 2u}));
}

TEST_F(MessengerTest, RecordsSplitAtEveryByteAreDispatchedOnceEach) {
  std::vector<uint32_t> replies, notes;
  ob::message req;
  auto h = messenger_->send(req, [&](ob::message const& m) { replies.push_back(m.get<ob::U32>(1)); });
  auto handler = messenger_->addHandler([&](ob::message const& m) { notes.push_back(m.get<ob::U32>(1)); });
  ob::message note;
  note.setPath1(ob::SYS_TO, handler->id());
  note.set<ob::U32>(1, 77);
  note.set<ob::String>(2, string(std::string(300, 'x').c_str()));  // longer than a frame
  Bytes stream = record(note);
  Bytes r = record(reply(1, 55));
  stream.insert(stream.end(), r.begin(), r.end());
  Bytes again = record(note);
  stream.insert(stream.end(), again.begin(), again.end());
  // Cuts at 0 and at the full size make one of the two reads empty. Those between fall within
  // lengths, keys and payloads and on the borders between records.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    replies.clear();
    notes.clear();
    messenger_ = nullptr;
    h = nullptr;
    handler = nullptr;
    // A new messenger numbers from the start again, so the prepared reply to request 1 and the
    // notes addressed to the first handler's id fit in each round. The old handles are cleared as
    // well, so nothing from an earlier round is called back.
    messenger_ = new ob::ZorvMessenger(conn_);
    h = messenger_->send(req, [&](ob::message const& m) { replies.push_back(m.get<ob::U32>(1)); });
    handler = messenger_->addHandler([&](ob::message const& m) { notes.push_back(m.get<ob::U32>(1)); });
    ASSERT_EQ(h->id(), 1u);
    messenger_->receive(stream.data(), unsigned(cut));
    messenger_->receive(stream.data() + cut, unsigned(stream.size() - cut));
    ASSERT_EQ(replies, (std::vector<uint32_t>{55})) << cut;
    ASSERT_EQ(notes, (std::vector<uint32_t>{77, 77})) << cut;
  }
}

TEST_F(MessengerTest, TwoRecordsInOneReadAndOneRecordOverThreeReads) {
  std::vector<uint32_t> got;
  ob::message r1, r2, r3;
  auto h1 = messenger_->send(r1, [&](ob::message const& m) { got.push_back(m.get<ob::U32>(1)); });
  auto h2 = messenger_->send(r2, [&](ob::message const& m) { got.push_back(m.get<ob::U32>(1)); });
  auto h3 = messenger_->send(r3, [&](ob::message const& m) { got.push_back(m.get<ob::U32>(1)); });
  Bytes two = record(reply(1, 10));
  Bytes second = record(reply(2, 20));
  two.insert(two.end(), second.begin(), second.end());
  deliverRecords(two);
  EXPECT_EQ(got, (std::vector<uint32_t>{10, 20}));
  Bytes third = record(reply(3, 30));
  // The first cut falls between the two bytes of the length and the second in the body, so even a
  // lone length byte has to be held until more arrives.
  size_t a = 1, b = third.size() / 2;
  deliverRecords(Bytes(third.begin(), third.begin() + a));
  deliverRecords(Bytes(third.begin() + a, third.begin() + b));
  EXPECT_EQ(got.size(), 2u);
  deliverRecords(Bytes(third.begin() + b, third.end()));
  EXPECT_EQ(got, (std::vector<uint32_t>{10, 20, 30}));
}

TEST_F(MessengerTest, AReadOfExactlyOneRecordKeepsTheOrderWithNestedReadsAndHeldBytes) {
  // A read that is exactly one whole record is parsed where it lies; the records a callback
  // receives in a nested read come after it, and bytes held from an earlier read come first.
  struct Case {
    char const* what;
    // What the first reply's callback receives (nested), in reads.
    std::vector<std::vector<unsigned>> nested;  // each read: the replies whose records it holds
    unsigned cutSecond;                         // > 0: the second reply's record is cut there
  } const cases[] = {
      {"one whole record nested", {{2}}, 0},
      {"two records in one nested read", {{2, 3}}, 0},
      {"a record cut over two nested reads", {{2}, {3}}, 5},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> order;
    std::vector<ref_ptr<ob::MessengerHandler>> keep;
    std::vector<Bytes> records(4);
    for (uint32_t id = 1; id <= 3; ++id)
      records[id] = record(reply(id, 10 * id));
    ob::message first, second, third;
    keep.push_back(messenger_->send(first, [&](ob::message const& m) {
      order.push_back("1 begins " + std::to_string(m.get<ob::U32>(1)));
      Bytes all;
      for (auto const& read : c.nested)
        for (unsigned id : read)
          all.insert(all.end(), records[id].begin(), records[id].end());
      // With cutSecond at 5, the first nested read ends inside reply 2 and the second brings its
      // rest together with reply 3. At 0 everything goes in one read.
      size_t cut = c.cutSecond ? c.cutSecond : all.size();
      messenger_->receive(all.data(), unsigned(cut));
      if (cut < all.size())
        messenger_->receive(all.data() + cut, unsigned(all.size() - cut));
      order.push_back("1 ends");
    }));
    keep.push_back(messenger_->send(
        second, [&](ob::message const& m) { order.push_back("2 " + std::to_string(m.get<ob::U32>(1))); }));
    keep.push_back(messenger_->send(
        third, [&](ob::message const& m) { order.push_back("3 " + std::to_string(m.get<ob::U32>(1))); }));
    messenger_->receive(records[1].data(), unsigned(records[1].size()));
    // The nested replies are handed on before the outer callback returns, so they stand between
    // its two lines. If they waited for the outer read to finish, "1 ends" would come before them.
    std::vector<std::string> want = {"1 begins 10", "2 20"};
    if (c.nested.size() > 1 || c.nested[0].size() > 1)
      want.push_back("3 30");
    want.push_back("1 ends");
    EXPECT_EQ(order, want);
    // A request left open, like the third in the first case, must not carry over. The new
    // messenger starts again at id 1, which the records expect, and clearing the handles silences
    // the old callbacks.
    messenger_ = nullptr;
    keep.clear();
    messenger_ = new ob::ZorvMessenger(conn_);
  }

  // Held bytes come first even when the next read, on its own, reads as one whole record: the
  // rest of this record starts with two bytes that give exactly its own length.
  std::vector<uint32_t> got;
  ob::message request;
  auto h = messenger_->send(request, [&](ob::message const& m) { got.push_back(m.get<ob::U32>(1)); });
  ob::message m = reply(1, 99);
  m.set<ob::Raw>(2, ob::bytes(64, 0xAB));
  Bytes whole = record(m);
  // The run of 0xAB is the Raw payload. Ten bytes into it, the two bytes overwritten below change
  // data alone and no key or length.
  size_t at = size_t(std::search_n(whole.begin(), whole.end(), 64, 0xAB) - whole.begin()) + 10;
  ASSERT_LT(at + 2, whole.size());
  size_t rest = whole.size() - at - 2;
  whole[at] = static_cast<unsigned char>(rest >> 8);
  whole[at + 1] = static_cast<unsigned char>(rest);
  messenger_->receive(whole.data(), unsigned(at));
  {
    CoutCapture out;
    // These bytes now read as a length followed by exactly that many bytes. Taken alone they would
    // be parsed as a record that lacks the mark and logged as malformed, so they must be joined to
    // the held ones.
    messenger_->receive(whole.data() + at, unsigned(whole.size() - at));
    EXPECT_EQ(out.text().find("malformed"), std::string::npos);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{99}));
}

TEST_F(MessengerTest, RepliesGoByRequestIdFirstThenBySysToAndTheRestIsDropped) {
  std::vector<std::string> seen;
  auto handler = messenger_->addHandler([&](ob::message const& m) { seen.push_back("handler"); });
  ob::message req;
  auto h = messenger_->send(req, [&](ob::message const&) { seen.push_back("reply"); });
  ob::message both = reply(1, 0);
  // The message names both the request and the handler, so the order of the two lookups shows: the
  // request takes it the first time, and once that is answered the same bytes reach the handler.
  both.setPath1(ob::SYS_TO, handler->id());
  both.set<ob::U32>(ob::SYS_TYPE, 5);  // whatever its type
  deliverRecords(record(both));        // matches the request: the handler does not see it
  deliverRecords(record(both));        // the request is done: now it goes by SYS_TO
  ob::message stray;
  stray.setPath1(ob::SYS_TO, 4242);
  deliverRecords(record(stray));
  EXPECT_EQ(seen, (std::vector<std::string>{"reply", "handler"}));
}

TEST_F(MessengerTest, ReleasedHandlesReceiveNothingMore) {
  int replies = 0, notes = 0;
  ob::message req;
  auto h = messenger_->send(req, [&](ob::message const&) { ++replies; });
  auto handler = messenger_->addHandler([&](ob::message const&) { ++notes; });
  ob::message note;
  note.setPath1(ob::SYS_TO, handler->id());
  h = nullptr;
  handler = nullptr;
  deliverRecords(record(reply(1, 1)));
  deliverRecords(record(note));
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(notes, 0);
}

TEST_F(MessengerTest, ATimeOutGivesOneLocalErrorReplyAndALateReplyIsIgnored) {
  std::vector<ob::message> got;
  ob::message req;
  auto h = messenger_->send(
      req, [&](ob::message const& m) { got.push_back(m); }, 10000);
  advance(9999);
  EXPECT_TRUE(got.empty());
  advance(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].get<ob::U32>(ob::SYS_STATUS), 2u);
  EXPECT_EQ(got[0].get<ob::U32>(ob::SYS_ERRNO), ob::ERROR_TIMEOUT);
  EXPECT_STREQ(ob::replyErrorText(got[0]).c_str(), "std failure: timeout (13)");
  EXPECT_TRUE(h->completed());
  CoutCapture capture;
  // The handle h is still held, so the record counts as a late reply to a finished request. One
  // whose handle was let go before its answer is logged as a request given up.
  deliverRecords(record(reply(1, 5)));
  advance(20000);
  EXPECT_EQ(got.size(), 1u) << "the late reply must not reach the callback a second time";
  EXPECT_NE(capture.text().find("drop late reply"), std::string::npos);
}

// Records nobody takes are dropped with a line for the first of each kind, then one at each
// power of ten of that kind's count: never silently, never a line each.
TEST_F(MessengerTest, DroppedRecordsAreLoggedOnceThenAtPowersOfTen) {
  // Request 1 is asked and given up (its handle let go); 7 was never asked.
  ob::message req;
  auto given = messenger_->send(req, [](ob::message const&) {});
  // Letting go of the handle before a reply comes is what sets "given up" apart from "stray": id 1
  // was handed out, 7 was not.
  given = nullptr;
  ob::message toNobody;
  toNobody.setPath1(ob::SYS_TO, 4242);
  Bytes malformed = record(toNobody);
  malformed.push_back(0x01);
  // The extra byte must count in the record's length, or it would be read as the start of the next
  // record. The length grows from 10 + 2 = 12 to 13, so the high byte stays 0 and the low one is
  // enough.
  malformed[1] = static_cast<unsigned char>(malformed.size() - 2);
  struct Case {
    char const* name;
    Bytes one;
    char const* first;
    char const* counted;
  };
  Case const cases[] = {
      {"stray reply", record(reply(7, 1)), "drop stray reply, reqid:7", "dropped 10 of kind: stray reply"},
      {"given up", record(reply(1, 1)), "drop reply to a request given up, reqid:1",
       "dropped 10 of kind: reply to a request given up"},
      {"no handler", record(toNobody), "drop message for no handler, to:4242",
       "dropped 10 of kind: message for no handler"},
      {"malformed", malformed, "drop malformed record, len:", "dropped 10 of kind: malformed record"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CoutCapture capture;
    // One hundred copies reach the counts 1, 10 and 100, so three lines are due. The messenger is
    // the same for all cases, so the kinds must be counted apart for each to get its own first
    // line.
    Bytes hundred;
    for (int i = 0; i < 100; ++i)
      hundred.insert(hundred.end(), c.one.begin(), c.one.end());
    deliverRecords(hundred);
    std::string log = capture.text();
    auto count = [&](std::string const& what) {
      size_t n = 0;
      for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count(c.first), 1u) << log;
    EXPECT_EQ(count(c.counted), 1u) << log;
    // Position 8 is just past "dropped ", so the 10 there becomes 100. The space after the number
    // keeps the text for 10 from matching the line for 100.
    EXPECT_EQ(count(std::string(c.counted).replace(8, 2, "100")), 1u) << log;
    EXPECT_EQ(count("\n"), 3u) << log;
  }
}

TEST_F(MessengerTest, AReplyBeforeTheTimeOutCancelsIt) {
  int calls = 0;
  ob::message req;
  auto h = messenger_->send(
      req,
      [&](ob::message const& m) {
        ++calls;
        // Local error replies carry SYS_ERRNO, so its absence shows that the answer came from the
        // record and not from the time-out.
        EXPECT_FALSE(m.has<ob::U32>(ob::SYS_ERRNO));
      },
      100);
  deliverRecords(record(reply(1, 5)));
  advance(1000);
  EXPECT_EQ(calls, 1);
}

// A message whose flattened size bound is exactly `bound`.
ob::message ofBound(uint32_t bound) {
  ob::message m;
  m.set<ob::Raw>(1, ob::bytes());
  // The bound with an empty Raw gives the fixed cost, and the rest is filled with data. The wanted
  // bound must not be below that cost, since the subtraction is unsigned. A larger payload may
  // need a longer length form, so bytes are then taken off one at a time until the bound fits.
  uint32_t base = m.flattenedSize();
  m.set<ob::Raw>(1, ob::bytes(bound - base, 0x5A));
  while (m.flattenedSize() > bound) {  // long forms cost a few bytes more
    ob::bytes b = m.get<ob::Raw>(1);
    b.erase(b.end() - 1, b.end());
    m.set<ob::Raw>(1, b);
  }
  return m;
}

TEST_F(MessengerTest, TooLongMessagesFailTheirRequestFromTheLoopAndTheLongestAllowedIsSent) {
  // 0xFFFF is the largest length the two-byte prefix can hold, and 0x10000 the first it cannot.
  ob::message ok = ofBound(0xFFFF);
  ASSERT_EQ(ok.flattenedSize(), 0xFFFFu);
  ob::message big = ofBound(0x10000);
  ASSERT_EQ(big.flattenedSize(), 0x10000u);
  std::vector<ob::message> got;
  // Copied before the send, which may write request fields into big.
  ob::message plainBig = big;
  CoutCapture capture;
  auto h = messenger_->send(big, [&](ob::message const& m) { got.push_back(m); });
  messenger_->send(plainBig);
  EXPECT_TRUE(medium_->wire.empty());
  EXPECT_TRUE(got.empty()) << "reported from the loop, not inside send";
  platform::pumpUntilIdle();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].get<ob::U32>(ob::SYS_ERRNO), ob::ERROR_TOOBIG);
  EXPECT_NE(capture.text().find("QenMsng: PlainConn("), std::string::npos);
  EXPECT_NE(capture.text().find("send msg too long 65536"), std::string::npos);
  // Sent without a callback, so no request fields are added to a message that is already at the
  // limit.
  messenger_->send(ok);
  auto sent = sentMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], ok);
}

TEST_F(MessengerTest, MalformedRecordsAreLoggedAndDroppedAndTheirRequestFails) {
  std::vector<ob::message> replies;
  int notes = 0;
  ob::message req;
  auto h = messenger_->send(req, [&](ob::message const& m) { replies.push_back(m); });
  auto handler = messenger_->addHandler([&](ob::message const&) { ++notes; });
  // A note to the handler with stray bytes after its fields, then a reply cut inside a field.
  ob::message note;
  note.setPath1(ob::SYS_TO, handler->id());
  ob::bytes flat = note.flatten();
  flat.push_back(0x01);
  // Both damaged records give their true length, so the messenger knows where the next one starts
  // although the contents cannot be parsed whole.
  Bytes bad = {static_cast<unsigned char>(flat.size() >> 8), static_cast<unsigned char>(flat.size())};
  bad.insert(bad.end(), flat.begin(), flat.end());
  ob::message r = reply(1, 9);
  r.set<ob::String>(3, string("a text the cut falls into"));
  ob::bytes rf = r.flatten();
  // The text is written after the u32 fields, so the cut leaves SYS_REQID readable. That is how
  // the messenger can tell which request to fail instead of leaving it to wait.
  rf.erase(rf.end() - 5, rf.end());
  bad.push_back(static_cast<unsigned char>(rf.size() >> 8));
  bad.push_back(static_cast<unsigned char>(rf.size()));
  bad.insert(bad.end(), rf.begin(), rf.end());
  CoutCapture capture;
  deliverRecords(bad);
  EXPECT_EQ(notes, 0);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].get<ob::U32>(ob::SYS_STATUS), 2u);
  EXPECT_EQ(replies[0].get<ob::U32>(ob::SYS_ERRNO), ob::ERROR_FAILED);
  EXPECT_NE(capture.text().find("drop malformed record"), std::string::npos);
  // The stream goes on after them.
  ob::message good;
  good.setPath1(ob::SYS_TO, handler->id());
  deliverRecords(record(good));
  EXPECT_EQ(notes, 1);
}

// What a request's callback received.
struct Got {
  std::vector<ob::message> replies;
  // The callback holds a pointer to this Got, which therefore has to stay in place and outlive the
  // handle; the tests declare theirs before the handles.
  ob::MessengerHandler::Callback callback() {
    return [this](ob::message const& m) { replies.push_back(m); };
  }
  std::string text(size_t i = 0) const { return ob::replyErrorText(replies.at(i)).c_str(); }
};

TEST_F(MessengerTest, AClosedConnectionAnswersEveryWaitingRequestFromTheLoop) {
  Got first, plain, timed, released;
  ob::message a, b, c, d;
  // Declared ahead of the first callback, which clears it. The check on the last request relies on
  // the first one being answered before it.
  ref_ptr<ob::MessengerHandler> gone;
  // The first answer lets go of the last request: that one must then not be answered.
  auto releasing = messenger_->send(a, [&](ob::message const& m) {
    first.replies.push_back(m);
    gone = nullptr;
  });
  auto waiting = messenger_->send(b, plain.callback());
  auto withTimeOut = messenger_->send(c, timed.callback(), 10000);
  gone = messenger_->send(d, released.callback());
  int notes = 0;
  auto handler = messenger_->addHandler([&](ob::message const&) { ++notes; });
  size_t written = medium_->wire.size();
  medium_->closeWith("connection closed");
  EXPECT_TRUE(messenger_->closed());
  EXPECT_TRUE(first.replies.empty()) << "answered from the loop, not inside the connection's end";
  EXPECT_TRUE(plain.replies.empty());
  platform::pumpUntilIdle();
  for (Got* g : {&first, &plain, &timed}) {
    ASSERT_EQ(g->replies.size(), 1u);
    EXPECT_EQ(g->replies[0].get<ob::U32>(ob::SYS_ERRNO), ob::ERROR_FAILED);
    EXPECT_EQ(g->text(), "disconnected (6)");
  }
  EXPECT_TRUE(released.replies.empty());
  EXPECT_TRUE(waiting->completed());
  // The time-out does not answer a second time.
  advance(20000);
  EXPECT_EQ(timed.replies.size(), 1u);
  // A request after the end is answered so too, from the loop, and nothing is written.
  Got after;
  ob::message e;
  auto late = messenger_->send(e, after.callback());
  EXPECT_TRUE(after.replies.empty());
  platform::pumpUntilIdle();
  ASSERT_EQ(after.replies.size(), 1u);
  EXPECT_EQ(after.text(), "disconnected (6)");
  EXPECT_EQ(medium_->wire.size(), written);
  // The handler is not told of the end: the error answers go to requests alone.
  EXPECT_EQ(notes, 0);
}

TEST_F(MessengerTest, CallersThatLetGoBeforeTheLoopRunsHearNothing) {
  Got kept, dropped;
  ob::message a, b;
  auto keep = messenger_->send(a, kept.callback());
  auto drop = messenger_->send(b, dropped.callback());
  medium_->closeWith("connection closed");
  // At the close this request was still waiting and its handle still held. The handle goes before
  // the loop runs, so whether to call back has to be decided when the answer is given, not when
  // the connection ends.
  drop = nullptr;
  platform::pumpUntilIdle();
  EXPECT_EQ(kept.replies.size(), 1u);
  EXPECT_TRUE(dropped.replies.empty());
}

TEST_F(MessengerTest, LettingGoOfTheMessengerAnswersItsWaitingRequests) {
  Got waiting, answered, timedOut;
  ob::message a, b, c;
  auto h = messenger_->send(a, waiting.callback());
  auto done = messenger_->send(b, answered.callback());
  auto expired = messenger_->send(c, timedOut.callback(), 100);
  // Request b was the second sent, hence id 2. Advancing 100 ms then runs c into its time-out,
  // which leaves a alone waiting when the messenger goes.
  deliverRecords(record(reply(2, 7)));
  advance(100);
  ASSERT_EQ(answered.replies.size(), 1u);
  ASSERT_EQ(timedOut.replies.size(), 1u);
  messenger_ = nullptr;
  conn_ = nullptr;
  // The answer comes from the loop after the messenger was let go, so giving it cannot depend on
  // the fixture still holding the messenger or the connection.
  EXPECT_TRUE(waiting.replies.empty());
  platform::pumpUntilIdle();
  ASSERT_EQ(waiting.replies.size(), 1u);
  EXPECT_EQ(waiting.text(), "disconnected (6)");
  // Requests answered already hear nothing more.
  EXPECT_EQ(answered.replies.size(), 1u);
  EXPECT_EQ(timedOut.replies.size(), 1u);
}

// A connection whose sending fails and reports its end at once, inside send (as a secure
// connection does when the engine fails).
class FailingConn final : public ob::Conn {
 public:
  string describe() const override { return string("failing"); }
  // Reports the end before send returns, so the messenger hears of it in the middle of its own
  // send, when the caller has not yet received the handle of that request.
  void send(unsigned char const*, unsigned) override { reportClosed(string("send failed")); }
};

// The request whose sending ended the connection waits like every other one: it hears
// "disconnected" from the loop, whether it has a time-out or not, and only once.
TEST_F(MessengerTest, ARequestWhoseSendEndsTheConnectionHearsDisconnectedAtOnce) {
  ref_ptr<ob::Conn> failing = new FailingConn;
  ref_ptr<ob::ZorvMessenger> messenger = new ob::ZorvMessenger(failing);
  Got timed, plain;
  ob::message a, b;
  auto withTimeOut = messenger->send(a, timed.callback(), 10000);
  EXPECT_TRUE(messenger->closed());
  // This request is made on a messenger already closed and has no time-out, so without the answer
  // from the loop it would wait for good.
  auto after = messenger->send(b, plain.callback());
  platform::pumpUntilIdle();
  for (Got* g : {&timed, &plain}) {
    ASSERT_EQ(g->replies.size(), 1u);
    EXPECT_EQ(g->text(), "disconnected (6)");
  }
  advance(20000);
  EXPECT_EQ(timed.replies.size(), 1u);
}

TEST_F(MessengerTest, ReleasingTheMessengerInsideACallbackStopsTheRecordLoop) {
  int calls = 0;
  auto handler = messenger_->addHandler([&](ob::message const&) {
    ++calls;
    // Drops the fixture's references while the messenger is still working through a read that
    // holds two records. Once the callback returns, the record loop must not go on to the second
    // one.
    messenger_ = nullptr;
    conn_ = nullptr;
  });
  ob::message note;
  note.setPath1(ob::SYS_TO, handler->id());
  Bytes two = record(note);
  Bytes more = record(note);
  two.insert(two.end(), more.begin(), more.end());
  deliverRecords(two);
  EXPECT_EQ(calls, 1);
  handler = nullptr;  // after the messenger: must not touch it
  medium_->deliver(framed(two));
  EXPECT_EQ(calls, 1);
}

}  // namespace
