// GuiSession: the session of the graphical client. Beside the connection it keeps a workspace
// pane in which the session's panels are shown, the window manager of the session's own windows
// and the per-session services (files, fonts, note classes, edits, status polling, activities).
// Its login goes further than the plain session's: after the version check it asks for the
// user's login panel, loads the mirrors of sixteen object types, makes the services and waits
// for the server's fonts before it shows the workspace (the lists on the left, the login panel
// on the right) and reports "connected". Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/MemberListener.h"
#include "base/OldMessage.h"
#include "base/RefPtr.h"
#include "client/panel/IPanel.h"
#include "client/panel/PanelView.h"
#include "common/confirm/Confirmer.h"
#include "common/files/FileOperator.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/notes/IdTextMap.h"
#include "common/notes/NoteClassifier.h"
#include "common/session/Session.h"
#include "common/status/StatusPoller.h"
#include "gui/layout/BorderPane.h"
#include "gui/window/WindowManager.h"
#include "runtime/Map.h"
#include "runtime/String.h"

class NotificationPopup;
class Opener;

class GuiSession : public Session {
 public:
  // The workspace pane in the parent (shown at once) and the window manager.
  explicit GuiSession(IBase* parentPane);

  // 1 answers the workspace pane's window, so that the main window can place the workspace.
  void* getInterface(uint32_t id) override;
  void onDisconnect() override;
  void onConnected() override;
  void createServices() override;

  // The saved state of the session's windows, through the window manager.
  void loadState(OldMessage const& state);
  void saveState(OldMessage& state);

  BorderPane* workspacePane() const { return workspacePane_; }
  // The session's window manager (kept by the session as a plain object for panels and
  // settings windows).
  WindowManager* guiWindowManager() const { return static_cast<WindowManager*>(windowManager()); }
  StatusPoller* statusPoller() const { return statusPoller_; }
  // The work in progress that a disconnect would cut short, by id.
  IdTextMap* activities() const { return activities_; }
  FileOperator* fileOperator() const { return fileOperator_; }
  NoteClassifier* noteClassifier() const { return noteClassifier_; }
  map<string, ref_ptr<IBase>>& serviceMap() { return serviceMap_; }
  IBase* mibHelper() const { return mibHelper_; }
  IBase* notificationPopup() const { return notificationPopup_; }
  // The workspace view of the connected session and the login panel shown in it; null while
  // not connected.
  PanelView* panelView() const { return panelView_; }
  IPanel* currentPanel() const { return currentPanel_; }
  // Whether the fonts are being waited for, and whether a "Panel" command is outstanding.
  bool waitingForFonts() const { return fontsWait_ != nullptr; }
  bool panelRequested() const { return panelRequest_ != nullptr; }

  // The two lines the login writes to cout: the missing login panel, and the time from the
  // start of the login to the shown panels.
  static constexpr char const missingPanelLine[] = "very bad, login provided nonexisting panel ";
  static constexpr char const connectTimeLine[] = "connect time: ";

 protected:
  ~GuiSession() override;

 private:
  void onPanelReply(ob::message const& reply);
  void servicesReady();
  void fontsReady();
  void buildPanels();
  void dropServices();
  void dropPanels();
  // The hooks the workspace view passes to every panel it makes.
  void onOpenHook(ShowRequest* request);
  void onDragHook(ShowRequest* request);
  void onCompanionHook(ShowRequest* request);

  ref_ptr<BorderPane> workspacePane_;
  ref_ptr<PanelView> panelView_;
  ref_ptr<IPanel> currentPanel_;
  ref_ptr<MemberListener<GuiSession, ShowRequest>> openHook_;
  ref_ptr<MemberListener<GuiSession, ShowRequest>> dragHook_;
  ref_ptr<MemberListener<GuiSession, ShowRequest>> companionHook_;
  ref_ptr<IBase> fontsWait_;
  ref_ptr<IBase> panelRequest_;
  // The sixteen lists the login waits for; dropped at disconnect.
  ref_ptr<MirrorRefresher> refresher_;

  ref_ptr<FileOperator> fileOperator_;
  map<string, ref_ptr<IBase>> serviceMap_;
  ref_ptr<NoteClassifier> noteClassifier_;
  ref_ptr<IBase> mibHelper_;
  ref_ptr<StatusPoller> statusPoller_;
  ref_ptr<IdTextMap> activities_;
  ref_ptr<IBase> notificationPopup_;
  ref_ptr<Opener> opener_;
};
