// The main window without a server: the title texts, what the poll shows in each session state
// with the preferences, one version question for a repeated mismatch, the update hand-over,
// closing, the status bar switched off and on, the views file's keys read back, hiding to the
// tray only where a tray exists, an idle window that neither repaints nor touches the tray
// and whose loop handles nothing but its timers and the logo's images, and no stale pixels
// after the connect panel or the status bar go.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MainTesting.h"
#include "client/main/ConnectPanel.h"
#include "client/main/MainWindow.h"
#include "gui/control/Control.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/window/Focus.h"
#include "platform/headless/Headless.h"

namespace {

int updateWindowsMade = 0;

IBase* countingUpdateWindow(GuiSession*) {
  ++updateWindowsMade;
  return nullptr;
}

// Every pixel of the window as shown, row by row.
std::vector<COLORREF> shownPixels(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom - r.top; ++y)
    for (int x = 0; x < r.right - r.left; ++x)
      pixels.push_back(platform::headless::pixel(hwnd, x, y));
  return pixels;
}

// Takes a pending quit message away; true when there was one.
bool takeMainWindowQuit() {
  MSG msg;
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    updateWindowsMade = 0;
    MainWindow::setUpdateWindowMaker(nullptr);
    viewsPath_ = world_.path("zorv.viw");
  }
  void TearDown() override {
    if (main_ && main_->window())
      main_->window()->destroy();
    takeMainWindowQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takeMainWindowQuit();
    MainWindow::setUpdateWindowMaker(nullptr);
  }
  // A main window loaded from views that do not connect by themselves, plus the given keys.
  void make(OldMessage views = OldMessage()) {
    if (!views.find("prefs-autoConnect"))
      views.setBool("prefs-autoConnect", false);
    main_ = new MainWindow(string(viewsPath_.c_str()));
    ASSERT_TRUE(main_->window());
    main_->load(views);
  }
  void tick() { world_.advance(MainWindow::pollMs); }
  string title() { return main_->window()->getText(); }

  testing_main::MainWorld world_;
  std::string viewsPath_;
  ref_ptr<MainWindow> main_;
};

TEST_F(MainWindowTest, TitleTexts) {
  struct Case {
    bool connected;
    char const* user;
    char const* address;
    char const* title;
  };
  const Case cases[] = {
      {false, "admin", "10.0.0.1", "not connected - The Zorv 6.43"},
      {true, "admin", "127.0.0.1", "admin@127.0.0.1 - The Zorv 6.43"},
      {true, "", "gw.example", "gw.example - The Zorv 6.43"},
      {true, "ops", "", "ops@ - The Zorv 6.43"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(MainWindow::titleText(c.connected, c.user, c.address), c.title);
  }
}

TEST_F(MainWindowTest, ANewWindowShowsItsPartsAndTheDisconnectedLook) {
  make();
  EXPECT_EQ(mainWindow(), main_.get());
  EXPECT_EQ(title(), "not connected - The Zorv 6.43");
  EXPECT_EQ(main_->statusText(2), "Welcome to The Zorv");
  tick();
  ASSERT_TRUE(main_->connectPanel());
  EXPECT_EQ(main_->barStack()->barCount(), 1u);
  EXPECT_FALSE(main_->toolbar()->itemRect(MainWindow::disconnectItem).isEmpty());
  EXPECT_TRUE(main_->logo());
  EXPECT_TRUE(main_->statusBar());
  // The tray icon: the "no status" image, the window's callback message and the title.
  platform::TrayIconState tray;
  ASSERT_TRUE(platform::trayIconState(main_->window()->getHandle(), 0, &tray));
  EXPECT_EQ(tray.icon, programImage(2012)->getHandle());
  EXPECT_EQ(tray.callbackMessage, MainWindow::trayMessage);
  EXPECT_EQ(tray.tip, u"not connected - The Zorv 6.43");
  EXPECT_FALSE(tray.hidden);
}

TEST_F(MainWindowTest, ThePollShowsEachSessionState) {
  make();
  tick();
  GuiSession* session = main_->session();
  struct Case {
    uint32_t state;
    char const* text;
    char const* status;
    bool panel;
  };
  const Case cases[] = {
      {1, "connecting", "connecting", true},
      {1, "getting stuff", "getting stuff", true},
      {3, "login failed: not allowed", "login failed: not allowed", true},
      {2, "connected", "connected", false},
      {0, "connection lost", "connection lost", true},
  };
  for (Case const& c : cases) {
    session->setState(c.state, c.text);
    tick();
    EXPECT_EQ(main_->statusText(2), c.status) << c.state << " " << c.text;
    EXPECT_EQ(main_->connectPanel() != nullptr, c.panel) << c.state << " " << c.text;
    EXPECT_EQ(main_->barStack()->barCount(), c.panel ? 1u : 0u) << c.state;
  }
  // Disconnected without a loss to answer: nothing reconnects.
  world_.advance(5000);
  EXPECT_FALSE(main_->reconnectPending());
  EXPECT_EQ(session->state(), SessionState::Disconnected);
}

TEST_F(MainWindowTest, TwoMismatchesInARowAskOnce) {
  OldMessage views;
  views.setBool("prefs-autoUpdate", false);
  make(views);
  tick();
  main_->session()->setState(4, "6.44");
  tick();
  tick();
  tick();
  auto questions = testing_main::openQuestions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0]->caption, "Version mismatch");
  EXPECT_EQ(questions[0]->text, "Server requires version 6.44, install it?");
  questions[0]->answer(0);
  tick();
  EXPECT_EQ(main_->statusText(2), "Mismatch in client and server versions");
  EXPECT_EQ(main_->session()->state(), SessionState::Disconnected);
  EXPECT_TRUE(main_->polling());
  EXPECT_EQ(updateWindowsMade, 0);
}

