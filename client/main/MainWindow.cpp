// MainWindow: construction, the poll of the session's state, connecting and reconnecting, the
// tray, the frame's messages, ending a session and the program, and the views file's keys.
#include "client/main/MainWindow.h"

#include <cstdio>

#include "base/Debug.h"
#include "base/MemberListener.h"
#include "base/Time.h"
#include "base/Utf.h"
#include "client/main/ConnectPanel.h"
#include "client/main/PreferencesDialog.h"
#include "client/object/ObjectWindow.h"
#include "client/startup/StartState.h"
#include "common/app/AppContext.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/convert/text/NumberText.h"
#include "common/mirror/MirrorBudget.h"
#include "common/status/StatusEvent.h"
#include "common/types/Config.h"
#include "gui/control/Control.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/draw/GdiObjects.h"
#include "platform/WinShell.h"
#include "runtime/Ostream.h"

namespace {

MainWindow* theMainWindow = nullptr;
// The factory's main window, kept for the rest of the run.
ref_ptr<MainWindow>* madeMainWindow = new ref_ptr<MainWindow>;
ref_ptr<TrayIcon>* theTrayIcon = new ref_ptr<TrayIcon>;
MainWindow::UpdateWindowMaker updateWindowMaker = nullptr;

string& helpLinkSetting() {
  static auto* link = new string("https://www.example.com/zorv/help/");
  return *link;
}

constexpr char productTitle[] = "The Zorv";

// The status bar's bit-rate text of a 64-bit rate.
string formatBitrate64(uint64_t bitsPerSecond) {
  return formatBitrate(double(bitsPerSecond));
}

// The frame's hook: every message the frame leaves goes to the process's main window.
bool mainWindowHook(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return theMainWindow && theMainWindow->onMessage(msg, wParam, lParam, result);
}

int answerOf(IEvent* event) {
  auto* answer = dynamic_cast<AnswerEvent*>(event);
  return answer ? answer->getValue() : 0;
}

}  // namespace

void MainWindow::setUpdateWindowMaker(UpdateWindowMaker maker) {
  updateWindowMaker = maker;
}

MainWindow* mainWindow() {
  return theMainWindow;
}

TrayIcon* processTrayIcon() {
  return *theTrayIcon;
}

string const& MainWindow::helpLink() {
  return helpLinkSetting();
}

void MainWindow::setHelpLink(string const& link) {
  helpLinkSetting() = link;
}

string MainWindow::titleText(bool connected, string const& userName, string const& address) {
  string title;
  if (connected) {
    if (!userName.empty())
      title = userName + "@";
    title += address;
  } else {
    title = "not connected";
  }
  return title + " - " + productTitle + " " + Session::clientVersion;
}

