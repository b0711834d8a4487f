// The Confirmer against the test server: single requests, transactions split into parts, the
// question and its answers, moves, copies gathered over several replies onto the clipboard,
// cuts, pastes, undo and redo, and an error reply injected at every step, each reported once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SessionPeer.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/Confirmer.h"
#include "common/confirm/RootCommands.h"
#include "common/object/TypeRegistry.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "common/xml/ObjectXml.h"
#include "common/xml/XmlStore.h"
#include "message/ReplyStatus.h"

using namespace testing_session;
using testing_transport::runUntil;

namespace {

// Drives a Confirmer over a real session to a test server and checks both ends: what the server
// received and holds, and what the caller, the dialogs and the mirror saw. A batch goes through
// begin, then add or paste, then one of the commit calls. The listener learns of the decision to
// send, the done callback of the server's final reply. Replies and notifications arrive through
// the event loop, so tests wait with runUntil, and use settle before claiming that nothing more
// happened.
class Answers final : public RefCountedAs<EventListener> {
 public:
  // The cast is unchecked, so this listener may be registered only where answer events are
  // delivered.
  void onEvent(IEvent* event) override { values.push_back(static_cast<AnswerEvent*>(event)->getValue()); }
  std::vector<int> values;
};

struct Replies {
  std::vector<ob::message> got;
  // The callback keeps a pointer to this object, which must therefore stay in place until the
  // batch has ended or been dropped.
  ConfirmBatch::Done done() {
    return [this](ob::message const& reply) { got.push_back(reply); };
  }
  std::string text(size_t i = 0) const { return ob::replyErrorText(got.at(i)).c_str(); }
};

// Takes one value out of a logged message line. From " STD_ID=1100;" it returns 1100. A missing
// field gives an empty string, which the tests use to show that a field was not sent. A value is
// cut at its first semicolon or closing brace.
std::string field(std::string const& line, std::string const& name) {
  // The leading blank keeps the name from matching the tail of a longer one.
  size_t at = line.find(" " + name + "=");
  if (at == std::string::npos)
    return std::string();
  at += name.size() + 2;
  size_t end = line.find_first_of(";}", at);
  return line.substr(at, end - at);
}

// The edits the server received, in order: a single operation as its command's name, a root
// message as its number ("15", "14", "16", "10", "11").
std::vector<std::string> edits(SessionPeer& p, std::vector<std::string>* lines = nullptr) {
  std::vector<std::string> out;
  for (auto const& line : p.incoming()) {
    std::string cmd = field(line, "SYS_CMD");
    bool root = field(line, "SYS_TO") == "[103, 1]";
    bool edit = cmd == "CMD_SETOBJ" || cmd == "CMD_ADDOBJ" || cmd == "CMD_REMOVEOBJ" || cmd == "CMD_MOVEOBJ";
    // Messages to the root path count unless they only read or subscribe; on other paths just the
    // four editing commands count. Mirror traffic is thereby left out of the expected steps.
    if ((root && cmd != "CMD_GETALL" && cmd != "CMD_SUBSCRIBE" && cmd != "CMD_UNSUBSCRIBE") ||
        (!root && edit)) {
      out.push_back(cmd);
      if (lines)
        lines->push_back(line);
    }
  }
  return out;
}

using Steps = std::vector<std::string>;

// The raw blocks of a traffic line's STD_OBJS ("[#4d32..., #...]") as bytes.
std::vector<ob::bytes> blocks(std::string const& line) {
  std::vector<ob::bytes> out;
  std::string list = field(line, "STD_OBJS");
  size_t at = 0;
  while ((at = list.find('#', at)) != std::string::npos) {
    ob::bytes b;
    ++at;
    // Two hex digits make a byte; the comma or bracket after a block ends it.
    while (at + 1 < list.size() && std::isxdigit(uint8_t(list[at]))) {
      b.push_back(uint8_t(std::strtoul(list.substr(at, 2).c_str(), nullptr, 16)));
      at += 2;
    }
    out.push_back(b);
  }
  return out;
}

class ConfirmerPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerObjectTypes();
    // Dialogs are recorded in process-wide fakes, so they are cleared before and after each test.
    toolkit_fakes::reset();
  }
  void TearDown() override { toolkit_fakes::reset(); }

  // A logged-in session against a new server, its device mirror read, and a Confirmer on it.
  SessionPeer& start() {
    // Replaces any earlier peer, so a test can call start again. The old Confirmer must be
    // released first, because it holds the old session.
    peer_.emplace();
    SessionPeer& p = *peer_;
    EXPECT_TRUE(p.ready());
    p.connect();
    EXPECT_TRUE(p.runUntilState(2));
    devices = p.session->getListMirror<Device>(15, false);
    // Waits for the first full read, because the tests look up devices by id right away.
    EXPECT_TRUE(devices && runUntil([&] { return devices->isFresh(); }));
    confirmer = new Confirmer(p.session);
    return p;
  }
  // A copy of a mirrored device to edit.
  ref_ptr<BaseObject> editable(uint32_t id) {
    // Editing a copy leaves the mirrored object as the server last described it; it changes only
    // when the server's notification arrives.
    ref_ptr<BaseObject> copy = devices->createObject();
    devices->copyObject(copy, devices->find(id));
    return copy;
  }
  std::string serverObject(SessionPeer& p, uint32_t id) {
    // Asks the server over its control channel, so the answer does not depend on what the client's
    // mirror believes.
    return p.controlAnswer("{\"op\": \"get\", \"id\": " + std::to_string(id) + "}");
  }
  bool exists(SessionPeer& p, uint32_t id) {
    return serverObject(p, id).find("\"object\": null") == std::string::npos;
  }
  std::string nameAt(SessionPeer& p, uint32_t id) {
    std::string o = serverObject(p, id);
    size_t at = o.find("\"name\": \"");
    // 9 is the length of the searched text, so the name starts right behind it and runs to the
    // next quote.
    return at == std::string::npos ? std::string() : o.substr(at + 9, o.find('"', at + 9) - at - 9);
  }
  std::vector<ref_ptr<toolkit_fakes::FakeDialog>> dialogs() {
    std::vector<ref_ptr<toolkit_fakes::FakeDialog>> out;
    // Copies the references, so a dialog can still be examined after the recorded list has
    // changed.
    for (auto const& d : toolkit_fakes::dialogs())
      out.push_back(d);
    return out;
  }
  void setConfirmRemove(SessionPeer& p, bool on) {
    Config* config = p.session->getConfig();
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(p.control("{\"op\": \"set\", \"id\": " + std::to_string(config->getId()) +
                          ", \"fields\": {\"fields\": {\"confirmRemove\": " + (on ? "true" : "false") +
                          "}}}"));
    // The change reaches the client as a notification. Committing before it arrives would still
    // use the old setting.
    ASSERT_TRUE(runUntil([&] { return config->confirmRemove == on; }));
  }

  // The Confirmer holds the session: it goes first.
  std::optional<SessionPeer> peer_;
  // Set by start and not owned here; a test that needs the mirror beyond its session holds its own
  // reference.
  AMirror* devices = nullptr;
  ref_ptr<Confirmer> confirmer;
};