TEST_F(MainWindowTest, AMismatchHandsOverToTheUpdaterWhenAskedTo) {
  struct Case {
    bool autoUpdate;
    int answer;  // to the question, when one comes
    int updates;
  };
  const Case cases[] = {{true, -1, 1}, {false, 1, 1}, {false, 0, 0}};
  for (Case const& c : cases) {
    TearDown();
    SetUp();
    MainWindow::setUpdateWindowMaker(countingUpdateWindow);
    OldMessage views;
    views.setBool("prefs-autoUpdate", c.autoUpdate);
    make(views);
    main_->session()->setState(4, "6.44");
    tick();
    tick();
    auto questions = testing_main::openQuestions();
    EXPECT_EQ(questions.size(), c.autoUpdate ? 0u : 1u);
    if (!questions.empty())
      questions[0]->answer(c.answer);
    tick();
    EXPECT_EQ(updateWindowsMade, c.updates) << c.autoUpdate << " " << c.answer;
    // The poll stops for good once the updater has the program.
    EXPECT_EQ(main_->polling(), c.updates == 0) << c.autoUpdate << " " << c.answer;
  }
}

TEST_F(MainWindowTest, ClosingWhileDisconnectedSavesTheViewsAndQuits) {
  make();
  tick();
  std::remove(viewsPath_.c_str());
  main_->window()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(main_->closing());
  EXPECT_TRUE(takeMainWindowQuit());
  EXPECT_EQ(access(viewsPath_.c_str(), F_OK), 0);
  // The frame's destruction afterwards ends nothing a second time.
  main_->window()->destroy();
  EXPECT_FALSE(takeMainWindowQuit());
}

TEST_F(MainWindowTest, TheUpdatersEndTakesTheConnectPanelDownOnce) {
  make();
  tick();
  ASSERT_TRUE(main_->connectPanel());
  std::remove(viewsPath_.c_str());
  // What the updater calls when it is done, the frame still standing.
  main_->onDestroyed();
  EXPECT_FALSE(main_->connectPanel());
  EXPECT_EQ(main_->barStack()->barCount(), 0u);
  EXPECT_TRUE(takeMainWindowQuit());
  EXPECT_EQ(access(viewsPath_.c_str(), F_OK), 0);
  tick();
  EXPECT_FALSE(main_->connectPanel()) << "the poll has ended";
  main_->window()->destroy();
  EXPECT_FALSE(takeMainWindowQuit());
}

TEST_F(MainWindowTest, TheStatusBarFollowsItsPreferenceAtTheNextText) {
  OldMessage views;
  views.setBool("prefs-statusBar", false);
  make(views);
  main_->session()->setState(0, "disconnected");
  tick();
  EXPECT_FALSE(main_->statusBar());
  EXPECT_EQ(main_->statusText(2), "");
  main_->preferences()->statusBar = true;
  tick();
  ASSERT_TRUE(main_->statusBar());
  EXPECT_EQ(main_->statusText(2), "disconnected");
  main_->preferences()->statusBar = false;
  tick();
  EXPECT_FALSE(main_->statusBar());
}