MainWindow::MainWindow(string const& viewsPath) : viewsPath_(viewsPath) {
  theMainWindow = this;
  entry_ = new ServerEntry;
  prefs_ = new Preferences;
  welcome_ = new WelcomeSettings;
  icon_ = loadIcon(GetModuleHandleW(nullptr), iconId);
  for (int i = 0; i < 5; ++i)
    trayImages_[i] = programImage(trayImageIds[i]);

  shownTitle_ = titleText(false, string(), string());
  frame_ = createTopWindow(nullptr, shownTitle_, icon_, 0, 0, true, Point(700, 500));
  if (!frame_)
    return;
  window_ = windowOf(frame_);
  subscriptions_ = createSubscriptionList();
  subscriptions_->add(window_->destroyEvent(), makeListener(this, &MainWindow::onFrameDestroyed));
  // No focus listener: the frame passes its focus on by itself (to the control that had it
  // before the window was deactivated, else the first tab stop); setting the focus on the frame
  // again from its focus event took it from that control and always ended on the first button.
  persistence_ = createPersistentDependence(frame_, this);
  (void)getClipboard();
  windowManager_ = createWindowManager();

  header_ = createBorderPane(frame_, 0, 0);
  frame_->setTop(header_);
  toolbar_ = createToolbar(header_, false);
  if (toolbar_) {
    header_->setLeft(toolbar_->getWindow());
    toolbar_->addIconItem(disconnectItem, "Disconnect", programImage(disconnectImageId), nullptr);
    subscriptions_->add(toolbar_->itemEvent(disconnectItem),
                        makeListener(this, &MainWindow::onDisconnectRequest));
    toolbar_->addSpacer(spacerItem);
    toolbar_->addItem(preferencesItem, "Preferences", nullptr, nullptr, string());
    subscriptions_->add(toolbar_->itemEvent(preferencesItem),
                        makeListener(this, &MainWindow::openPreferences));
    toolbar_->addItem(helpItem, "Help", nullptr, nullptr, string());
    subscriptions_->add(toolbar_->itemEvent(helpItem), makeListener(this, &MainWindow::openHelp));
  }
  logo_ = new LogoPane(header_);
  header_->setCenter(logo_);
  barStack_ = createInfoBarStack(header_, true);

  session_ = new GuiSession(frame_);
  frame_->setCenter(session_);

  setStatus(string("Welcome to ") + productTitle, 2);
  window_->show(true);
  pollTimer_ = new Timer(pollMs, [this] { onPollTimer(); });
}

MainWindow::~MainWindow() {
  if (theMainWindow == this)
    theMainWindow = nullptr;
}

void* MainWindow::getInterface(uint32_t id) {
  return id == iid::window ? static_cast<IWindow*>(window_.get()) : nullptr;
}

bool MainWindow::hidesToTray() const {
  return prefs_->hideOnMinimize && platform::trayAvailable();
}

// ---- The poll -------------------------------------------------------------------------------

void MainWindow::onPollTimer() {
  pollTimer_ = new Timer(pollMs, [this] { onPollTimer(); });
  ref_ptr<MainWindow> keep(this);
  switch (session_->state()) {
    case SessionState::Disconnected:
      // A text the window gave the end of the session stays until the next connect: the
      // session's own "disconnected" replaced it within a tenth of a second.
      setStatus(endedText_.empty() ? session_->stateText() : endedText_, 2);
      setDisconnectEnabled(false);
      if (reconnectArmed_ && prefs_->autoReconnect) {
        showDisconnected();
        if (!reconnectTimer_)
          reconnectTimer_ = new Timer(reconnectMs, [this] { onReconnectTimer(); });
      } else if (!disconnectedShown_) {
        // Once shown, the disconnected look stays until a connect or another state: an idle
        // window does not tear down an ended session again on every tick.
        showDisconnected();
      }
      break;
    case SessionState::Connecting:
      setStatus(session_->stateText(), 2);
      break;
    case SessionState::LoginFailed: {
      setStatus(session_->stateText(), 2);
      // Nobody is logged in: the title named the user and Disconnect stayed enabled with
      // nothing to end until the next disconnect.
      string title = titleText(false, string(), string());
      setTitle(title);
      setTrayTooltip(title);
      setDisconnectEnabled(false);
      break;
    }
    case SessionState::Connected:
      if (connectPanel_) {
        ref_ptr<ConnectPanel> panel = connectPanel_;
        connectPanel_ = nullptr;
        barStack_->remove(panel);
      }
      if (!connectionSetUp_) {
        connectionSetUp_ = true;
        setStatus(session_->stateText(), 2);
        if (StatusPoller* poller = session_->statusPoller())
          serverStatusSubscription_ =
              subscribe(poller->changeEvents(), makeListener(this, &MainWindow::onServerStatusChanged));
        if (IdTextMap* activities = session_->activities())
          activitySubscription_ =
              subscribe(activities->changeEvents(), makeListener(this, &MainWindow::onActivitiesChanged));
      }
      // Lists the server filled past the mirrors' bound are named in place of the state while
      // they lack objects. Set on a change only: setting field 2 empties the traffic in field 1.
      if (string shortText = session_->mirrorBudget()->shortText(); shortText != shownShortText_) {
        shownShortText_ = shortText;
        setStatus(shortText.empty() ? session_->stateText() : shortText, 2);
      }
      break;
    case SessionState::VersionMismatch:
      if (prefs_->autoUpdate) {
        openUpdateWindow();
      } else if (!versionQuestion_) {
        requiredVersion_ = session_->stateText();
        char text[256];
        std::snprintf(text, sizeof text, "Server requires version %s, install it?", requiredVersion_.c_str());
        versionListener_ = makeListener(this, &MainWindow::onVersionAnswer);
        versionQuestion_ = askYesNo(getTopWindow(), "Version mismatch", text, versionListener_);
      }
      break;
    default:
      setStatus(session_->stateText(), 2);
      break;
  }
  if (session_->state() != SessionState::Disconnected)
    disconnectedShown_ = false;
  if (++ticks_ % ratesEveryTicks == 0)
    updateRates();
}