TEST_F(ConfirmerPeerTest, ASingleChangeIsTheRequestItself) {
  SessionPeer& p = start();
  ref_ptr<Answers> told = new Answers;
  Replies replies;
  confirmer->begin(told, replies.done());
  ref_ptr<BaseObject> gw = editable(1100);
  gw->setName("edge");
  confirmer->add(devices, ob::CMD_SETOBJ, gw, 0);
  confirmer->commit();
  // The listener hears 1 as soon as the batch is committed, before any reply has come.
  EXPECT_EQ(told->values, std::vector<int>{1});
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_FALSE(ob::isErrorReply(replies.got[0]));
  std::vector<std::string> lines;
  // One operation needs no transaction around it: it goes straight to the device path, with no
  // begin or end message.
  EXPECT_EQ(edits(p, &lines), Steps{"CMD_SETOBJ"});
  EXPECT_EQ(field(lines[0], "SYS_TO"), "[103, 15]");
  EXPECT_EQ(field(lines[0], "STD_ID"), "1100");
  EXPECT_EQ(field(lines[0], "STD_NAME"), "'edge'");
  EXPECT_EQ(field(lines[0], "\"addresses\""), "['10.0.0.1']");
  EXPECT_EQ(nameAt(p, 1100), "edge");
  EXPECT_EQ(confirmer->pendingCount(), 0u);
  EXPECT_TRUE(dialogs().empty());
  // The mirror learns it from the server's notification.
  ASSERT_TRUE(runUntil([&] { return devices->find(1100)->name() == "edge"; }));
}

TEST_F(ConfirmerPeerTest, TwoRemovalsAreOneTransaction) {
  SessionPeer& p = start();
  Replies replies;
  confirmer->begin(nullptr, replies.done());
  // The expected operations are built by hand, so that the blocks sent can be compared byte for
  // byte.
  ob::message expected[2];
  uint32_t ids[] = {1118, 1119};
  for (int i = 0; i < 2; ++i) {
    confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(ids[i]), 0);
    expected[i].setPath2(ob::SYS_TO, 103, 15);
    expected[i].set<ob::U32>(ob::SYS_CMD, ob::CMD_REMOVEOBJ);
    expected[i].set<ob::U32>(ob::STD_ID, ids[i]);
  }
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_FALSE(ob::isErrorReply(replies.got[0]));
  std::vector<std::string> lines;
  // 15 opens the transaction, 14 carries the operations and 16 closes it.
  ASSERT_EQ(edits(p, &lines), (Steps{"15", "14", "16"}));
  std::vector<ob::bytes> sent = blocks(lines[1]);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], expected[0].flatten());
  EXPECT_EQ(sent[1], expected[1].flatten());
  std::string batch = field(lines[1], "zorv::1007");
  // The part and the end carry the same batch value, which ties them together at the server.
  EXPECT_NE(batch, "");
  EXPECT_EQ(field(lines[2], "zorv::1007"), batch);
  EXPECT_EQ(field(lines[2], "STD_DESCR"), "'2 objects of type Device removed'");
  EXPECT_EQ(field(lines[2], "zorv::1009"), "");  // no copy flag
  EXPECT_FALSE(exists(p, 1118));
  EXPECT_FALSE(exists(p, 1119));
  EXPECT_EQ(confirmer->pendingCount(), 0u);
}

