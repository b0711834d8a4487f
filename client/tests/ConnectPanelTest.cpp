// The connect panel's rows: what typed entries Save and Connect accept (ports 1 to 65535, a
// server and a user name), what they refuse with the row's own error and nothing stored, a
// saved server carried through the views and back into the rows by selecting it, and the rows
// showing a "--connect" server the window connected with.
#include <gtest/gtest.h>

#include "MainTesting.h"
#include "client/main/ConnectPanel.h"
#include "client/main/MainWindow.h"
#include "client/main/ViewsFile.h"
#include "client/startup/StartState.h"
#include "gui/table/Table.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditView.h"
#include "gui/view/RadioView.h"
#include "platform/WinControls.h"

namespace {

namespace hl = platform::headless;

// The rows of the panel's form, in order.
enum PanelRow { serverRow, modeRow, portRow, userRow, passwordRow, rememberRow, commentRow, rowCount };

bool takeConnectPanelQuit() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class ConnectPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { viewsPath_ = world_.path("zorv.viw"); }
  void TearDown() override { closeMain(); }
  void makeMain(OldMessage views = OldMessage()) {
    views.setBool("prefs-autoConnect", false);
    main_ = new MainWindow(string(viewsPath_.c_str()));
    ASSERT_TRUE(main_->window());
    main_->load(views);
    // The program's loop places the frame; here it gets a size of its own, so that the rows
    // can be clicked.
    main_->window()->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    world_.advance(MainWindow::pollMs);
    ASSERT_TRUE(main_->connectPanel());
    ASSERT_TRUE(main_->connectPanel()->form());
    ASSERT_EQ(main_->connectPanel()->form()->viewGroups().size(), 1u);
    ASSERT_EQ(views_().size(), size_t(rowCount));
  }
  void closeMain() {
    if (main_ && main_->window())
      main_->window()->destroy();
    takeConnectPanelQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takeConnectPanelQuit();
  }
  ConnectPanel* panel() { return main_->connectPanel(); }
  vector<ref_ptr<IView>> const& views_() { return panel()->form()->viewGroups()[0]->views(); }
  EditView* edit(PanelRow row) { return dynamic_cast<EditView*>(views_()[row].get()); }
  CheckView* remember() { return dynamic_cast<CheckView*>(views_()[rememberRow].get()); }
  RadioView* mode() { return dynamic_cast<RadioView*>(views_()[modeRow].get()); }
  std::string shown(PanelRow row) {
    EditView* view = edit(row);
    return view ? std::string(view->getText().c_str()) : "?";
  }
  // Replaces the row's text as a user does: focus, select all, type (or delete).
  void typeInto(PanelRow row, std::string const& text) {
    EditView* view = edit(row);
    ASSERT_TRUE(view && view->getEdit());
    view->getEdit()->getWindow()->setFocus();
    view->getEdit()->setSelection(0, -1);
    platform::pumpUntilIdle();
    if (text.empty())
      hl::pressKey(VK_BACK);
    else
      hl::typeChars(std::u16string(text.begin(), text.end()));
    platform::pumpUntilIdle();
  }
  void clickWindow(IWindow* window) {
    Rect r = window->getClientRect();
    Point at = window->clientToScreen(Point{r.width() / 2, r.height() / 2});
    hl::click(at.x, at.y);
    platform::pumpUntilIdle();
  }
  // Clicks the saved server's row in the table.
  void clickServer(uint32_t id) {
    Table* table = panel()->serverTable()->table();
    ASSERT_TRUE(table && table->getWindow());
    Rect r = table->getWindow()->getClientRect();
    for (int y = 0; y < r.height(); ++y) {
      if (table->idAt(Point{10, y}, false) == id) {
        Point at = table->getWindow()->clientToScreen(Point{10, y + 2});
        hl::click(at.x, at.y);
        platform::pumpUntilIdle();
        return;
      }
    }
    FAIL() << "no row shows server " << id;
  }
  void press(int item) {
    panel()->toolbar()->click(item);
    platform::pumpUntilIdle();
  }
  // The message boxes shown so far, as "caption|text".
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (auto& d : toolkit_fakes::dialogs())
      if (!d->question)
        out.push_back(std::string(d->caption.c_str()) + "|" + d->text.c_str());
    return out;
  }
  // "address user port" of each saved server.
  std::vector<std::string> saved() {
    std::vector<std::string> out;
    LocalEnum<ServerInfo>* servers = main_->serverEntry()->servers;
    for (BaseObject* o = servers->next(nullptr); o; o = servers->next(o)) {
      auto* s = static_cast<ServerInfo*>(o);
      out.push_back(std::string(s->address.c_str()) + " " + s->userName.c_str() + " " +
                    std::to_string(s->port));
    }
    return out;
  }

  testing_main::MainWorld world_;
  std::string viewsPath_;
  ref_ptr<MainWindow> main_;
};