void MainWindow::updateRates() {
  if (!appContext)
    return;
  appContext->updateRates(getTickUs());
  setStatus(string("Client: rx ") + formatBitrate64(appContext->rate(AppContext::bytesReceived)) + " / tx " +
                formatBitrate64(appContext->rate(AppContext::bytesSent)),
            0);
}

void MainWindow::showDisconnected() {
  connectionSetUp_ = false;
  shownShortText_ = string();
  reconnectArmed_ = false;
  mapStatus_ = 0;
  serverStatusSubscription_ = nullptr;
  activitySubscription_ = nullptr;
  setTrayImage(trayImageIds[0]);
  session_->disconnect();
  closeVersionQuestion();
  string title = titleText(false, string(), string());
  setTitle(title);
  setTrayTooltip(title);
  setDisconnectEnabled(false);
  // A close ends the program next: a login panel built now was never shown, and its edit
  // fields, which free what they hold only when their windows are destroyed, leaked at exit.
  if (!connectPanel_ && barStack_ && !closing_) {
    connectPanel_ = new ConnectPanel(barStack_->getPane(), entry_);
    barStack_->add(connectPanel_);
    // The server field takes what is typed into the window from the start. The frame had
    // passed its focus on before the panel stood, to a control that takes no text: the first
    // keys typed were lost, and the port went into the server field, the password into the port.
    if (window_ && GetActiveWindow() == window_->getHandle())
      connectPanel_->focusForm();
  }
  disconnectedShown_ = true;
}

void MainWindow::connect() {
  if (!entry_->connectRequested)
    return;
  showDisconnected();
  endedText_ = string();
  reconnectArmed_ = prefs_->autoReconnect;
  if (ConnectRequest const* preferred = preferredServer()) {
    // The "--connect" server replaces the current settings only: the saved servers stay, or
    // the views file written at exit would lose them. Its password is not remembered unless
    // the user ticks Remember Password later.
    ref_ptr<ServerInfo> info = ServerEntry::newServerInfo();
    info->mode = preferred->secure ? ServerInfo::modeTls : ServerInfo::modePlain;
    info->address = preferred->address;
    info->port = preferred->port;
    if (!preferred->user.empty())
      info->userName = preferred->user;
    info->password = preferred->password;
    entry_->takeCurrentFrom(*info);
    clearPreferredServer();
    // The panel shows the settings connected with, or a later Connect would send the old ones.
    if (connectPanel_)
      connectPanel_->reload();
  }
  setDisconnectEnabled(true);
  ServerInfo const& info = *entry_->info;
  // The poll reads the session's state: its reports need no listener.
  session_->connect(info, [](int) {});
  string title = titleText(true, info.userName, info.address);
  setTitle(title);
  setTrayTooltip(title);
  // A connect that fails at once leaves the session disconnected under this title: the next
  // tick shows the disconnected look again.
  disconnectedShown_ = false;
}

