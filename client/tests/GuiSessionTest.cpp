// The GUI session against the test server: "connected" only after the login panel, the sixteen
// lists and the fonts, with one "connect time: " line; a mismatch with the services made and
// nothing further; an error reply to the panel command; a login panel that names no panel; and
// the workspace and services cleaned up at disconnect.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/panel/PanelLeaf.h"
#include "client/panel/PanelView.h"
#include "client/session/GuiSession.h"
#include "client/views/Registrations.h"
#include "client/views/TypePanel.h"
#include "common/types/Device.h"
#include "gui/table/Table.h"
#include "gui/window/WindowClasses.h"
#include "message/tests/TestPeer.h"

namespace {

struct Heard {
  int state;
  std::string text;
  bool operator==(Heard const& o) const { return state == o.state && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, Heard const& h) {
  return os << "{" << h.state << ", " << h.text << "}";
}

class GuiSessionTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> options = {}) {
    // As the program does before its first session: the login panel is shown by the table's view.
    registerClientViews();
    options.insert(options.end(), {"--password", "secret"});
    peer_ = std::make_unique<testing_transport::TestPeer>(options);
    ASSERT_TRUE(peer_->ready());
    parent_ = new testing_main::PlainWidget;
    window_ = createCanvasWindow(nullptr, parent_, WS_POPUP, 0, false, true);
    ASSERT_TRUE(window_);
    session_ = new GuiSession(window_);
  }
  void TearDown() override {
    if (session_)
      session_->disconnect();
    session_ = nullptr;
    if (window_)
      window_->destroy();
  }
  void connect() {
    ref_ptr<ServerInfo> info = testing_main::plainTestServer(peer_->port());
    session_->connect(*info, [this](int state) { heard_.push_back({state, session_->stateText().c_str()}); });
  }
  bool runUntilState(int state) {
    return testing_transport::runUntil([&] {
      for (Heard const& h : heard_) {
        if (h.state == state)
          return true;
      }
      return false;
    });
  }
  bool control(std::string const& request) {
    return peer_->control(request).find("\"ok\": true") != std::string::npos;
  }

  testing_main::MainWorld world_;
  testing_transport::CoutCapture out_;
  std::unique_ptr<testing_transport::TestPeer> peer_;
  ref_ptr<testing_main::PlainWidget> parent_;
  ref_ptr<Window> window_;
  ref_ptr<GuiSession> session_;
  std::vector<Heard> heard_;
};

TEST_F(GuiSessionTest, ConnectedComesAfterTheLoginPanelTheListsAndTheFonts) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(session_->getInterface(iid::window), windowOf(session_->workspacePane()));
  EXPECT_EQ(session_->getInterface(2), nullptr);
  connect();
  ASSERT_TRUE(runUntilState(2)) << out_.text();
  std::vector<Heard> expected{{1, "connecting"}, {1, "getting stuff"}, {2, "connected"}};
  EXPECT_EQ(heard_, expected);
  // The sixteen lists the server keeps are read, the services are there.
  AMirror* devices = session_->getMirror<Device>();
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->isFresh());
  EXPECT_TRUE(session_->confirmer());
  EXPECT_TRUE(session_->statusPoller());
  EXPECT_TRUE(session_->activities());
  EXPECT_TRUE(session_->activities()->isEmpty());
  EXPECT_TRUE(session_->fileOperator());
  EXPECT_TRUE(session_->noteClassifier());
  EXPECT_TRUE(session_->mibHelper());
  EXPECT_TRUE(session_->notificationPopup());
  EXPECT_TRUE(session_->fontManager());
  // The map drawers reach the file operator and the image cache through the plain session.
  EXPECT_EQ(static_cast<Session*>(session_.get())->fileOperator(), session_->fileOperator());
  EXPECT_TRUE(session_->imageCache());
  EXPECT_FALSE(session_->waitingForFonts());
  EXPECT_NE(session_->loginPanelId(), 0u);
  std::string text = out_.text();
  size_t at = text.find(GuiSession::connectTimeLine);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(GuiSession::connectTimeLine, at + 1), std::string::npos) << "one line";
  EXPECT_EQ(text.find(GuiSession::missingPanelLine), std::string::npos);
  // The workspace: the panel view in the workspace pane, the login panel in it.
  ASSERT_TRUE(session_->panelView());
  EXPECT_TRUE(session_->currentPanel());
  EXPECT_EQ(windowOf(static_cast<IPanel*>(session_->panelView()))->getParent(),
            windowOf(session_->workspacePane()));

  session_->disconnect();
  EXPECT_FALSE(session_->panelView());
  EXPECT_FALSE(session_->currentPanel());
  EXPECT_FALSE(session_->confirmer());
  EXPECT_FALSE(session_->statusPoller());
  EXPECT_FALSE(session_->activities());
  EXPECT_FALSE(static_cast<Session*>(session_.get())->fileOperator());
  EXPECT_FALSE(session_->imageCache());
  EXPECT_TRUE(session_->workspacePane()) << "the workspace lives as long as the session";
  EXPECT_TRUE(session_->windowManager());
}