TEST_F(ConfirmerPeerTest, LargeBatchesGoInSeveralPartsAndApplyWhole) {
  SessionPeer& p = start();
  Replies replies;
  confirmer->begin(nullptr, replies.done());
  // 20 changes of about 9000 bytes each: 7 fit a part.
  for (uint32_t id = 1100; id < 1120; ++id) {
    ref_ptr<BaseObject> d = editable(id);
    // The long field is there only to make each change big enough to force a split.
    static_cast<Device*>(d.get())->customField1 = string(std::string(9000, char('a' + id % 26)).c_str());
    d->setName(("renamed-" + std::to_string(id)).c_str());
    confirmer->add(devices, ob::CMD_SETOBJ, d, 0);
  }
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_FALSE(ob::isErrorReply(replies.got[0])) << ob::replyErrorText(replies.got[0]).c_str();
  std::vector<std::string> lines;
  // With 7 changes to a part, 20 need three parts: 7, 7 and 6.
  EXPECT_EQ(edits(p, &lines), (Steps{"15", "14", "14", "14", "16"}));
  EXPECT_EQ(blocks(lines[1]).size() + blocks(lines[2]).size() + blocks(lines[3]).size(), 20u);
  EXPECT_EQ(field(lines[4], "STD_DESCR"), "'20 objects of type Device changed'");
  for (uint32_t id = 1100; id < 1120; ++id)
    EXPECT_EQ(nameAt(p, id), "renamed-" + std::to_string(id));
}

TEST_F(ConfirmerPeerTest, RemovalsAreAskedAboutOnlyWhenTheServerSaysSo) {
  SessionPeer& p = start();
  ref_ptr<Answers> told = new Answers;
  Replies replies;
  // Off: sent at once.
  confirmer->begin(told, replies.done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1119), 0);
  // commitAsk asks only if the server's confirmRemove setting is on and the batch removes
  // something.
  confirmer->commitAsk(nullptr);
  ASSERT_TRUE(runUntil([&] { return replies.got.size() == 1; }));
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(exists(p, 1119));

  setConfirmRemove(p, true);
  // A change is never asked about.
  confirmer->begin(told, replies.done());
  ref_ptr<BaseObject> gw = editable(1100);
  gw->setName("asked?");
  confirmer->add(devices, ob::CMD_SETOBJ, gw, 0);
  confirmer->commitAsk(nullptr);
  ASSERT_TRUE(runUntil([&] { return replies.got.size() == 2; }));
  EXPECT_TRUE(dialogs().empty());

  // Removals: nothing goes out until the answer.
  confirmer->begin(told, replies.done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1117), 0);
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1116), 0);
  confirmer->commitAsk(nullptr);
  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0]->question);
  // With no parent given, the question is attached to the top window.
  EXPECT_EQ(shown[0]->parent, getTopWindow());
  EXPECT_EQ(shown[0]->caption, "Confirm More Than One Device Remove");
  EXPECT_EQ(shown[0]->text, "Are you sure you want to remove these 2 Devices");
  // Gives a request sent too early time to reach the server before its log is checked.
  EXPECT_TRUE(p.settle());
  EXPECT_EQ(edits(p), (Steps{"CMD_REMOVEOBJ", "CMD_SETOBJ"}));
  EXPECT_EQ(told->values, (std::vector<int>{1, 1}));
  // A batch waiting for its answer already counts as pending.
  EXPECT_EQ(confirmer->pendingCount(), 1u);
  shown[0]->answer(1);
  ASSERT_TRUE(runUntil([&] { return replies.got.size() == 3; }));
  EXPECT_EQ(edits(p), (Steps{"CMD_REMOVEOBJ", "CMD_SETOBJ", "15", "14", "16"}));
  EXPECT_FALSE(exists(p, 1116));
  EXPECT_EQ(told->values, (std::vector<int>{1, 1, 1}));

  // No: nothing sent, the listener hears 0, done is never called.
  toolkit_fakes::reset();
  confirmer->begin(told, replies.done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1115), 0);
  // Serves only as a distinct address to recognise the parent by; the test never uses it as a
  // window.
  int parentTag = 0;
  auto* parent = reinterpret_cast<IWindow*>(&parentTag);
  confirmer->commitAsk(parent);
  shown = dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->parent, parent);
  EXPECT_EQ(shown[0]->caption, "Confirm Device Remove");
  EXPECT_EQ(shown[0]->text, "Are you sure you want to remove this Device");
  shown[0]->answer(0);
  EXPECT_EQ(told->values, (std::vector<int>{1, 1, 1, 0}));
  EXPECT_TRUE(p.settle());
  EXPECT_EQ(edits(p).size(), 5u);
  // Still the three replies of the earlier batches: a declined question is reported to the
  // listener alone.
  EXPECT_EQ(replies.got.size(), 3u);
  EXPECT_TRUE(exists(p, 1115));
  EXPECT_EQ(confirmer->pendingCount(), 0u);
}