void MainWindow::onReconnectTimer() {
  reconnectTimer_ = nullptr;
  entry_->connectRequested = true;
  connect();
}

void MainWindow::onServerStatusChanged(IEvent* event) {
  if (Config* config = session_->state() == SessionState::Connected ? session_->getConfig() : nullptr)
    setStatus(string("Server: rx ") + formatBitrate64(config->statsRx) + " / tx " +
                  formatBitrate64(config->statsTx),
              1);
  StatusPoller* poller = session_->statusPoller();
  uint32_t worst = poller ? poller->worstStatus() : 0;
  if (auto* status = dynamic_cast<StatusEvent*>(event))
    worst = status->value();
  if (worst != mapStatus_) {
    mapStatus_ = worst;
    setTrayImage(worst >= 1 && worst <= 4 ? trayImageIds[worst] : trayImageIds[0]);
  }
}

// ---- The setters of the poll -----------------------------------------------------------------

void MainWindow::setTitle(string const& title) {
  if (title == shownTitle_)
    return;
  shownTitle_ = title;
  if (window_)
    window_->setText(title);
}

void MainWindow::setTrayImage(uint32_t imageId) {
  if (imageId == shownTrayImage_)
    return;
  shownTrayImage_ = imageId;
  if (TrayIcon* tray = processTrayIcon()) {
    for (int i = 0; i < 5; ++i) {
      if (trayImageIds[i] == imageId)
        tray->setIcon(trayImages_[i]);
    }
  }
}

void MainWindow::setTrayTooltip(string const& text) {
  if (text == shownTrayTip_)
    return;
  shownTrayTip_ = text;
  if (TrayIcon* tray = processTrayIcon())
    tray->setTooltip(text);
}

void MainWindow::setTrayHidden(bool hidden) {
  if (int(hidden) == shownTrayHidden_)
    return;
  shownTrayHidden_ = hidden;
  if (TrayIcon* tray = processTrayIcon())
    tray->setHidden(hidden);
}

void MainWindow::setDisconnectEnabled(bool on) {
  if (int(on) == shownDisconnectEnabled_)
    return;
  shownDisconnectEnabled_ = on;
  if (toolbar_)
    toolbar_->setItemEnabled(disconnectItem, on);
}

void MainWindow::setStatus(string const& text, int field) {
  // The poll sets the same texts at every tick: with the bar in place and nothing to change,
  // the comparison is all an idle tick costs.
  if (statusBar_ && prefs_->statusBar && field >= 0 && field < 3 && statusTexts_[field] == text &&
      (field != 2 || statusTexts_[1].empty()))
    return;
  if (!statusBar_ && prefs_->statusBar && window_) {
    statusBar_ = createStatusBar(frame_);
    if (statusBar_) {
      frame_->setBottom(statusBar_);
      const int widths[3] = {18, 18, 30};
      for (int i = 0; i < 3; ++i) {
        statusBar_->addItem(i);
        statusBar_->setWidth(i, widths[i]);
        statusTexts_[i] = string();
      }
      window_->layout();
    }
  }
  if (statusBar_) {
    statusBar_->setText(field, text);
    if (field >= 0 && field < 3)
      statusTexts_[field] = text;
    if (field == 2) {
      statusBar_->setText(1, string());
      statusTexts_[1] = string();
    }
    if (!prefs_->statusBar) {
      ref_ptr<StatusBar> bar = statusBar_;
      statusBar_ = nullptr;
      frame_->setBottom(nullptr);
      if (IWindow* w = windowOf(bar))
        w->destroy();
      window_->layout();
    }
  }
}

// ---- Questions and ending --------------------------------------------------------------------

void MainWindow::closeVersionQuestion() {
  if (ref_ptr<IDialog> question = versionQuestion_) {
    versionQuestion_ = nullptr;
    versionListener_ = nullptr;
    question->close();
  }
}

