// The client classes of network maps and stored files: a map's status mark per status, the
// "disabled" mark after it when probing is off and the status picture as its icon; a file's icon
// per type; and a connected GUI session whose map and file mirrors hand out these classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainTesting.h"
#include "client/files/ClientFile.h"
#include "client/map/ClientNetworkMap.h"
#include "client/session/GuiSession.h"
#include "client/views/ClientTool.h"
#include "client/views/Registrations.h"
#include "client/views/StatusMarks.h"
#include "gui/control/Control.h"
#include "gui/draw/FlagMarks.h"
#include "gui/draw/Icon.h"
#include "gui/table/ColumnValues.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/TestPeer.h"

namespace {

uintptr_t handleOf(Icon* icon) {
  return icon ? uintptr_t(icon->getHandle()) : 0;
}

class ClientClassesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (session_)
      session_->disconnect();
    session_ = nullptr;
    if (window_)
      window_->destroy();
  }

  // A GUI session logged in at a new test server once its additions (control requests) are made;
  // the ids the additions got.
  std::vector<uint32_t> login(std::vector<std::string> const& adds) {
    std::vector<uint32_t> ids;
    peer_ = std::make_unique<testing_transport::TestPeer>(std::vector<std::string>{"--password", "secret"});
    EXPECT_TRUE(peer_->ready());
    for (std::string const& add : adds) {
      std::string added = peer_->control(add);
      size_t idAt = added.find("\"id\": ");
      EXPECT_NE(idAt, std::string::npos) << added;
      ids.push_back(idAt == std::string::npos ? 0 : uint32_t(std::stoul(added.substr(idAt + 6))));
    }
    parent_ = new testing_main::PlainWidget;
    window_ = createCanvasWindow(nullptr, parent_, WS_POPUP, 0, false, true);
    EXPECT_TRUE(window_);
    session_ = new GuiSession(window_);
    ref_ptr<ServerInfo> info = testing_main::plainTestServer(peer_->port());
    session_->connect(*info, [](int) {});
    EXPECT_TRUE(testing_transport::runUntil([this] { return session_->state() == SessionState::Connected; }))
        << out_.text();
    return ids;
  }

  testing_main::MainWorld world_;
  testing_transport::CoutCapture out_;
  std::unique_ptr<testing_transport::TestPeer> peer_;
  ref_ptr<testing_main::PlainWidget> parent_;
  ref_ptr<Window> window_;
  ref_ptr<GuiSession> session_;
};

TEST_F(ClientClassesTest, MapMarksPerStatusAndProbing) {
  struct Case {
    uint32_t status;
    bool probing;
    char const* mark;  // the status mark's name
    uint32_t image;    // its picture
  } const cases[] = {
      {0, true, "unknown", 2012},
      {1, true, "up", 2010},
      {2, true, "partially down", 2013},
      {3, true, "down", 2009},
      {4, true, "acknowledged", 2011},
      {5, true, "unknown", 2012},
      {0xFFFFFFFF, true, "unknown", 2012},
      {1, false, "up", 2010},
      {3, false, "down", 2009},
      {4, false, "acknowledged", 2011},
      {9, false, "unknown", 2012},
  };
  for (Case const& c : cases) {
    ref_ptr<ClientNetworkMap> map = new ClientNetworkMap;
    map->status = c.status;
    map->probeEnabled = c.probing;
    vector<FlagLetter*> marks;
    map->getFlagMarks(marks);
    ASSERT_EQ(marks.size(), c.probing ? 1u : 2u) << c.status;
    EXPECT_EQ(marks[0], mapStatusFlag(c.status)) << c.status;
    EXPECT_EQ(std::string(marks[0]->text().c_str()), c.mark) << c.status;
    if (!c.probing) {
      // The shared letter of the objects that are off.
      EXPECT_EQ(marks[1], disabledFlagLetter());
      EXPECT_EQ(marks[1]->letter(), 'X');
      EXPECT_EQ(std::string(marks[1]->text().c_str()), "disabled");
    }
    // The icon is the first mark's picture, the program image of the status.
    IFlagMark* mark = markOf(marks[0]);
    ASSERT_TRUE(mark && mark->getImage()) << c.status;
    EXPECT_EQ(map->getIcon(), handleOf(mark->getImage())) << c.status;
    EXPECT_EQ(map->getIcon(), handleOf(programImage(c.image))) << c.status;
    EXPECT_NE(map->getIcon(), 0u) << c.status;
  }
  // The marks are the ones the other lists show: the same objects every time.
  EXPECT_EQ(mapStatusFlag(1), statusFlag(StatusMark::Up));
  EXPECT_EQ(mapStatusFlag(2), statusFlag(StatusMark::PartiallyDown));
  EXPECT_EQ(mapStatusFlag(77), statusFlag(StatusMark::Unknown));
  // The map's type is still "Network Map".
  ref_ptr<ClientNetworkMap> map = new ClientNetworkMap;
  ASSERT_TRUE(map->getIface());
  EXPECT_EQ(std::string(map->getIface()->typeName.c_str()), "Network Map");
}