TEST_F(ConfirmerPeerTest, AMoveCarriesTheNextIdAndNoFields) {
  SessionPeer& p = start();
  AMirror* types = p.session->getListMirror<DeviceType>(14, true);
  ASSERT_TRUE(runUntil([&] { return types->isFresh(); }));
  Replies replies;
  confirmer->begin(nullptr, replies.done());
  // The last argument is the object to be placed in front of: 1013 goes before 1010 and so becomes
  // the first of the list.
  confirmer->add(types, ob::CMD_MOVEOBJ, types->find(1013), 1010);
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  std::vector<std::string> lines;
  ASSERT_EQ(edits(p, &lines), Steps{"CMD_MOVEOBJ"});
  EXPECT_EQ(field(lines[0], "STD_ID"), "1013");
  EXPECT_EQ(field(lines[0], "STD_NEXTID"), "1010");
  EXPECT_EQ(field(lines[0], "STD_NAME"), "");
  EXPECT_NE(p.controlAnswer(R"({"op": "list", "list": 14})").find("[1013, 1010, 1011, 1012]"),
            std::string::npos);
}

TEST_F(ConfirmerPeerTest, ACopyGathersEveryReplyUntilDoneOntoTheClipboard) {
  SessionPeer& p = start();
  // One object per reply.
  ASSERT_TRUE(p.control(R"({"op": "faults", "copy_bytes": 1})"));
  testing_transport::CoutCapture log;
  confirmer->begin(nullptr, ConfirmBatch::Done());
  for (uint32_t id : {1100u, 1101u, 1102u, 1103u})
    confirmer->add(devices, ob::CMD_SETOBJ, devices->find(id), 0);
  confirmer->commitCopy();
  ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
  std::vector<std::string> lines;
  Steps steps = edits(p, &lines);
  // With one object per reply, four objects need four end messages: the Confirmer repeats the end
  // until the server reports that the copy is complete.
  ASSERT_EQ(steps, (Steps{"15", "14", "16", "16", "16", "16"}));
  for (size_t i = 2; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i], "16");
    EXPECT_EQ(field(lines[i], "zorv::1009"), "true");  // FIELD_BATCH_COPY
    EXPECT_EQ(field(lines[i], "STD_DESCR"), "'4 objects of type Device changed'");
  }
  EXPECT_NE(log.text().find("copy done\n"), std::string::npos);
  std::string clip = getClipboard()->getText().c_str();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(
      clip.rfind(
          "<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <Device>\r\n  <sys-id>1100</sys-id>\r\n"
          "  <sys-name>gw</sys-name>\r\n",
          0),
      0u)
      << clip;
  ref_ptr<XmlStore> store = xmlStoreFromText(getClipboard()->getText());
  OldMessage record;
  std::vector<std::string> names;
  // Reading the text back with the store shows that each reply's object was added once and in
  // order.
  while (store->next(record))
    names.push_back(record.getString("sys-name").c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"gw", "core-switch", "ap-1", "ap-2"}));
  EXPECT_EQ(std::string(store->errorText().c_str()), "");
  // A copy changes nothing.
  EXPECT_TRUE(exists(p, 1100));
}

TEST_F(ConfirmerPeerTest, ACutCopiesAndRemoves) {
  SessionPeer& p = start();
  confirmer->begin(nullptr, ConfirmBatch::Done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1112), 0);
  testing_transport::CoutCapture quiet;
  confirmer->commitCopy();
  ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
  // Without the reply limit one end message is enough for the whole copy.
  EXPECT_EQ(edits(p), (Steps{"15", "14", "16"}));
  EXPECT_NE(std::string(getClipboard()->getText().c_str()).find("<sys-name>pc-1</sys-name>"),
            std::string::npos);
  // The object is gone from the server as well as present on the clipboard.
  EXPECT_FALSE(exists(p, 1112));
  ASSERT_TRUE(runUntil([&] { return devices->find(1112) == nullptr; }));
}

TEST_F(ConfirmerPeerTest, PasteOfOneObjectIsATransactionToTheTarget) {
  SessionPeer& p = start();
  // Escaped bytes stand for UTF-8, so \c3\a4 becomes one letter. The element of unknown type is
  // skipped, which is why the summary below counts one object.
  ref_ptr<XmlStore> store = xmlStoreFromText(
      "<?xml version=\"1.0\" ?>\r\n<zorv version=\"6.43\">\r\n <Device>\r\n  <sys-name>pasted "
      "\\c3\\a4</sys-name>\r\n"
      "  <addresses>10.9.9.9</addresses>\r\n  <pwd>from the clipboard</pwd>\r\n </Device>\r\n"
      " <NotAType>\r\n  <sys-name>skipped</sys-name>\r\n </NotAType>\r\n</zorv>\r\n");
  Replies replies;
  ref_ptr<Answers> told = new Answers;
  confirmer->begin(told, replies.done());
  confirmer->paste(store, 1050);
  confirmer->commitAsk(nullptr);
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_FALSE(ob::isErrorReply(replies.got[0]));
  EXPECT_TRUE(dialogs().empty());
  std::vector<std::string> lines;
  // Even a single pasted object is sent as a transaction, because the paste flag and the target
  // travel in the end message.
  ASSERT_EQ(edits(p, &lines), (Steps{"15", "14", "16"}));
  std::vector<ob::bytes> ops = blocks(lines[1]);
  ASSERT_EQ(ops.size(), 1u);
  ob::message op(ops[0]);
  EXPECT_EQ(op.get<ob::U32Array>(ob::SYS_TO), (vector<uint32_t>{103, 15}));
  // The block carries no command; only its path and fields describe the new object.
  EXPECT_FALSE(op.has<ob::U32>(ob::SYS_CMD));
  EXPECT_EQ(field(lines[2], "zorv::1010"), "true");  // FIELD_BATCH_PASTE
  EXPECT_EQ(field(lines[2], "zorv::1041"), "1050");  // FIELD_PASTE_TARGET
  EXPECT_EQ(field(lines[2], "STD_DESCR"), "'1 object of type Device added'");
  ASSERT_TRUE(runUntil([&] { return devices->findByName("pasted \xc3\xa4", BaseObject::noId) != nullptr; }));
  BaseObject* made = devices->findByName("pasted \xc3\xa4", BaseObject::noId);
  EXPECT_EQ(static_cast<Device*>(made)->addresses, (vector<uint32_t>{0x0909090A}));
}