void MainWindow::stopReconnect() {
  reconnectTimer_ = nullptr;
}

void MainWindow::openUpdateWindow() {
  pollTimer_ = nullptr;
  if (!updateWindowMaker) {
    cout << "MainWindow: no updater to install version " << session_->stateText() << '\n';
    stopReconnect();
    showDisconnected();
    endedText_ = "Mismatch in client and server versions";
    setStatus(endedText_, 2);
    pollTimer_ = new Timer(pollMs, [this] { onPollTimer(); });
    return;
  }
  updateWindow_ = updateWindowMaker(session_);
  if (updateWindow_)
    windowManager_->add(updateWindow_, "update2", 0, nullptr);
}

void MainWindow::onVersionAnswer(IEvent* event) {
  // A question this window closed itself tells its listener "no" on the way out: that is no
  // answer of the user's.
  if (!versionQuestion_)
    return;
  ref_ptr<MainWindow> keep(this);
  versionQuestion_ = nullptr;
  if (answerOf(event) == 1) {
    openUpdateWindow();
    return;
  }
  stopReconnect();
  showDisconnected();
  endedText_ = "Mismatch in client and server versions";
  setStatus(endedText_, 2);
}

void MainWindow::onDisconnectRequest(IEvent*) {
  IdTextMap* activities = session_->activities();
  if (session_->state() == SessionState::Connected && activities && !activities->isEmpty()) {
    if (!disconnectQuestion_) {
      disconnectListener_ = makeListener(this, &MainWindow::onDisconnectAnswer);
      disconnectQuestion_ = askYesNo(getTopWindow(), activities->firstText(),
                                     "Do you really want to disconnect now?", disconnectListener_);
    }
    return;
  }
  endSession();
}

void MainWindow::onCloseRequest() {
  if (ended_)
    return;
  // The program's end took every window's unsaved edits without a word: they ask first, one
  // after the other, and a "No" keeps the program running.
  vector<ref_ptr<ObjectWindow>> unsaved = ObjectWindow::withUnsavedEdits();
  if (!unsaved.empty()) {
    ref_ptr<ObjectWindow> asking = unsaved[0];
    if (TopWindow* top = asking->topWindow(); top && top->getWindow())
      SetForegroundWindow(top->getWindow()->getHandle());
    ref_ptr<MainWindow> keep(this);
    asking->askToDiscard([keep](bool gone) {
      if (gone)
        keep->onCloseRequest();
    });
    return;
  }
  closing_ = true;
  onDisconnectRequest(nullptr);
}

void MainWindow::onDisconnectAnswer(IEvent* event) {
  // As with the version question: closed by this window, it was not answered.
  if (!disconnectQuestion_)
    return;
  ref_ptr<MainWindow> keep(this);
  disconnectQuestion_ = nullptr;
  if (answerOf(event) == 1)
    endSession();
  closing_ = false;
}

void MainWindow::onActivitiesChanged(IEvent*) {
  IdTextMap* activities = session_->activities();
  if ((!activities || activities->isEmpty()) && disconnectQuestion_) {
    ref_ptr<IDialog> question = disconnectQuestion_;
    disconnectQuestion_ = nullptr;
    disconnectListener_ = nullptr;
    question->close();
    endSession();
  }
}

void MainWindow::endSession() {
  if (closing_) {
    showDisconnected();
    if (!ended_) {
      ended_ = true;
      saveViewsAndQuit(viewsPath_);
    }
    // The program ends with the frame standing: the connect panel goes now, since its edit
    // fields free what they hold only when their windows are destroyed (closed from the login
    // form, they leaked at exit).
    if (connectPanel_ && barStack_) {
      ref_ptr<ConnectPanel> panel = connectPanel_;
      connectPanel_ = nullptr;
      barStack_->remove(panel);
    }
    return;
  }
  stopReconnect();
  showDisconnected();
  endedText_ = "Session ended normally";
  setStatus(endedText_, 2);
  entry_->connectRequested = false;
}