// What the window shows after a part went equals what it shows painted afresh: hidden and shown
// again, the window starts from a new surface, as after a minimise and restore.
TEST_F(MainWindowTest, APartThatGoesLeavesNoStalePixels) {
  struct Case {
    const char* name;
    void (*change)(MainWindow*);
  };
  const Case cases[] = {
      {"the connect panel after a login", [](MainWindow* m) { m->session()->setState(2, "connected"); }},
      {"the status bar switched off", [](MainWindow* m) { m->preferences()->statusBar = false; }},
  };
  for (Case const& c : cases) {
    make();
    tick();
    ASSERT_TRUE(main_->connectPanel()) << c.name;
    ASSERT_TRUE(main_->statusBar()) << c.name;
    // The size a person's window has (the test world's frame starts without one).
    HWND hwnd = main_->window()->getHandle();
    SetWindowPos(hwnd, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    platform::pumpUntilIdle();
    c.change(main_.get());
    tick();
    platform::pumpUntilIdle();
    std::vector<COLORREF> shown = shownPixels(hwnd);
    ASSERT_GT(shown.size(), 100000u) << c.name;
    ASSERT_EQ(std::count(shown.begin(), shown.end(), CLR_INVALID), 0)
        << c.name << ": the window shows nothing";
    // The focus (and so its dotted ring) as it was: the window hidden gave it away.
    HWND focus = GetFocus();
    ShowWindow(hwnd, SW_HIDE);
    ShowWindow(hwnd, SW_SHOWNA);
    SetFocus(focus);
    platform::pumpUntilIdle();
    std::vector<COLORREF> afresh = shownPixels(hwnd);
    ASSERT_EQ(shown.size(), afresh.size()) << c.name;
    RECT r;
    GetWindowRect(hwnd, &r);
    int width = r.right - r.left, stale = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != afresh[i] && stale++ < 5)
        ADD_FAILURE() << c.name << ": stale pixel at " << i % width << "," << i / width;
    EXPECT_EQ(stale, 0) << c.name;
    main_->window()->destroy();
    takeMainWindowQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takeMainWindowQuit();
  }
}

TEST_F(MainWindowTest, TheViewsKeysReadBack) {
  make();
  ServerEntry* entry = main_->serverEntry();
  entry->info->address = "192.0.2.9";
  entry->info->userName = "ops";
  entry->info->password = "remembered-one";
  entry->info->rememberPassword = true;
  entry->saveCurrent(serverPasswordVault());
  entry->info->address = "192.0.2.10";
  entry->info->password = "forgotten-one";
  entry->info->rememberPassword = false;
  entry->saveCurrent(serverPasswordVault());
  entry->info->address = "192.0.2.9";
  entry->info->password = "remembered-one";
  entry->info->rememberPassword = true;
  Preferences* prefs = main_->preferences();
  prefs->autoReconnect = false;
  prefs->hideTrayIcon = true;
  prefs->statusBar = false;
  main_->welcomeSettings()->showOnStartup = false;
  OldMessage views;
  main_->save(views);
  for (char const* key : {"info-def", "info-servers", "prefs-autoConnect", "prefs-autoReconnect",
                          "prefs-autoUpdate", "prefs-hideOnMinimize", "prefs-hideTrayIcon", "prefs-statusBar",
                          "welcome-showOnStartup", "main-winmgr-settings", "winmgr-settings"}) {
    EXPECT_NE(views.find(key), nullptr) << key;
  }
  std::string bytes = views.flattenCompact().c_str();
  EXPECT_EQ(bytes.find("remembered-one"), std::string::npos);
  EXPECT_EQ(bytes.find("forgotten-one"), std::string::npos);

  main_->window()->destroy();
  takeMainWindowQuit();
  main_ = nullptr;
  make(views);
  entry = main_->serverEntry();
  EXPECT_EQ(entry->info->address, "192.0.2.9");
  EXPECT_EQ(entry->info->userName, "ops");
  EXPECT_EQ(entry->info->password, "remembered-one");
  EXPECT_EQ(entry->servers->count(), 2u);
  EXPECT_EQ(entry->servers->find(2)->password, "");
  EXPECT_FALSE(main_->preferences()->autoReconnect);
  EXPECT_TRUE(main_->preferences()->hideTrayIcon);
  EXPECT_FALSE(main_->preferences()->statusBar);
  EXPECT_TRUE(main_->preferences()->autoUpdate);
  EXPECT_FALSE(main_->welcomeSettings()->showOnStartup);
  platform::TrayIconState tray;
  ASSERT_TRUE(platform::trayIconState(main_->window()->getHandle(), 0, &tray));
  EXPECT_TRUE(tray.hidden) << "hideTrayIcon";
}