TEST_F(ConnectPanelTest, TheRowsShowTheCurrentSettings) {
  OldMessage info;
  info.setU32("mode", ServerInfo::modePlain);
  info.setString("address", "10.9.8.7");
  info.setU32("newport", 2000);
  info.setString("username", "ops");
  info.setString("comment", "rack 4");
  OldMessage views;
  views.setCompactMessage("info-def", info);
  makeMain(views);
  EXPECT_EQ(shown(serverRow), "10.9.8.7");
  EXPECT_EQ(shown(portRow), "2000");
  EXPECT_EQ(shown(userRow), "ops");
  EXPECT_EQ(shown(passwordRow), "");
  EXPECT_EQ(shown(commentRow), "rack 4");
  EXPECT_EQ(mode()->getValue(), ServerInfo::modePlain);
  EXPECT_FALSE(remember()->getValue()) << "Remember Password is off unless the user ticks it";
  // The password row shows stars, never the password.
  EXPECT_NE(edit(passwordRow)->getEdit()->getWindow()->getStyle() & ES_PASSWORD, 0u);
}

TEST_F(ConnectPanelTest, TypedEntriesAreStoredOnlyWhenEveryRowIsValid) {
  makeMain();
  struct Case {
    char const* server;
    char const* port;
    char const* user;
    char const* shownPort;  // what the port row shows once typed
    char const* error;      // null: accepted
  };
  char const* const portError = "Error in Port - decimal number in range [1;65535] expected";
  char const* const serverError = "Error in Server - text with number of symbols in range [1;-1] expected";
  char const* const userError = "Error in User Name - text with number of symbols in range [1;-1] expected";
  const Case cases[] = {
      {"127.0.0.1", "8291", "admin", "8291", nullptr},
      {"gw.example", "1", "ops", "1", nullptr},
      {"10.0.0.1", "65535", "admin", "65535", nullptr},
      {"10.0.0.1", " 443 ", "admin", " 443 ", nullptr},
      // A port typed outside 1 to 65535 is brought into the range as it is typed.
      {"10.0.0.1", "0", "admin", "1", nullptr},
      {"10.0.0.1", "65536", "admin", "65535", nullptr},
      {"10.0.0.1", "80x", "admin", "80x", portError},
      {"10.0.0.1", "", "admin", "", portError},
      {"", "8291", "admin", "8291", serverError},
      {"10.0.0.1", "8291", "", "8291", userError},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " | " + c.port + " | " + c.user);
    toolkit_fakes::reset();
    ServerInfo* info = main_->serverEntry()->info;
    main_->serverEntry()->servers->clear();
    main_->serverEntry()->connectRequested = false;
    info->address = "before.example";
    info->port = 7;
    panel()->reload();
    typeInto(serverRow, c.server);
    typeInto(portRow, c.port);
    typeInto(userRow, c.user);
    EXPECT_EQ(shown(portRow), c.shownPort);
    press(ConnectPanel::saveItem);
    if (!c.error) {
      EXPECT_TRUE(messages().empty());
      std::string port = c.shownPort;
      port = port.substr(port.find_first_not_of(' '));
      port = port.substr(0, port.find(' '));
      EXPECT_EQ(saved(), std::vector<std::string>{std::string(c.server) + " " + c.user + " " + port});
      EXPECT_EQ(info->address, c.server);
      EXPECT_EQ(std::to_string(info->port), port);
      continue;
    }
    std::string error = c.error;
    EXPECT_EQ(messages(), std::vector<std::string>{error.substr(0, error.find(" - ")) + "|" + error});
    EXPECT_TRUE(saved().empty());
    // Nothing of the form reached the settings, not even the valid rows.
    EXPECT_EQ(info->address, "before.example");
    EXPECT_EQ(info->port, 7u);
    // Connect refuses the same rows and connects nowhere.
    toolkit_fakes::reset();
    press(ConnectPanel::connectItem);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_FALSE(main_->serverEntry()->connectRequested);
    EXPECT_EQ(main_->window()->getText(), "not connected - The Zorv 6.43");
    EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  }
}