void MainWindow::onFrameDestroyed(IEvent*) {
  frameGone_ = true;
  onDestroyed();
}

void MainWindow::onDestroyed() {
  ref_ptr<MainWindow> keep(this);
  session_->disconnect();
  *theTrayIcon = nullptr;
  // The update window and the frame's destruction may both end the program: the views file
  // is written once and the quit message posted once.
  if (!ended_) {
    ended_ = true;
    saveViewsAndQuit(viewsPath_);
  }
  pollTimer_ = nullptr;
  reconnectTimer_ = nullptr;
  // The updater ends the program with the frame still standing: the connect panel goes now,
  // since its edit fields free what they hold only when their windows are destroyed.
  if (!frameGone_ && connectPanel_ && barStack_) {
    ref_ptr<ConnectPanel> panel = connectPanel_;
    connectPanel_ = nullptr;
    barStack_->remove(panel);
  }
}

bool MainWindow::onLoopEnded() {
  if (ended_)
    return false;
  ref_ptr<MainWindow> keep(this);
  // The views file keeps what the last normal end wrote: no question about unsaved edits could
  // be shown, so this end is not taken as the user's.
  ended_ = true;
  closing_ = true;
  stopReconnect();
  session_->disconnect();
  *theTrayIcon = nullptr;
  pollTimer_ = nullptr;
  reconnectTimer_ = nullptr;
  if (connectPanel_ && barStack_) {
    ref_ptr<ConnectPanel> panel = connectPanel_;
    connectPanel_ = nullptr;
    barStack_->remove(panel);
  }
  return true;
}

// ---- Frame and tray messages ---------------------------------------------------------------

bool MainWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_ACTIVATE:
      if (hidesToTray()) {
        if (LOWORD(wParam) != 0 && hidden_) {
          SetWindowPos(window_->getHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          window_->show(true);
          hidden_ = false;
          tellFileDialogs();
        } else if (HIWORD(wParam) != 0 && !hidden_) {
          setTrayHidden(false);
          window_->show(false);
          hidden_ = true;
          tellFileDialogs();
          // The minimising that sent this shows the window again when it ends: hide it once
          // more after that.
          window_->postMessage(hideAgainMessage, 0, 0);
        }
      }
      setTrayHidden(prefs_->hideTrayIcon && !hidden_);
      // The default processing still runs: it gives an activated frame the keyboard focus,
      // without which a restored window took no keys.
      return false;
    case WM_ACTIVATEAPP:
      if (wParam && hidden_)
        bringToForeground();
      if (bool(wParam) != active_) {
        active_ = wParam != 0;
        tellFileDialogs();
      }
      return true;
    case EM_UNDO:
      if (Confirmer* confirmer = session_->confirmer())
        confirmer->undo();
      return true;
    case EM_REDO:
      if (Confirmer* confirmer = session_->confirmer())
        confirmer->redo();
      return true;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE)
        return false;
      onCloseRequest();
      return true;
    case trayMessage:
      onTrayMessage(lParam);
      return true;
    case hideAgainMessage:
      if (hidden_ && window_->isVisible())
        window_->show(false);
      return true;
    default:
      return false;
  }
}

void MainWindow::onTrayMessage(LPARAM mouseMessage) {
  HWND handle = window_ ? window_->getHandle() : nullptr;
  if (!handle)
    return;
  if (mouseMessage == WM_LBUTTONDBLCLK) {
    if (IsIconic(handle)) {
      ShowWindow(handle, SW_RESTORE);
      if (prefs_->hideTrayIcon)
        setTrayHidden(true);
    } else if (hidesToTray()) {
      ShowWindow(handle, SW_MINIMIZE);
      window_->show(false);
      setTrayHidden(false);
      hidden_ = true;
      tellFileDialogs();
    } else {
      ShowWindow(handle, SW_MINIMIZE);
    }
  } else if (mouseMessage == NIN_BALLOONUSERCLICK) {
    ShowWindow(handle, SW_RESTORE);
  }
}