TEST_F(ConfirmerPeerTest, CopyThenPasteMakesEqualObjects) {
  SessionPeer& p = start();
  testing_transport::CoutCapture quiet;
  confirmer->begin(nullptr, ConfirmBatch::Done());
  confirmer->add(devices, ob::CMD_SETOBJ, devices->find(1100), 0);
  confirmer->add(devices, ob::CMD_SETOBJ, devices->find(1104), 0);
  confirmer->commitCopy();
  ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
  ref_ptr<XmlStore> store = xmlStoreFromText(getClipboard()->getText());
  Replies replies;
  confirmer->begin(nullptr, replies.done());
  confirmer->paste(store, 0xFFFFFFFF);
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_FALSE(ob::isErrorReply(replies.got[0]));
  // The 20 devices of the server plus the two copies.
  ASSERT_TRUE(runUntil([&] { return devices->count() == 22; }));
  // The copy and the paste, one transaction each; the twins are the server's objects.
  EXPECT_TRUE(p.settle());
  EXPECT_EQ(edits(p), (Steps{"15", "14", "16", "15", "14", "16"}));
  for (uint32_t original : {1100u, 1104u}) {
    BaseObject* o = devices->find(original);
    // The copy has the same name, so the original's id is given to be left out of the search.
    BaseObject* twin = devices->findByName(o->name(), original);
    ASSERT_NE(twin, nullptr) << o->name().c_str();
    EXPECT_NE(twin->getId(), original);
    EXPECT_EQ(nameAt(p, twin->getId()), o->name().c_str());
    for (ObjectProperty* f : o->getIface()->properties) {
      // Fields that are not exported or are secret are not compared, and the id has to differ.
      if (!f->inMask(xmlFieldMask) || f->secret || f->name == "sys-id")
        continue;
      EXPECT_EQ(f->text(twin), f->text(o)) << f->name.c_str();
    }
  }
}

TEST_F(ConfirmerPeerTest, UndoAndRedoGoToTheServer) {
  SessionPeer& p = start();
  Replies replies;
  confirmer->begin(nullptr, replies.done());
  ref_ptr<BaseObject> gw = editable(1100);
  gw->setName("edge");
  confirmer->add(devices, ob::CMD_SETOBJ, gw, 0);
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  confirmer->undo();
  ASSERT_TRUE(runUntil([&] { return devices->find(1100)->name() == "gw"; }));
  confirmer->redo();
  ASSERT_TRUE(runUntil([&] { return devices->find(1100)->name() == "edge"; }));
  // Undo and redo are single root messages, 10 and 11, with no transaction around them.
  EXPECT_EQ(edits(p), (Steps{"CMD_SETOBJ", "10", "11"}));
  EXPECT_TRUE(dialogs().empty());
  // A refused redo shows the server's text once.
  confirmer->redo();
  ASSERT_TRUE(runUntil([&] { return !dialogs().empty(); }));
  // Lets a second report arrive, if there were one, before the boxes are counted.
  EXPECT_TRUE(p.settle());
  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0]->question);
  EXPECT_EQ(shown[0]->parent, getTopWindow());
  EXPECT_EQ(shown[0]->caption, "Error");
  EXPECT_EQ(shown[0]->text, "nothing to redo (6)");
}

