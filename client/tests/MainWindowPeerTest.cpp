// The main window against the test server: connecting from its entry (the title and the tray
// follow), one reconnect three seconds after each lost connection, the server's traffic and
// worst map status, a preferred server taking only the current settings, and closing with
// work in progress or a settings window's unsaved edits asked about first.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/main/MainWindow.h"
#include "client/object/ObjectWindow.h"
#include "client/startup/StartState.h"
#include "common/mirror/MirrorBudget.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/control/Control.h"
#include "message/tests/TestPeer.h"

namespace {

bool takePeerRunQuit() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class MainWindowPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<testing_transport::TestPeer>(std::vector<std::string>{"--password", "secret"});
    ASSERT_TRUE(peer_->ready());
    OldMessage views;
    views.setBool("prefs-autoConnect", false);
    main_ = new MainWindow(string(world_.path("zorv.viw").c_str()));
    ASSERT_TRUE(main_->window());
    main_->load(views);
    ServerInfo* info = main_->serverEntry()->info;
    info->mode = ServerInfo::modePlain;
    info->address = "127.0.0.1";
    info->port = peer_->port();
    info->password = "secret";
  }
  void TearDown() override {
    if (main_ && main_->window())
      main_->window()->destroy();
    takePeerRunQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takePeerRunQuit();
  }
  void connect() {
    main_->serverEntry()->connectRequested = true;
    main_->connect();
  }
  // Runs the loop, with the poll's ticks, until the session reaches the state.
  bool runUntilState(SessionState state) {
    return testing_transport::runUntil([&] {
      world_.advance(MainWindow::pollMs);
      return main_->session()->state() == state;
    });
  }
  std::u16string trayTip() {
    platform::TrayIconState tray;
    EXPECT_TRUE(platform::trayIconState(main_->window()->getHandle(), 0, &tray));
    return tray.tip;
  }

  testing_main::MainWorld world_;
  testing_transport::CoutCapture out_;
  std::unique_ptr<testing_transport::TestPeer> peer_;
  ref_ptr<MainWindow> main_;
};

TEST_F(MainWindowPeerTest, ConnectingShowsTheServerInTheTitleAndTheTray) {
  connect();
  EXPECT_EQ(main_->window()->getText(), "admin@127.0.0.1 - The Zorv 6.43");
  EXPECT_EQ(trayTip(), u"admin@127.0.0.1 - The Zorv 6.43");
  ASSERT_TRUE(runUntilState(SessionState::Connected)) << out_.text();
  world_.advance(MainWindow::pollMs);
  EXPECT_FALSE(main_->connectPanel());
  EXPECT_EQ(main_->statusText(2), "connected");
  // The status poller's first answer brings the server's traffic and the worst map status.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    world_.advance(MainWindow::pollMs);
    return !main_->statusText(1).empty();
  }));
  EXPECT_EQ(main_->statusText(1).find("Server: rx "), 0u) << main_->statusText(1).c_str();
  platform::TrayIconState tray;
  ASSERT_TRUE(platform::trayIconState(main_->window()->getHandle(), 0, &tray));
  EXPECT_EQ(tray.icon, programImage(MainWindow::trayImageIds[main_->mapStatus()])->getHandle());
  // The client's rates come every 30th tick.
  world_.advance(3000);
  EXPECT_EQ(main_->statusText(0).find("Client: rx "), 0u) << main_->statusText(0).c_str();
}