TEST_F(GuiSessionTest, TheContentsPanelShowsTheRootListItself) {
  // The root list holds no entry of its own type: the contents panel is made from the root
  // list, and the start-up table's view stands under "Object List".
  registerClientViews();
  start();
  ASSERT_FALSE(HasFatalFailure());
  connect();
  ASSERT_TRUE(runUntilState(2)) << out_.text();
  ASSERT_TRUE(session_->panelView());
  TypePanel* contents = nullptr;
  for (PanelLeaf* leaf : session_->panelView()->leaves()) {
    if (auto* found = dynamic_cast<TypePanel*>(leaf->panel()))
      contents = found;
  }
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->table()->getObjects()->find(15)) << "the devices";
}

TEST_F(GuiSessionTest, AMismatchMakesTheServicesAndGoesNoFurther) {
  start({"--version-text", "6.44"});
  ASSERT_FALSE(HasFatalFailure());
  connect();
  ASSERT_TRUE(runUntilState(4));
  EXPECT_EQ(heard_.back(), (Heard{4, "6.44"}));
  EXPECT_TRUE(session_->fileOperator());
  EXPECT_TRUE(session_->confirmer());
  EXPECT_TRUE(session_->statusPoller());
  EXPECT_TRUE(session_->noteClassifier());
  EXPECT_FALSE(session_->panelRequested());
  EXPECT_EQ(out_.text().find(GuiSession::connectTimeLine), std::string::npos);
}

TEST_F(GuiSessionTest, AnErrorReplyToThePanelCommandFailsWithItsTextAlone) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(control(R"({"op": "error", "errno": "ERROR_BUSY", "errstr": "panels are busy", "cmd": 3,)"
                      R"( "path": [103, 59], "count": 1})"));
  connect();
  ASSERT_TRUE(testing_transport::runUntil([&] { return !heard_.empty() && heard_.back().state == 0; }));
  EXPECT_EQ(heard_.back(), (Heard{0, "panels are busy"}));
  EXPECT_EQ(session_->state(), SessionState::Disconnected);
}

TEST_F(GuiSessionTest, ALoginPanelThatIsNotThereIsSaidAndTheSessionConnects) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(control(R"({"op": "settings", "login_panel": 424242})"));
  connect();
  ASSERT_TRUE(runUntilState(2));
  EXPECT_NE(out_.text().find(std::string(GuiSession::missingPanelLine) + "424242\n"), std::string::npos)
      << out_.text();
  EXPECT_EQ(out_.text().find(GuiSession::connectTimeLine), std::string::npos);
  EXPECT_TRUE(session_->panelView()) << "the workspace stays, empty";
  EXPECT_FALSE(session_->currentPanel());
}

}  // namespace