// An error reply at each step of each kind of batch: the batch stops there (no later step), the
// server applies nothing, and the failure is reported once: to done when the caller gave one,
// else in one error box unless the batch is quiet.
TEST_F(ConfirmerPeerTest, AnErrorAtAnyStepEndsTheBatchAndIsReportedOnce) {
  enum Kind { change, removals, copy, paste };
  enum Report { toDone, inABox, quietly };
  struct Row {
    char const* name;
    Kind kind;
    // Pasted into the JSON request as it stands, so a command name brings its own quotes while a
    // number has none.
    char const* failingCmd;  // the control channel's command
    Steps steps;             // what the server received, the failing step last
  } rows[] = {
      {"single change", change, "\"CMD_SETOBJ\"", {"CMD_SETOBJ"}},
      {"begin", removals, "15", {"15"}},
      {"part", removals, "14", {"15", "14"}},
      {"end", removals, "16", {"15", "14", "16"}},
      {"copy end", copy, "16", {"15", "14", "16"}},
      {"paste part", paste, "14", {"15", "14"}},
      {"paste end", paste, "16", {"15", "14", "16"}},
  };
  // All rows share one session, so each failed batch must leave both the server and the Confirmer
  // ready for the next.
  SessionPeer& p = start();
  for (auto const& row : rows) {
    for (Report report : {toDone, inABox, quietly}) {
      if (row.kind == copy && report == inABox)
        continue;  // copies are always quiet
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(int(report)));
      toolkit_fakes::reset();
      // The server's log keeps growing across the rows; only what lies beyond this count belongs
      // to the current one.
      size_t before = edits(p).size();
      ASSERT_TRUE(
          p.control(std::string(R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "busy now", "cmd": )") +
                    row.failingCmd + "}"));
      Replies replies;
      ref_ptr<Answers> told = new Answers;
      confirmer->begin(told, report == toDone ? replies.done() : ConfirmBatch::Done());
      ref_ptr<XmlStore> store = xmlStoreFromText("<zorv><Device><sys-name>never</sys-name></Device></zorv>");
      ref_ptr<BaseObject> gw = editable(1100);
      gw->setName("never");
      switch (row.kind) {
        case change:
          confirmer->add(devices, ob::CMD_SETOBJ, gw, 0);
          break;
        case removals:
        // A cut has the same content as a removal; the commit call chosen below makes the
        // difference.
        case copy:
          confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
          confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1102), 0);
          break;
        case paste:
          confirmer->paste(store, 1050);
          break;
      }
      // Plain commit is the quiet form: with no done callback its failure shows nowhere, whereas
      // commitAsk puts up an error box.
      if (row.kind == copy)
        confirmer->commitCopy();
      else if (report == quietly)
        confirmer->commit();
      else
        confirmer->commitAsk(nullptr);
      ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
      EXPECT_TRUE(p.settle());
      Steps all = edits(p);
      EXPECT_EQ(Steps(all.begin() + before, all.end()), row.steps);
      // The 1 means that the batch was sent, not that it succeeded, so it is heard in failing
      // cases too.
      EXPECT_EQ(told->values, std::vector<int>{1});
      if (report == toDone) {
        ASSERT_EQ(replies.got.size(), 1u);
        EXPECT_EQ(replies.text(), "busy now (12)");
        EXPECT_TRUE(dialogs().empty());
      } else if (report == inABox) {
        auto shown = dialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->caption, "Error");
        EXPECT_EQ(shown[0]->text, "busy now (12)");
      } else {
        EXPECT_TRUE(dialogs().empty());
      }
      // The devices named in the batch are unchanged at the server, although some of the steps
      // were accepted before the error.
      EXPECT_EQ(nameAt(p, 1100), "gw");
      EXPECT_TRUE(exists(p, 1101));
      EXPECT_TRUE(exists(p, 1102));
      EXPECT_EQ(devices->findByName("never", BaseObject::noId), nullptr);
    }
  }
  EXPECT_EQ(devices->count(), 20u);
}

TEST_F(ConfirmerPeerTest, ACopyThatMakesNoProgressIsGivenUp) {
  SessionPeer& p = start();
  ASSERT_TRUE(p.control(R"({"op": "faults", "copy_stall": true})"));
  Replies replies;
  testing_transport::CoutCapture log;
  confirmer->begin(nullptr, replies.done());
  confirmer->add(devices, ob::CMD_SETOBJ, devices->find(1100), 0);
  confirmer->commitCopy();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_EQ(replies.text(), "the copy made no progress (6)");
  Steps steps = edits(p);
  // The begin and the part, then one end message more than the allowed number of replies without
  // progress; the last of those replies ends the batch.
  EXPECT_EQ(steps.size(), 2u + Confirmer::maxIdleCopyReplies + 1);
  // A copy that was given up leaves nothing on the clipboard.
  EXPECT_EQ(getClipboard()->getText(), "");
  EXPECT_EQ(confirmer->pendingCount(), 0u);
}