TEST_F(MainWindowTest, MinimisingHidesToTheTrayOnlyWhereThereIsOne) {
  struct Case {
    bool tray;
    bool hideOnMinimize;
    bool hides;
  };
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (Case const& c : cases) {
    TearDown();
    SetUp();
    world_.display->setTrayAvailable(c.tray);
    OldMessage views;
    views.setBool("prefs-hideOnMinimize", c.hideOnMinimize);
    views.setBool("prefs-hideTrayIcon", true);
    make(views);
    HWND frame = main_->window()->getHandle();
    SetActiveWindow(frame);
    tick();
    ShowWindow(frame, SW_MINIMIZE);
    platform::pumpUntilIdle();
    EXPECT_EQ(main_->hidden(), c.hides) << c.tray << c.hideOnMinimize;
    EXPECT_EQ(IsWindowVisible(frame) == FALSE, c.hides) << c.tray << c.hideOnMinimize;
    platform::TrayIconState tray;
    ASSERT_TRUE(platform::trayIconState(frame, 0, &tray));
    // Hidden to the tray, the icon shows even though hideTrayIcon is on.
    EXPECT_EQ(tray.hidden, !c.hides) << c.tray << c.hideOnMinimize;
    if (!c.hides)
      continue;
    EXPECT_TRUE(platform::trayMouse(frame, 0, WM_LBUTTONDBLCLK));
    platform::pumpUntilIdle();
    EXPECT_FALSE(main_->hidden());
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(IsIconic(frame));
    ASSERT_TRUE(platform::trayIconState(frame, 0, &tray));
    EXPECT_TRUE(tray.hidden) << "back to hideTrayIcon";
  }
}

// A pending save or colour dialog hides with the main window when it goes to the tray, and shows
// again with it.
TEST_F(MainWindowTest, PendingDialogsHideWithTheWindowInTheTray) {
  world_.display->setTrayAvailable(true);
  OldMessage views;
  views.setBool("prefs-hideOnMinimize", true);
  make(views);
  HWND frame = main_->window()->getHandle();
  SetActiveWindow(frame);
  tick();
  class Quiet final : public RefCountedAs<EventListener> {
   public:
    void onEvent(IEvent*) override {}
  };
  ref_ptr<EventListener> quiet = new Quiet;
  FileDialogs* dialogs = getToolkitFileDialogs();
  auto shown = [&](uint32_t id) {
    FileDialogRequest* request = dialogs->findRequest(id);
    return request && request->window && IsWindowVisible(request->window->getHandle()) != FALSE;
  };
  // One dialog is pending at a time: each kind in turn.
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "colour" : "save");
    uint32_t id = colour ? dialogs->chooseColor(Color(0x336699), {}, quiet)
                         : dialogs->saveFile("Text", "txt", "list.txt", quiet);
    platform::pumpUntilIdle();
    EXPECT_TRUE(shown(id));
    SetActiveWindow(frame);
    ShowWindow(frame, SW_MINIMIZE);
    platform::pumpUntilIdle();
    EXPECT_TRUE(main_->hidden());
    EXPECT_FALSE(shown(id)) << "the dialog stayed on screen";
    EXPECT_TRUE(platform::trayMouse(frame, 0, WM_LBUTTONDBLCLK));
    platform::pumpUntilIdle();
    EXPECT_FALSE(main_->hidden());
    EXPECT_TRUE(shown(id));
    dialogs->cancelFor(quiet);
    platform::pumpUntilIdle();
  }
}

TEST_F(MainWindowTest, AnIdleWindowNeitherRepaintsNorTouchesTheTray) {
  make();
  // Settle, then measure right after the logo's image changed (every 10 s).
  world_.advance(10000 - 2 * MainWindow::pollMs);
  world_.advance(2 * MainWindow::pollMs);
  int presents = world_.display->presentCount();
  unsigned long trayRequests = platform::trayRequestCount();
  int trayUpdates = world_.display->trayUpdateCount();
  world_.advance(9800);
  EXPECT_EQ(world_.display->presentCount(), presents) << "between two logo images nothing repaints";
  EXPECT_EQ(platform::trayRequestCount(), trayRequests);
  world_.advance(60000 - 9800);
  EXPECT_EQ(platform::trayRequestCount(), trayRequests);
  EXPECT_EQ(world_.display->trayUpdateCount(), trayUpdates);
  EXPECT_LE(world_.display->presentCount() - presents, 6) << "only the logo's six images";
  EXPECT_EQ(title(), "not connected - The Zorv 6.43");
}