// The server makes a held object larger past the mirrors' bound (set to what they hold): the
// change is not taken, and the status bar says that a list is incomplete instead of "connected".
TEST_F(MainWindowPeerTest, AListPastTheMirrorsBoundIsShownInTheStatusBar) {
  connect();
  ASSERT_TRUE(runUntilState(SessionState::Connected)) << out_.text();
  world_.advance(MainWindow::pollMs);
  EXPECT_EQ(main_->statusText(2), "connected");
  MirrorBudget* budget = main_->session()->mirrorBudget();
  budget->setLimit(budget->held());
  Config* config = main_->session()->getConfig();
  ASSERT_TRUE(config);
  string const name = config->name();
  std::string request = R"({"op": "set", "id": )" + std::to_string(config->getId()) +
                        R"(, "fields": {"name": ")" + std::string(3000, 'n') + R"("}})";
  ASSERT_NE(peer_->control(request).find("\"ok\": true"), std::string::npos);
  ASSERT_TRUE(testing_transport::runUntil([&] {
    world_.advance(MainWindow::pollMs);
    return main_->statusText(2) != "connected";
  })) << out_.text();
  EXPECT_EQ(main_->statusText(2).find("1 list incomplete: "), 0u) << main_->statusText(2).c_str();
  EXPECT_EQ(main_->session()->getConfig()->name(), name);
  EXPECT_EQ(main_->session()->state(), SessionState::Connected);
}

TEST_F(MainWindowPeerTest, AFailedLoginShowsNobodyConnected) {
  main_->serverEntry()->info->password = "wrong";
  connect();
  EXPECT_EQ(main_->window()->getText(), "admin@127.0.0.1 - The Zorv 6.43");
  ASSERT_TRUE(runUntilState(SessionState::LoginFailed)) << out_.text();
  world_.advance(MainWindow::pollMs);
  EXPECT_EQ(main_->window()->getText(), "not connected - The Zorv 6.43");
  EXPECT_EQ(trayTip(), u"not connected - The Zorv 6.43");
  ToolbarItem const* disconnect = main_->toolbar()->getItem(MainWindow::disconnectItem);
  ASSERT_TRUE(disconnect);
  EXPECT_FALSE(disconnect->enabled);
  EXPECT_TRUE(main_->connectPanel());
}

TEST_F(MainWindowPeerTest, ALostConnectionIsTriedAgainOnceThreeSecondsLater) {
  connect();
  ASSERT_TRUE(runUntilState(SessionState::Connected));
  world_.advance(MainWindow::pollMs);
  ASSERT_TRUE(peer_->control(R"({"op": "inject", "what": "close"})").find("\"ok\": true") !=
              std::string::npos);
  ASSERT_TRUE(testing_transport::runUntil([&] {
    platform::pumpUntilIdle();
    return main_->session()->state() == SessionState::Disconnected;
  }));
  world_.advance(MainWindow::pollMs);
  EXPECT_TRUE(main_->reconnectPending());
  EXPECT_FALSE(main_->reconnectArmed()) << "one timer per loss";
  EXPECT_TRUE(main_->connectPanel());
  EXPECT_EQ(main_->window()->getText(), "not connected - The Zorv 6.43");
  world_.advance(2800);
  EXPECT_EQ(main_->session()->state(), SessionState::Disconnected) << "not before three seconds";
  world_.advance(200);
  EXPECT_FALSE(main_->reconnectPending());
  EXPECT_NE(main_->session()->state(), SessionState::Disconnected);
  ASSERT_TRUE(runUntilState(SessionState::Connected));
  EXPECT_EQ(main_->window()->getText(), "admin@127.0.0.1 - The Zorv 6.43");
  // A user's disconnect is no loss: nothing comes back.
  main_->toolbar()->click(MainWindow::disconnectItem);
  world_.advance(5000);
  EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  EXPECT_FALSE(main_->reconnectPending());
  EXPECT_EQ(main_->statusText(2), "Session ended normally");
}

