// MainWindow: the frame of a normal run. It owns the GUI session and shows its workspace, a
// header with the toolbar and the logo, the connect panel while no server is connected and an
// optional status bar. A 100 ms poll follows the session: it shows the state text, reconnects
// after a lost connection, asks about or starts the update when the server runs another
// version, and shows the client's and the server's traffic. It keeps the client's settings in
// the views file, drives the tray icon and hides to the tray when minimised (only where a tray
// exists), and ends the program when it is closed. One per process; GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefCounted.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/main/GuiLoop.h"
#include "client/main/LogoPane.h"
#include "client/main/Preferences.h"
#include "client/main/ServerEntry.h"
#include "client/main/TrayIcon.h"
#include "client/session/GuiSession.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/Icon.h"
#include "gui/layout/BorderPane.h"
#include "gui/table/InfoBarStack.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"
#include "runtime/String.h"

class ConnectPanel;

class MainWindow : public RefCounted, public IPersistent {
 public:
  // The poll, the reconnect delay and the tray's callback message.
  static constexpr uint32_t pollMs = 100;
  static constexpr uint32_t reconnectMs = 3000;
  static constexpr uint32_t ratesEveryTicks = 30;
  static constexpr uint32_t trayMessage = 0x8001;
  // Posted to the frame itself to finish hiding it after a minimise.
  static constexpr uint32_t hideAgainMessage = 0x8002;
  // Toolbar items.
  static constexpr int disconnectItem = 1;
  static constexpr int spacerItem = 7;
  static constexpr int preferencesItem = 8;
  static constexpr int helpItem = 9;
  // Images: the program icon, the Disconnect button and the tray's image per worst map status
  // (none, up, partially down, down, acked).
  static constexpr uint32_t iconId = 200;
  static constexpr uint32_t disconnectImageId = 2042;
  static constexpr uint32_t trayImageIds[5] = {2012, 2010, 2013, 2009, 2011};

  // An update window for the session (the program's updater installs the maker); it ends the
  // program when it is done. Without a maker a mismatch is treated as a refused update.
  using UpdateWindowMaker = IBase* (*)(GuiSession* session);
  static void setUpdateWindowMaker(UpdateWindowMaker maker);

  // Builds the frame and shows it; the views file is written to viewsPath when the program
  // ends. Null in mainWindow() until this runs.
  explicit MainWindow(string const& viewsPath);

  // 1 answers the frame's window.
  void* getInterface(uint32_t id) override;
  void load(OldMessage const& views) override;
  void save(OldMessage& views) override;

  // Connects with the current server entry when it asks for a connection.
  virtual void connect();
  virtual void onDestroyed();
  // The event loop has ended without this window ending it (the X server went away): the
  // session's windows and panels and the connect panel go as at a normal end, so that nothing
  // is left to the process's exit. False when the window had ended already.
  bool onLoopEnded();
  // Puts a text into status field 0, 1 or 2 (field 2 also empties field 1).
  virtual void setStatus(string const& text, int field);
  // A frame message the frame does not handle itself; true when handled.
  virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // "admin@host - The Zorv 6.43", or "not connected - The Zorv 6.43".
  static string titleText(bool connected, string const& userName, string const& address);

  // The address Help opens: a setting of the program (data/zorv.conf), this until set.
  static string const& helpLink();
  static void setHelpLink(string const& link);

  TopWindow* frame() const { return frame_; }
  IWindow* window() const { return window_; }
  GuiSession* session() const { return session_; }
  ServerEntry* serverEntry() const { return entry_; }
  Preferences* preferences() const { return prefs_; }
  WelcomeSettings* welcomeSettings() const { return welcome_; }
  Toolbar* toolbar() const { return toolbar_; }
  LogoPane* logo() const { return logo_; }
  StatusBar* statusBar() const { return statusBar_; }
  ConnectPanel* connectPanel() const { return connectPanel_; }
  InfoBarStack* barStack() const { return barStack_; }
  WindowManager* windowManager() const { return windowManager_; }
  bool reconnectPending() const { return reconnectTimer_ != nullptr; }
  bool reconnectArmed() const { return reconnectArmed_; }
  bool hidden() const { return hidden_; }
  bool closing() const { return closing_; }
  bool polling() const { return pollTimer_ != nullptr; }
  IDialog* versionQuestion() const { return versionQuestion_; }
  IDialog* disconnectQuestion() const { return disconnectQuestion_; }
  uint32_t mapStatus() const { return mapStatus_; }
  // What the status bar's field shows (empty without a status bar).
  string statusText(int field) const {
    return statusBar_ && field >= 0 && field < 3 ? statusTexts_[field] : string();
  }
  // Whether minimising hides the frame to the tray: the preference, where a tray exists (a
  // frame hidden to a tray nobody shows could not be brought back).
  bool hidesToTray() const;

