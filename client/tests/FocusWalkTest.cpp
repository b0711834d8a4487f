// Tab and Shift+Tab twice round every window the program opens, connected and disconnected:
// each round visits every tab stop once, Shift+Tab walks back the same way, and no key makes a
// window take the focus twice (the connect panel's pane and its first row once called each
// other until the stack ran out).
#include <gtest/gtest.h>

#include <functional>

#include "MainTesting.h"
#include "client/main/ConnectPanel.h"
#include "client/main/MainWindow.h"
#include "client/main/PreferencesDialog.h"
#include "client/panel/PanelWindow.h"
#include "client/views/Registrations.h"
#include "gui/control/MessageDialog.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/window/WindowManager.h"
#include "message/tests/TestPeer.h"
#include "platform/Input.h"
#include "support/FocusWalk.h"

namespace {

namespace hl = platform::headless;

bool takeFocusWalkQuit() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class FocusWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start-up table, as zorv runs it: the contents panel and the panels' choices.
    registerClientViews();
    loop_.addFilter(dialogKeyFilter);
    OldMessage views;
    views.setBool("prefs-autoConnect", false);
    main_ = new MainWindow(string(world_.path("zorv.viw").c_str()));
    ASSERT_TRUE(main_->window());
    main_->load(views);
    main_->window()->setRect(nullptr, Rect(0, 0, 1000, 700), 0);
    SetForegroundWindow(mainHandle());
    world_.advance(MainWindow::pollMs);
    walker_.run();
  }
  void TearDown() override {
    if (main_ && main_->window())
      main_->window()->destroy();
    takeFocusWalkQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takeFocusWalkQuit();
  }
  HWND mainHandle() { return main_->window()->getHandle(); }
  PreferencesDialog* preferences() {
    return static_cast<PreferencesDialog*>(main_->windowManager()->find("preferences", 0));
  }
  void openPreferences() {
    main_->toolbar()->click(MainWindow::preferencesItem);
    walker_.run();
  }

  testing_main::MainWorld world_;
  HandleManager loop_;
  focus_walk::Walker walker_{loop_};
  ref_ptr<MainWindow> main_;
};

TEST_F(FocusWalkTest, TheDisconnectedMainWindowWithItsDialogs) {
  ASSERT_TRUE(main_->connectPanel());
  walker_.check(mainHandle(), "disconnected main window");
  // The toolbar's two items, the seven rows (the mode's chosen radio button), the panel's three
  // items, the server table and its own toolbars.
  EXPECT_GE(walker_.stops.size(), 14u);

  openPreferences();
  ASSERT_TRUE(preferences());
  HWND dialog = preferences()->frame()->getWindow()->getHandle();
  EXPECT_EQ(GetActiveWindow(), dialog);
  walker_.check(dialog, "preferences");
  // Closed with Escape: the main window walks as before.
  hl::pressKey(VK_ESCAPE);
  walker_.run();
  EXPECT_FALSE(preferences());
  EXPECT_EQ(GetActiveWindow(), mainHandle());
  walker_.check(mainHandle(), "main window after the preferences");

  ref_ptr<MessageDialog> question = createQuestion(main_->window(), "Question", "Go on?", nullptr);
  walker_.run();
  HWND box = question->getWindow()->getHandle();
  EXPECT_EQ(GetActiveWindow(), box);
  walker_.check(box, "question");
  question->getWindow()->destroy();
  walker_.run();
  walker_.check(mainHandle(), "main window after the question");

  // The save and colour dialogs.
  FileDialogs dialogs;
  dialogs.setStartFolder(world_.scratch.dir().c_str());
  for (int kind : {file_dialog_kind::save, file_dialog_kind::colour}) {
    uint32_t id = kind == file_dialog_kind::save ? dialogs.saveFile("CSV file", "csv", "report", nullptr)
                                                 : dialogs.chooseColor(Color::rgb(1, 2, 3), {}, nullptr);
    walker_.run();
    FileDialogRequest* request = dialogs.findRequest(id);
    ASSERT_TRUE(request && request->window);
    HWND dialog = request->window->getHandle();
    SetForegroundWindow(dialog);
    walker_.run();
    walker_.check(dialog, kind == file_dialog_kind::save ? "save dialog" : "colour dialog");
    dialogs.cancel(id);
    walker_.run();
  }
}

TEST_F(FocusWalkTest, TheConnectedMainWindow) {
  testing_transport::TestPeer peer(std::vector<std::string>{"--password", "secret"});
  ASSERT_TRUE(peer.ready());
  ServerInfo* info = main_->serverEntry()->info;
  info->mode = ServerInfo::modePlain;
  info->address = "127.0.0.1";
  info->port = peer.port();
  info->password = "secret";
  main_->serverEntry()->connectRequested = true;
  main_->connect();
  ASSERT_TRUE(testing_transport::runUntil([&] {
    world_.advance(MainWindow::pollMs);
    return main_->session()->state() == SessionState::Connected && !main_->connectPanel();
  }));
  walker_.run();
  if (!GetFocus())
    SetFocus(mainHandle());
  walker_.check(mainHandle(), "connected main window");
  // At least the toolbar's three items.
  EXPECT_GE(walker_.stops.size(), 3u);

  // The server's panel in a window of its own.
  IPanel* panel = openPanelWindow(main_->session(), 1045);
  ASSERT_TRUE(panel);
  walker_.run();
  HWND panelWindow = GetActiveWindow();
  ASSERT_NE(panelWindow, mainHandle());
  if (!GetFocus())
    SetFocus(panelWindow);
  walker_.check(panelWindow, "panel window");
  DestroyWindow(panelWindow);
  walker_.run();
}

// The control that had the focus when the window was deactivated has it again when the window
// is activated again: after a message box, the preferences, a question and a minimise.
class FocusReturnTest : public FocusWalkTest {};

TEST_F(FocusReturnTest, TheFocusComesBackToItsControl) {
  ASSERT_TRUE(main_->connectPanel());
  // The third stop of the walk: the panel's first row (after the toolbar's two items).
  walker_.press(mainHandle(), true);
  walker_.press(mainHandle(), true);
  HWND row = GetFocus();
  ASSERT_TRUE(row && IsChild(mainHandle(), row));
  EXPECT_TRUE(IsChild(windowOf(main_->connectPanel()->form())->getHandle(), row));

  struct Step {
    char const* what;
    std::function<void()> away;
    std::function<void()> back;
  };
  ref_ptr<MessageDialog> box;
  Step const steps[] = {
      {"message box", [&] { box = createMessageBox(main_->window(), "Note", "Done.", nullptr); },
       [&] {
         hl::pressKey(VK_RETURN);
         walker_.run();
       }},
      {"preferences", [&] { openPreferences(); },
       [&] {
         hl::pressKey(VK_ESCAPE);
         walker_.run();
       }},
      {"question", [&] { box = createQuestion(main_->window(), "Question", "Go on?", nullptr); },
       [&] {
         hl::pressKey(VK_ESCAPE);
         walker_.run();
       }},
      {"minimise", [&] { platform::inputWindowShowState(mainHandle(), SW_MINIMIZE); },
       [&] {
         platform::inputWindowShowState(mainHandle(), SW_RESTORE);
         platform::inputActivation(mainHandle());
         walker_.run();
       }},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.away();
    walker_.run();
    EXPECT_NE(GetFocus(), row);
    step.back();
    EXPECT_EQ(GetActiveWindow(), mainHandle());
    EXPECT_EQ(GetFocus(), row) << focus_walk::describe(focus_walk::currentStop());
    box = nullptr;
  }
}

}  // namespace