TEST_F(MainWindowPeerTest, APreferredServerIsUsedOnceAndTheSavedServersStay) {
  main_->serverEntry()->info->address = "192.0.2.1";
  main_->serverEntry()->saveCurrent(serverPasswordVault());
  ConnectRequest preferred;
  preferred.address = "127.0.0.1";
  preferred.port = peer_->port();
  preferred.user = "admin";
  preferred.password = "secret";
  setPreferredServer(preferred);
  connect();
  EXPECT_EQ(preferredServer(), nullptr);
  ASSERT_TRUE(runUntilState(SessionState::Connected));
  EXPECT_EQ(main_->serverEntry()->info->address, "127.0.0.1");
  EXPECT_EQ(main_->serverEntry()->servers->count(), 1u);
  EXPECT_FALSE(main_->serverEntry()->info->rememberPassword) << "a start's password is not kept";
  OldMessage views;
  main_->save(views);
  EXPECT_EQ(views.getCompactMessageVector("info-servers").size(), 1u);
}

TEST_F(MainWindowPeerTest, ClosingWithWorkInProgressAsksFirst) {
  connect();
  ASSERT_TRUE(runUntilState(SessionState::Connected));
  world_.advance(MainWindow::pollMs);
  IdTextMap* activities = main_->session()->activities();
  ASSERT_TRUE(activities);
  activities->setText(1, "Export running");
  world_.advance(MainWindow::pollMs);
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  auto questions = testing_main::openQuestions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0]->caption, "Export running");
  EXPECT_EQ(questions[0]->text, "Do you really want to disconnect now?");
  // A second close while asking asks nothing more.
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(testing_main::openQuestions().size(), 1u);
  questions[0]->answer(0);
  world_.advance(MainWindow::pollMs);
  EXPECT_FALSE(main_->closing());
  EXPECT_FALSE(takePeerRunQuit());
  EXPECT_EQ(main_->session()->state(), SessionState::Connected);

  // Asked again; the work ends meanwhile: the question goes and the program ends.
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_EQ(testing_main::openQuestions().size(), 1u);
  activities->removeText(1);
  world_.advance(MainWindow::pollMs);
  EXPECT_TRUE(testing_main::openQuestions().empty());
  EXPECT_TRUE(takePeerRunQuit());
  EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  // The program ends: no login panel is built for it.
  EXPECT_FALSE(main_->connectPanel());
  EXPECT_EQ(main_->barStack()->barCount(), 0u);
}

// Ctrl+F4 and the close box end the program through the frame's close: a settings window's
// unsaved edits went with it without a word.
TEST_F(MainWindowPeerTest, ClosingWithUnsavedEditsAsksFirst) {
  connect();
  ASSERT_TRUE(runUntilState(SessionState::Connected));
  world_.advance(MainWindow::pollMs);
  AMirror* devices = main_->session()->getListMirror<Device>(15, false);
  ASSERT_TRUE(devices);
  ASSERT_TRUE(testing_transport::runUntil([&] { return devices->isFresh() && devices->next(nullptr); }));
  auto open = [&] {
    ref_ptr<ObjectArray> objects = new ObjectArray;
    ref_ptr<BaseObject> copy = devices->createObject();
    devices->copyObject(copy, devices->next(nullptr));
    objects->append(copy);
    return ref_ptr<ObjectWindow>(
        new ObjectWindow(nullptr, main_->session(), devices, objects, false, false, false, false));
  };
  // A window without edits asks nothing.
  ref_ptr<ObjectWindow> untouched = open();
  ref_ptr<ObjectWindow> edited = open();
  edited->editObject()->setName("renamed, not sent");
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  auto questions = testing_main::openQuestions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0]->caption, "Discard Changes");
  questions[0]->answer(0);
  world_.advance(MainWindow::pollMs);
  EXPECT_FALSE(main_->closing());
  EXPECT_FALSE(takePeerRunQuit());
  EXPECT_FALSE(edited->isClosed());
  EXPECT_EQ(main_->session()->state(), SessionState::Connected);

  // Asked again and let go: the window goes, then the program.
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  questions = testing_main::openQuestions();
  ASSERT_EQ(questions.size(), 1u);
  questions[0]->answer(1);
  world_.advance(MainWindow::pollMs);
  EXPECT_TRUE(edited->isClosed());
  EXPECT_TRUE(takePeerRunQuit());
  EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  untouched->close();
}

}  // namespace