 protected:
  ~MainWindow() override;

 private:
  void onPollTimer();
  void updateRates();
  void showDisconnected();
  void onReconnectTimer();
  void onServerStatusChanged(IEvent* event);
  void onActivitiesChanged(IEvent* event);
  void onDisconnectRequest(IEvent* event);
  // The frame's close (the close box, Ctrl+F4, Alt+F4): each settings window with unsaved edits
  // asks first, as its own Cancel does; then the session ends as Disconnect ends it, and the
  // program with it.
  void onCloseRequest();
  void onDisconnectAnswer(IEvent* event);
  void onVersionAnswer(IEvent* event);
  void endSession();
  void openUpdateWindow();
  void openPreferences(IEvent* event);
  void openHelp(IEvent* event);
  void onFrameDestroyed(IEvent* event);
  void onTrayMessage(LPARAM mouseMessage);
  void bringToForeground();
  void tellFileDialogs();
  // The setters the poll calls on every tick: each does nothing when the value is unchanged,
  // so an idle window neither repaints nor touches the tray.
  void setTitle(string const& title);
  void setTrayImage(uint32_t imageId);
  void setTrayTooltip(string const& text);
  void setTrayHidden(bool hidden);
  void setDisconnectEnabled(bool on);
  void stopReconnect();
  void closeVersionQuestion();

  string viewsPath_;
  ref_ptr<WindowManager> windowManager_;
  ref_ptr<Icon> icon_;
  ref_ptr<IWindow> window_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<TopWindow> frame_;
  ref_ptr<BorderPane> header_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<LogoPane> logo_;
  ref_ptr<InfoBarStack> barStack_;
  ref_ptr<GuiSession> session_;
  ref_ptr<Subscription> serverStatusSubscription_;
  ref_ptr<Subscription> activitySubscription_;
  ref_ptr<StatusBar> statusBar_;
  ref_ptr<ServerEntry> entry_;
  ref_ptr<Preferences> prefs_;
  ref_ptr<WelcomeSettings> welcome_;
  ref_ptr<Timer> reconnectTimer_;
  ref_ptr<ConnectPanel> connectPanel_;
  string requiredVersion_;
  ref_ptr<IDialog> versionQuestion_;
  ref_ptr<IDialog> disconnectQuestion_;
  bool closing_ = false;
  ref_ptr<Icon> trayImages_[5];
  ref_ptr<Timer> pollTimer_;
  bool hidden_ = false;
  bool active_ = true;
  uint32_t mapStatus_ = 0;
  bool reconnectArmed_ = false;
  bool connectionSetUp_ = false;
  // The disconnected look is shown and nothing since asked for it again.
  bool disconnectedShown_ = false;

  uint32_t ticks_ = 0;
  string statusTexts_[3];
  // The text that ended the last session, shown instead of the session's while disconnected.
  string endedText_;
  // The text of lists short of room the status bar shows, empty while none is.
  string shownShortText_;
  // What the setters last gave the frame and the tray (uint32_t(-1): nothing yet).
  string shownTitle_;
  uint32_t shownTrayImage_ = uint32_t(-1);
  string shownTrayTip_;
  int shownTrayHidden_ = -1;
  int shownDisconnectEnabled_ = -1;
  // The program ends once: the frame's destruction after a close saves nothing again.
  bool ended_ = false;
  // The frame's window is being or has been destroyed.
  bool frameGone_ = false;
  ref_ptr<EventListener> versionListener_;
  ref_ptr<EventListener> disconnectListener_;
  ref_ptr<IBase> updateWindow_;
};

// The process's main window (not counted), null before one is made.
MainWindow* mainWindow();
// The process's tray icon (not counted), null when there is none.
TrayIcon* processTrayIcon();

// Builds the main window for the GUI loop; the views file goes to viewsPath at the end.
class MainWindowFactory : public RefCountedAs<TopWindowFactory> {
 public:
  explicit MainWindowFactory(string const& viewsPath) : viewsPath_(viewsPath) {}
  // The main window's frame window, counted for the caller.
  IWindow* create() override;

 private:
  string viewsPath_;
};