TEST_F(ConfirmerPeerTest, ASecondBeginDropsTheFirstBatchSilently) {
  SessionPeer& p = start();
  ref_ptr<Answers> first = new Answers;
  Replies dropped, replies;
  confirmer->begin(first, dropped.done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
  // The first batch was never committed, so starting another one simply discards it.
  confirmer->begin(nullptr, replies.done());
  ref_ptr<BaseObject> gw = editable(1100);
  gw->setName("second");
  confirmer->add(devices, ob::CMD_SETOBJ, gw, 0);
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_TRUE(p.settle());
  EXPECT_EQ(edits(p), Steps{"CMD_SETOBJ"});
  // The listener does not even hear 0, unlike after a declined question.
  EXPECT_TRUE(first->values.empty());
  EXPECT_TRUE(dropped.got.empty());
  EXPECT_TRUE(exists(p, 1101));
}

TEST_F(ConfirmerPeerTest, ForgottenListenersAndCallbacksHearNothing) {
  SessionPeer& p = start();
  setConfirmRemove(p, true);
  ref_ptr<Answers> told = new Answers;
  Replies replies;
  // Kept in a variable because the same callback is handed to begin and later to forgetCallback.
  ConfirmBatch::Done done = replies.done();
  confirmer->begin(told, done);
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
  confirmer->commitAsk(nullptr);
  // Called while the question is open. Forgetting cuts off only the reports; the batch itself goes
  // on and the device is removed once the answer is yes.
  confirmer->forgetOwner(told);
  confirmer->forgetCallback(done);
  ASSERT_EQ(dialogs().size(), 1u);
  dialogs()[0]->answer(1);
  ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
  EXPECT_FALSE(exists(p, 1101));
  EXPECT_TRUE(told->values.empty());
  EXPECT_TRUE(replies.got.empty());
}

TEST_F(ConfirmerPeerTest, DestroyingTheConfirmerClosesItsQuestions) {
  SessionPeer& p = start();
  setConfirmRemove(p, true);
  ref_ptr<Answers> told = new Answers;
  Replies replies;
  confirmer->begin(told, replies.done());
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
  confirmer->commitAsk(nullptr);
  ASSERT_EQ(dialogs().size(), 1u);
  confirmer = nullptr;
  EXPECT_FALSE(dialogs()[0]->open);
  // Closing the question this way counts as a no: the listener hears 0 and nothing is sent.
  EXPECT_EQ(told->values, std::vector<int>{0});
  EXPECT_TRUE(p.settle());
  EXPECT_TRUE(edits(p).empty());
  EXPECT_TRUE(replies.got.empty());
}

TEST_F(ConfirmerPeerTest, AnEmptyBatchSendsNothingButTellsItsListener) {
  SessionPeer& p = start();
  ref_ptr<Answers> told = new Answers;
  Replies replies;
  confirmer->begin(told, replies.done());
  confirmer->commitAsk(nullptr);
  // With nothing to remove there is no question, so the listener hears 1 at once; done stays
  // silent because no reply can come.
  EXPECT_EQ(told->values, std::vector<int>{1});
  EXPECT_TRUE(p.settle());
  EXPECT_TRUE(edits(p).empty());
  EXPECT_TRUE(replies.got.empty());
  EXPECT_EQ(confirmer->pendingCount(), 0u);
}

// The caller's done callback may let go of the Confirmer (its window closes): the batch finishes
// without touching the released Confirmer.
TEST_F(ConfirmerPeerTest, DoneMayReleaseTheConfirmer) {
  SessionPeer& p = start();
  struct Closer {
    ref_ptr<Confirmer>* held;
    int calls = 0;
  } closer{&confirmer};
  // Runs while the Confirmer is handling the final reply, and drops the reference held by the
  // fixture.
  confirmer->begin(nullptr, [&closer](ob::message const&) {
    ++closer.calls;
    *closer.held = nullptr;
  });
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1102), 0);
  confirmer->commit();
  ASSERT_TRUE(runUntil([&] { return closer.calls > 0; }));
  EXPECT_TRUE(p.settle());
  // Exactly one call, also after letting the loop settle.
  EXPECT_EQ(closer.calls, 1);
  EXPECT_EQ(confirmer, nullptr);
  EXPECT_FALSE(exists(p, 1101));
}

TEST_F(ConfirmerPeerTest, ADroppedConnectionEndsABatchInTheMiddleOfItsTransaction) {
  enum Report { toDone, inABox, quietly };
  struct Row {
    char const* held;  // the step whose reply the server holds when it drops the connection
    Steps steps;       // what the server received by then
    Report report;
    bool keepMirror;
  } rows[] = {
      {"15", {"15"}, toDone, false},
      {"14", {"15", "14"}, toDone, true},
      {"16", {"15", "14", "16"}, toDone, false},
      {"14", {"15", "14"}, inABox, false},
      {"14", {"15", "14"}, quietly, true},
  };
  for (auto const& row : rows) {
    Report report = row.report;
    SCOPED_TRACE(std::string(row.held) + " " + std::to_string(int(report)));
    toolkit_fakes::reset();
    // The Confirmer from the previous row holds that row's session and has to go before start
    // replaces the peer.
    confirmer = nullptr;
    SessionPeer& p = start();
    // A mirror kept beyond the session keeps the messenger too: its requests then end through
    // the connection's end rather than the messenger's.
    ref_ptr<AMirror> kept = row.keepMirror ? devices : nullptr;
    ASSERT_TRUE(p.control(std::string(R"({"op": "hold", "cmd": )") + row.held + "}"));
    Replies replies;
    ref_ptr<Answers> told = new Answers;
    confirmer->begin(told, report == toDone ? replies.done() : ConfirmBatch::Done());
    confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
    confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1102), 0);
    if (report == quietly)
      confirmer->commit();
    else
      confirmer->commitAsk(nullptr);
    // By now the server has handled the step and is keeping back the reply, so the batch is
    // certain to be waiting when the connection closes.
    ASSERT_TRUE(p.runUntilServerLogged("held reply"));
    EXPECT_EQ(confirmer->pendingCount(), 1u);
    ASSERT_TRUE(p.control(R"({"op": "inject", "what": "close"})"));
    ASSERT_TRUE(runUntil([&] { return confirmer->pendingCount() == 0; }));
    // Delivers whatever is still queued, so that a second report of the same failure would be
    // counted below.
    platform::pumpUntilIdle();
    EXPECT_EQ(p.reports.back(), (testing_session::Report{0, "connection closed"}));
    EXPECT_EQ(edits(p), row.steps);
    // Already told at the commit; losing the connection adds no second answer.
    EXPECT_EQ(told->values, std::vector<int>{1});
    if (report == toDone) {
      ASSERT_EQ(replies.got.size(), 1u);
      // No server reply exists, so the Confirmer makes up an error reply itself, and done handles
      // it like any other.
      EXPECT_EQ(replies.got[0].get<ob::U32>(ob::SYS_ERRNO), ob::ERROR_FAILED);
      EXPECT_EQ(replies.text(), "disconnected (6)");
      EXPECT_TRUE(dialogs().empty());
    } else if (report == inABox) {
      auto shown = dialogs();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0]->caption, "Error");
      EXPECT_EQ(shown[0]->text, "disconnected (6)");
    } else {
      EXPECT_TRUE(dialogs().empty());
    }
    // The server applies a transaction at its end; a held reply was handled all the same, so
    // only an end that reached the server applied it (the client cannot know: it says so).
    bool applied = std::string(row.held) == "16";
    // Only with the held 16 are the devices gone, even though the client was told of a failure.
    EXPECT_EQ(exists(p, 1101), !applied);
    EXPECT_EQ(exists(p, 1102), !applied);
    // A batch after the drop fails at once, from the loop, as without a connection.
    Replies after;
    confirmer->begin(nullptr, after.done());
    // Uses a mirror and a device of its own, so this batch does not rely on anything from the
    // closed session.
    ref_ptr<Mirror<Device>> spare = new Mirror<Device>;
    ref_ptr<Device> d = new Device;
    d->setId(1101);
    confirmer->add(spare, ob::CMD_REMOVEOBJ, d, 0);
    confirmer->commit();
    ASSERT_TRUE(runUntil([&] { return !after.got.empty(); }));
    EXPECT_EQ(after.text(), "not connected (6)");
  }
}