TEST_F(MainWindowTest, AnIdleWindowsLoopHandlesOnlyItsTimersAndTheLogosImages) {
  // The toolkit's timers share one native timer, so an idle minute is one message per poll tick
  // and one paint per logo image; anything posted, invalidated or woken besides shows up here.
  // A row focused as Tab does has its text selected: no caret shows, so none blinks either.
  // Minimised, the window shows nothing and paints nothing until it is restored.
  struct Case {
    const char* name;
    bool focusServerRow;
    bool minimise;
    int logoPaints;
  };
  const Case cases[] = {
      {"nothing focused", false, false, 6},
      {"the Server row focused", true, false, 6},
      {"minimised", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    world_.advance(10000);
    if (c.minimise) {
      ShowWindow(main_->window()->getHandle(), SW_MINIMIZE);
      platform::pumpUntilIdle();
      ASSERT_TRUE(IsIconic(main_->window()->getHandle()));
    }
    if (c.focusServerRow) {
      ASSERT_TRUE(main_->connectPanel());
      focusFirstChild(windowOf(main_->connectPanel()->form()));
      HWND focus = GetFocus();
      DWORD start = 1, end = 0;
      SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      ASSERT_EQ(start, 0u);
      ASSERT_EQ(int(end), GetWindowTextLengthW(focus));
      ASSERT_GT(end, 0u) << "the Server row holds an address";
      platform::pumpUntilIdle();
    }
    std::vector<int> perTick;
    for (int i = 0; i < 600; ++i) {
      world_.loop.clock->advanceMs(MainWindow::pollMs);
      perTick.push_back(platform::pumpUntilIdle());
    }
    int total = 0, withPaint = 0, outside = 0;
    for (int n : perTick) {
      total += n;
      withPaint += n == 2;
      outside += n < 1 || n > 2;
    }
    EXPECT_EQ(outside, 0) << "ticks without the poll, or with more than the poll and a paint";
    EXPECT_EQ(withPaint, c.logoPaints) << "one paint per logo image, every ten seconds";
    EXPECT_EQ(total, 600 + c.logoPaints);
    EXPECT_EQ(title(), "not connected - The Zorv 6.43");
    main_->window()->destroy();
    takeMainWindowQuit();
    main_ = nullptr;
    platform::pumpUntilIdle();
    takeMainWindowQuit();
  }
}

TEST_F(MainWindowTest, AConnectThatFailsAtOnceShowsTheDisconnectedLookAtTheNextTick) {
  // A mode that is no choice of the form, from a hand-edited views file: the session refuses
  // it before any other state.
  OldMessage info;
  info.setU32("mode", 7);
  info.setString("address", "10.0.0.1");
  OldMessage views;
  views.setCompactMessage("info-def", info);
  // Without a reconnect, which would show the look anyway.
  views.setBool("prefs-autoReconnect", false);
  make(views);
  tick();
  ASSERT_TRUE(main_->connectPanel());
  main_->connectPanel()->connect();
  EXPECT_EQ(title(), "admin@10.0.0.1 - The Zorv 6.43");
  ASSERT_EQ(main_->session()->state(), SessionState::Disconnected);
  tick();
  EXPECT_EQ(title(), "not connected - The Zorv 6.43");
  EXPECT_EQ(main_->statusText(2), "unknown connection mode 7");
  EXPECT_TRUE(main_->connectPanel());
  world_.advance(5000);
  EXPECT_FALSE(main_->reconnectPending());
  EXPECT_EQ(title(), "not connected - The Zorv 6.43");
}

TEST_F(MainWindowTest, HelpThatCannotOpenSaysWhy) {
  make();
  tick();
  std::vector<std::string> saved = platform::openerCommand();
  struct Case {
    char const* what;
    std::vector<std::string> opener;
    char const* reason;
  } const cases[] = {
      {"no opener at all", {}, "there is no program to open links with"},
      {"an opener that is not installed",
       {"/nonexistent/zorv-opener"},
       "there is no program to open links with"},
  };
  for (Case const& c : cases) {
    toolkit_fakes::reset();
    platform::setOpenerCommand(c.opener);
    main_->toolbar()->click(MainWindow::helpItem);
    platform::pumpUntilIdle();
    ASSERT_EQ(toolkit_fakes::dialogs().size(), 1u) << c.what;
    toolkit_fakes::FakeDialog* box = toolkit_fakes::dialogs()[0].get();
    EXPECT_FALSE(box->question) << c.what;
    EXPECT_EQ(std::string(box->caption.c_str()), "Help") << c.what;
    std::string text = box->text.c_str();
    EXPECT_NE(text.find(MainWindow::helpLink().c_str()), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
  // An opener that starts: nothing to say.
  toolkit_fakes::reset();
  platform::setOpenerCommand({"/bin/true"});
  main_->toolbar()->click(MainWindow::helpItem);
  platform::pumpUntilIdle();
  EXPECT_TRUE(toolkit_fakes::dialogs().empty());
  platform::setOpenerCommand(saved);
}

}  // namespace