void MainWindow::bringToForeground() {
  HWND handle = window_ ? window_->getHandle() : nullptr;
  if (!handle)
    return;
  // One thread runs every window of this program: there is no other thread's input to join.
  SetForegroundWindow(handle);
  window_->invalidate(true);
}

void MainWindow::tellFileDialogs() {
  // The save and colour dialogs are top-level windows of their own: left alone, a pending one
  // stayed on screen while the main window hid in the tray. They hide and show with it.
  getToolkitFileDialogs()->showAll(false, hidden_);
}

// ---- Toolbar actions -------------------------------------------------------------------------

void MainWindow::openPreferences(IEvent*) {
  if (windowManager_->raise("preferences", 0, true))
    return;
  ref_ptr<PreferencesDialog> dialog = new PreferencesDialog(window_, prefs_);
  windowManager_->add(dialog, "preferences", 0, dialog.get());
}

void MainWindow::openHelp(IEvent*) {
  string const& link = helpLinkSetting();
  HINSTANCE started = ShellExecuteW(window_ ? window_->getHandle() : nullptr, u"open", WString(link).c_str(),
                                    nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<uintptr_t>(started) > 32)
    return;
  // A press that does nothing looks like a broken button: say why and where the help is.
  DWORD error = GetLastError();
  string reason = error == ERROR_NO_ASSOCIATION ? string("there is no program to open links with")
                                                : getLastErrorText(error);
  cout << "MainWindow: help " << link << " not opened: " << reason << endl;
  (void)showMessageBox(window_, "Help", "The help at " + link + " could not be opened: " + reason + ".",
                       nullptr);
}

// ---- The views file --------------------------------------------------------------------------

void MainWindow::load(OldMessage const& views) {
  if (frame_)
    frame_->setMessageHook(mainWindowHook);
  PasswordVault& vault = serverPasswordVault();
  entry_->info->load(views.getCompactMessage("info-def"), vault);
  entry_->loadServers(views.getCompactMessageVector("info-servers"), vault);
  if (connectPanel_)
    connectPanel_->reload();
  prefs_->load(views);
  welcome_->load(views);
  windowManager_->load(views.getCompactMessage("main-winmgr-settings"));
  session_->loadState(views.getCompactMessage("winmgr-settings"));

  if (!processTrayIcon() && window_) {
    *theTrayIcon = createTrayIcon(window_, trayImages_[0], 0);
    shownTrayImage_ = trayImageIds[0];
    TrayIcon* tray = processTrayIcon();
    tray->setCallbackMessage(trayMessage);
    shownTrayTip_ = titleText(false, string(), string());
    tray->setTooltip(shownTrayTip_);
    shownTrayHidden_ = prefs_->hideTrayIcon;
    tray->setHidden(prefs_->hideTrayIcon);
  }
  if (prefs_->autoConnect) {
    reconnectArmed_ = prefs_->autoReconnect;
    entry_->connectRequested = true;
    connect();
  }
}

void MainWindow::save(OldMessage& views) {
  PasswordVault& vault = serverPasswordVault();
  views.setCompactMessage("info-def", entry_->info->save(vault));
  views.setCompactMessageVector("info-servers", entry_->saveServers(vault));
  prefs_->save(views);
  welcome_->save(views);
  OldMessage own;
  windowManager_->save(own);
  views.setCompactMessage("main-winmgr-settings", own);
  OldMessage sessions;
  session_->saveState(sessions);
  views.setCompactMessage("winmgr-settings", sessions);
}

// ---- The factory -----------------------------------------------------------------------------

IWindow* MainWindowFactory::create() {
  ref_ptr<MainWindow> main = new MainWindow(viewsPath_);
  IWindow* window = main->window();
  if (!window)
    return nullptr;
  *madeMainWindow = main;
  window->addRef();
  return window;
}