// The session's state callback lets go of the Confirmer inside the connection's end: the batch
// waiting for its reply must then not be called back, nor anything of the Confirmer touched.
TEST_F(ConfirmerPeerTest, AConfirmerGoneWithTheConnectionIsNotCalledBack) {
  // Connects by hand instead of through start, because the test needs its own state callback.
  peer_.emplace();
  SessionPeer& p = *peer_;
  ASSERT_TRUE(p.ready());
  p.session->connect(*p.info, [&](int state) {
    p.reports.push_back({state, p.session->stateText().c_str()});
    // State 0 reports the end of the connection; the Confirmer is released right there, with its
    // batch still waiting.
    if (state == 0)
      confirmer = nullptr;
  });
  ASSERT_TRUE(p.runUntilState(2));
  devices = p.session->getListMirror<Device>(15, false);
  ASSERT_TRUE(devices && runUntil([&] { return devices->isFresh(); }));
  // Keeps the mirror, and with it the messenger, alive so that the waiting request is ended by the
  // connection itself.
  ref_ptr<AMirror> keepDevices = devices;
  confirmer = new Confirmer(p.session);
  ASSERT_TRUE(p.control(R"({"op": "hold", "cmd": 14})"));
  int calls = 0;
  ref_ptr<Answers> told = new Answers;
  confirmer->begin(told, [&calls](ob::message const&) { ++calls; });
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1101), 0);
  confirmer->add(devices, ob::CMD_REMOVEOBJ, devices->find(1102), 0);
  confirmer->commitAsk(nullptr);
  ASSERT_TRUE(p.runUntilServerLogged("held reply"));
  ASSERT_TRUE(p.control(R"({"op": "inject", "what": "close"})"));
  ASSERT_TRUE(p.runUntilState(0));
  EXPECT_EQ(confirmer, nullptr);
  platform::pumpUntilIdle();
  // Moves the clock past the page timeout, so that a timer left over from the batch would fire
  // before the calls are counted.
  p.loop.advance(AMirror::pageTimeoutMs);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(dialogs().empty());
  // The 1 from the commit stays the only answer; the release does not add a 0.
  EXPECT_EQ(told->values, std::vector<int>{1});
}

TEST_F(ConfirmerPeerTest, WithoutAConnectionTheBatchFailsInsteadOfWaiting) {
  testing_transport::LoopContext loop;
  testing_transport::CoutCapture quiet;
  registerObjectTypes();
  // Never connected, so the batch has nowhere to go from the start.
  ref_ptr<Session> session = new Session;
  ref_ptr<Confirmer> c = new Confirmer(session);
  Replies replies;
  ref_ptr<Device> d = new Device;
  d->setId(5);
  ref_ptr<Mirror<Device>> mirror = new Mirror<Device>;
  c->begin(nullptr, replies.done());
  c->add(mirror, ob::CMD_SETOBJ, d, 0);
  c->commit();
  // Not from inside commit: from the event loop.
  EXPECT_TRUE(replies.got.empty());
  ASSERT_TRUE(runUntil([&] { return !replies.got.empty(); }));
  EXPECT_EQ(replies.text(), "not connected (6)");
  EXPECT_EQ(c->pendingCount(), 0u);
  c->undo();  // nothing to send it on; nothing happens
}

}  // namespace