TEST_F(ConnectPanelTest, APortOutsideTheRangeFromTheSettingsIsRefused) {
  makeMain();
  struct Case {
    uint32_t port;
    bool accepted;
  };
  // Settings from the views file or a saved server may hold any number.
  const Case cases[] = {{1, true}, {65535, true}, {0, false}, {65536, false}, {0xFFFFFFFF, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.port);
    toolkit_fakes::reset();
    main_->serverEntry()->servers->clear();
    main_->serverEntry()->connectRequested = false;
    main_->serverEntry()->info->address = "10.0.0.1";
    main_->serverEntry()->info->port = c.port;
    panel()->reload();
    press(ConnectPanel::saveItem);
    if (c.accepted) {
      EXPECT_TRUE(messages().empty());
      EXPECT_EQ(saved(), std::vector<std::string>{"10.0.0.1 admin " + std::to_string(c.port)});
      continue;
    }
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "Error in Port|Error in Port - decimal number in range [1;65535] expected"});
    EXPECT_TRUE(saved().empty());
    press(ConnectPanel::connectItem);
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_FALSE(main_->serverEntry()->connectRequested);
    EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  }
}

TEST_F(ConnectPanelTest, ASavedServerComesBackThroughTheViewsIntoTheRows) {
  makeMain();
  typeInto(serverRow, "10.1.2.3");
  typeInto(portRow, "9000");
  typeInto(userRow, "ops");
  typeInto(passwordRow, "s3cret-word");
  typeInto(commentRow, "lab switch");
  ASSERT_EQ(mode()->buttons().size(), 2u);
  clickWindow(windowOf(mode()->buttons()[0].button.get()));
  clickWindow(remember()->getBox()->getWindow());
  press(ConnectPanel::saveItem);
  ASSERT_TRUE(messages().empty()) << messages()[0];
  ASSERT_EQ(saved(), std::vector<std::string>{"10.1.2.3 ops 9000"});

  // A second server under another user name, without its password remembered.
  typeInto(userRow, "guest");
  typeInto(passwordRow, "guest-word");
  clickWindow(remember()->getBox()->getWindow());
  press(ConnectPanel::saveItem);
  ASSERT_EQ(saved(), (std::vector<std::string>{"10.1.2.3 ops 9000", "10.1.2.3 guest 9000"}));

  // Written beside the window's own views file, which the window replaces when it closes.
  OldMessage views;
  main_->save(views);
  std::string copy = world_.path("copy.viw");
  ASSERT_TRUE(writeViewsFile(string(copy.c_str()), views));
  closeMain();
  std::string bytes = testing_files::readFile(copy);
  EXPECT_EQ(bytes.find("s3cret-word"), std::string::npos) << "a remembered password is stored sealed";
  EXPECT_EQ(bytes.find("guest-word"), std::string::npos) << "a password not remembered is not stored";

  makeMain(readViewsFile(string(copy.c_str())));
  typeInto(serverRow, "other.example");
  typeInto(passwordRow, "typed-for-other");
  // A click on the first saved server: the rows take all of its settings.
  clickServer(1);
  EXPECT_EQ(shown(serverRow), "10.1.2.3");
  EXPECT_EQ(shown(portRow), "9000");
  EXPECT_EQ(shown(userRow), "ops");
  EXPECT_EQ(shown(passwordRow), "s3cret-word");
  EXPECT_EQ(shown(commentRow), "lab switch");
  EXPECT_EQ(mode()->getValue(), ServerInfo::modePlain);
  EXPECT_TRUE(remember()->getValue());
  // The second one kept no password: the field empties rather than keep the first one's.
  clickServer(2);
  EXPECT_EQ(shown(userRow), "guest");
  EXPECT_EQ(shown(passwordRow), "");
  EXPECT_FALSE(remember()->getValue());
}

TEST_F(ConnectPanelTest, TheRowsShowThePreferredServerConnectedWith) {
  makeMain();
  ConnectRequest preferred;
  preferred.address = "127.0.0.1";
  preferred.port = 1;
  preferred.user = "cli";
  preferred.password = "from-the-command-line";
  preferred.secure = false;
  setPreferredServer(preferred);
  main_->serverEntry()->connectRequested = true;
  main_->connect();
  ASSERT_TRUE(panel());
  EXPECT_EQ(shown(serverRow), "127.0.0.1");
  EXPECT_EQ(shown(portRow), "1");
  EXPECT_EQ(shown(userRow), "cli");
  EXPECT_EQ(mode()->getValue(), ServerInfo::modePlain);
  main_->session()->disconnect();
}

}  // namespace