TEST_F(ClientClassesTest, FileIconPerType) {
  struct Case {
    uint32_t type;
    uint32_t image;  // 0: none
  } const cases[] = {
      {0, 0}, {1, 2133}, {2, 2131},  {3, 2130},  {4, 0},     {5, 2047},  {6, 2127}, {7, 0},
      {8, 0}, {9, 2074}, {10, 2129}, {11, 2115}, {12, 2132}, {13, 2128}, {14, 0},   {0xFFFFFFFF, 0},
  };
  for (Case const& c : cases) {
    ref_ptr<ClientFile> file = new ClientFile;
    file->type = c.type;
    if (!c.image) {
      EXPECT_EQ(file->getIcon(), 0u) << c.type;
      continue;
    }
    EXPECT_NE(file->getIcon(), 0u) << c.type << ": the program has the picture";
    EXPECT_EQ(file->getIcon(), handleOf(programImage(c.image))) << c.type;
  }
  ref_ptr<ClientFile> file = new ClientFile;
  ASSERT_TRUE(file->getIface());
  EXPECT_EQ(std::string(file->getIface()->typeName.c_str()), "File");
}

TEST_F(ClientClassesTest, TheSessionsMirrorsHandOutTheClientClasses) {
  std::vector<uint32_t> ids = login(
      {R"({"op": "add", "object": {"type": "File", "name": "a.png", "fields": {"fullName": "a.png", "type": 1}}})"});
  ASSERT_EQ(session_->state(), SessionState::Connected);
  uint32_t pictureId = ids[0];
  // Looked up by the server type, the mirrors are the client classes'.
  AMirror* maps = session_->getMirror<NetworkMap>();
  AMirror* files = session_->getMirror<File>();
  ASSERT_TRUE(maps && files);
  BaseObject* map = maps->next(nullptr);
  BaseObject* stored = files->find(pictureId);
  ASSERT_TRUE(map && stored);
  EXPECT_TRUE(dynamic_cast<ClientNetworkMap*>(map));
  EXPECT_TRUE(dynamic_cast<ClientFile*>(stored));
  EXPECT_NE(map->getIcon(), 0u);
  EXPECT_NE(stored->getIcon(), 0u);
  ref_ptr<BaseObject> made = maps->createObject();
  EXPECT_TRUE(dynamic_cast<ClientNetworkMap*>(made.get()));
  made = files->createObject();
  EXPECT_TRUE(dynamic_cast<ClientFile*>(made.get()));
  // The plain lookups keep working beside the client class.
  EXPECT_EQ(session_->getMirror<ClientNetworkMap>(), maps);
  EXPECT_EQ(session_->getMirror<ClientFile>(), files);
}

// Every list of a type with a client class holds that class, whatever was asked first: the tool
// list (which the login once asked for with the plain class) shows the built-in mark and each
// kind's picture, and built-in functions carry their mark too.
TEST_F(ClientClassesTest, ToolsAndFunctionsAreClientObjectsWhoeverAsksFirst) {
  registerClientClasses();
  std::vector<uint32_t> ids =
      login({R"({"op": "add", "object": {"type": "Function", "name": "abs", "fields": )"
             R"({"builtin": true, "code": "", "descr": "absolute value"}}})"});
  ASSERT_EQ(session_->state(), SessionState::Connected);
  AMirror* plainTools = session_->getMirror<Tool>();
  ASSERT_TRUE(plainTools);
  EXPECT_EQ(sessionTools(session_), plainTools);
  EXPECT_EQ(session_->getMirror<ClientTool>(), plainTools);
  ASSERT_TRUE(testing_transport::runUntil([&] { return plainTools->isFresh(); }));
  BaseObject* ping = nullptr;
  for (BaseObject* o = plainTools->next(nullptr); o; o = plainTools->next(o)) {
    if (static_cast<Tool*>(o)->builtin && static_cast<Tool*>(o)->type == 0)
      ping = o;
  }
  ASSERT_TRUE(ping);
  EXPECT_TRUE(dynamic_cast<ClientTool*>(ping));
  vector<FlagLetter*> marks;
  ping->getFlagMarks(marks);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0], getBuiltinFlag());
  EXPECT_EQ(ping->getSecondIcon(), handleOf(programImage(2071)));

  AMirror* functions = session_->getMirror<Function>();
  ASSERT_TRUE(functions);
  ASSERT_TRUE(testing_transport::runUntil([&] { return functions->isFresh(); }));
  int builtins = 0, others = 0;
  for (BaseObject* o = functions->next(nullptr); o; o = functions->next(o)) {
    marks.clear();
    o->getFlagMarks(marks);
    bool marked = !marks.empty() && marks[0] == getBuiltinFlag();
    EXPECT_EQ(marked, static_cast<Function*>(o)->builtin) << o->name().c_str();
    (static_cast<Function*>(o)->builtin ? builtins : others) += 1;
  }
  EXPECT_EQ(builtins, 1);
  EXPECT_GE(others, 1);
  EXPECT_TRUE(functions->find(ids[0]));
  EXPECT_EQ(out_.text().find("refused"), std::string::npos) << out_.text();
}

}  // namespace
