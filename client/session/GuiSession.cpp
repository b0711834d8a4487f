// GuiSession: the longer login of the graphical client (login panel, sixteen mirrors, services,
// fonts), the session's services and the cleaning up at disconnect.
#include "client/session/GuiSession.h"

#include "base/Time.h"
#include "client/files/FileListView.h"
#include "client/mib/MibTableService.h"
#include "client/notify/NotificationPopup.h"
#include "client/object/Opener.h"
#include "client/panel/PanelWindow.h"
#include "client/session/LoginMirrors.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/CachedImage.h"
#include "drawing/FontManager.h"
#include "gui/view/CheckedListField.h"
#include "message/Message.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

namespace {

// The "Panel" command that answers the user's login panel, and the field of its id.
constexpr uint32_t loginPanelCommand = 3;
constexpr uint32_t loginPanelField = 0x10040C;
// The id of the list of lists.
constexpr uint32_t rootListId = 1;

// When the login started (microseconds), for the connect time line.
uint64_t connectStartUs = 0;

// A checked-list field's "Edit List" opens the panel of its list in a window of its own; the
// list follows the edits made there through the mirror it shows.
void installCheckedListOpener() {
  CheckedListField::setListOpener([](Session* session, int target) {
    if (target >= 0)
      (void)openPanelWindow(session, uint32_t(target));
  });
}

}  // namespace

GuiSession::GuiSession(IBase* parentPane) {
  openHook_ = new MemberListener<GuiSession, ShowRequest>(this, &GuiSession::onOpenHook);
  dragHook_ = new MemberListener<GuiSession, ShowRequest>(this, &GuiSession::onDragHook);
  companionHook_ = new MemberListener<GuiSession, ShowRequest>(this, &GuiSession::onCompanionHook);
  workspacePane_ = createBorderPane(parentPane, 0, 0);
  ref_ptr<WindowManager> manager = createWindowManager();
  setWindowManager(manager.get());
  installCheckedListOpener();
  installFontStoreOpener();
}

GuiSession::~GuiSession() {
  panelRequest_ = nullptr;
  fontsWait_ = nullptr;
  dropServices();
  dropPanels();
  openHook_ = nullptr;
  dragHook_ = nullptr;
  companionHook_ = nullptr;
  workspacePane_ = nullptr;
}

void* GuiSession::getInterface(uint32_t id) {
  if (id == iid::window && workspacePane_)
    return workspacePane_->getInterface(iid::window);
  return nullptr;
}

void GuiSession::onConnected() {
  connectStartUs = getTickUs();
  AMirror* panels = getMirror<Panel>();
  if (!panels) {
    // A server without a list of panels has no login panel either: the panels are built
    // without one.
    loginPanelId_ = 0;
    onPanelReply(ob::message());
    return;
  }
  panelRequest_ = panels->sendCommand(
      loginPanelCommand, [this](ob::message const& reply) { onPanelReply(reply); }, nullptr, true);
  if (!panelRequest_)
    fail("no connection for the login panel");
}

void GuiSession::onPanelReply(ob::message const& reply) {
  panelRequest_ = nullptr;
  string error;
  if (ob::isErrorReply(reply, nullptr, &error)) {
    // The server's own words alone; a reply without any gets the text of its code.
    fail(error.empty() ? ob::replyErrorText(reply) : error);
    return;
  }
  loginPanelId_ = reply.get<ob::U32>(loginPanelField, 0);
  refresher_ = new MirrorRefresher;
  queueLoginMirrors(this, refresher_);
  refresher_->start([this] { servicesReady(); });
}

void GuiSession::createServices() {
  Session::createServices();
  fileOperator_ = new FileOperator(this);
  setFileOperator(fileOperator_);
  setImageCache(ref_ptr<ImageCache>(new ImageCache).get());
  serviceMap_.clear();
  ref_ptr<FontManager> fonts = createFontManager(this, fileOperator_);
  setFontManager(fonts.get());
  noteClassifier_ = new NoteClassifier(this);
  mibHelper_ = new MibTableService(this);
  setConfirmer(ref_ptr<Confirmer>(new Confirmer(this)).get());
  statusPoller_ = new StatusPoller(this);
  activities_ = new IdTextMap;
}

void GuiSession::servicesReady() {
  createServices();
  // Settings windows open through the opener; the popup is a stand-in.
  opener_ = new Opener(this, guiWindowManager());
  notificationPopup_ = createNotificationPopup(this);
  FontManager* fonts = getFontManager(this);
  if (!fonts) {
    fontsReady();
    return;
  }
  fontsWait_ = fonts->subscribe([this] { fontsReady(); });
}

void GuiSession::fontsReady() {
  // The manager calls again after every reload; the login needs the first call only.
  if (!fontsWait_ && state() == SessionState::Connected)
    return;
  fontsWait_ = nullptr;
  buildPanels();
  setState(2, "connected");
}

void GuiSession::buildPanels() {
  dropPanels();
  panelView_ = new PanelView(this, workspacePane_);
  workspacePane_->setCenter(static_cast<IPanel*>(panelView_.get()));
  panelView_->setDragHook(dragHook_);
  panelView_->setOpenHook(openHook_);
  panelView_->setCompanionHook(companionHook_);
  // The contents panel shows the root list itself, a collection of "Object List" entries: the
  // root need not hold an entry of its own type (the test server's holds none).
  if (rootMirror()) {
    ref_ptr<ObjectList> lists = new ObjectList;
    lists->setId(rootListId);
    lists->setName("Contents");
    lists->type = "Object List";
    if (ref_ptr<IPanel> contents = panelView_->createPanelFor(lists))
      panelView_->setContentsPanel(contents);
  }
  AMirror* panels = getMirror<Panel>();
  BaseObject* login = panels ? panels->find(loginPanelId_) : nullptr;
  if (!login) {
    cout << missingPanelLine << loginPanelId_ << '\n';
    return;
  }
  currentPanel_ = panelView_->createPanelFor(login);
  if (currentPanel_) {
    panelView_->setUserPanel(currentPanel_);
    if (IWindow* w = windowOf(workspacePane_))
      w->fitToScreen();
  }
  cout << connectTimeLine << (getTickUs() - connectStartUs) << '\n';
}

void GuiSession::dropPanels() {
  currentPanel_ = nullptr;
  if (ref_ptr<PanelView> view = panelView_) {
    panelView_ = nullptr;
    if (IWindow* w = windowOf(static_cast<IPanel*>(view.get())))
      w->destroy();
  }
}

// A panel asks to open a collection: inserted at the top of the login panel or shown there
// alone, as the server's "contents pane behavior" says.
void GuiSession::onOpenHook(ShowRequest* request) {
  auto* user = dynamic_cast<PanelView*>(currentPanel_.get());
  if (!panelView_ || !user || !request || !request->object)
    return;
  Config* config = state() == SessionState::Connected ? getConfig() : nullptr;
  if (config && config->contentsPaneBehavior == 2)
    user->insertOnTop(request->object);
  else
    user->showOnly(request->object);
}

void GuiSession::onDragHook(ShowRequest* request) {
  auto* user = dynamic_cast<PanelView*>(currentPanel_.get());
  if (!panelView_ || !user || !request || !request->object)
    return;
  user->startListDrag(request->object);
}

void GuiSession::onCompanionHook(ShowRequest* request) {
  if (!panelView_ || !request || !request->panel)
    return;
  if (ref_ptr<IPanel> companion = request->panel->createCompanion(panelView_->canvas()))
    panelView_->showCompanion(companion);
}

void GuiSession::onDisconnect() {
  if (WindowManager* manager = guiWindowManager())
    manager->closeAll();
  // An idle window's poll disconnects again on every tick: nothing there to clear lays
  // nothing out again.
  if (workspacePane_ && panelView_)
    workspacePane_->setCenter(nullptr);
  dropPanels();
  panelRequest_ = nullptr;
  fontsWait_ = nullptr;
  refresher_ = nullptr;
  dropServices();
}

void GuiSession::dropServices() {
  // The services hold the session: letting them go at disconnect ends those cycles.
  notificationPopup_ = nullptr;
  opener_ = nullptr;
  activities_ = nullptr;
  statusPoller_ = nullptr;
  setConfirmer(nullptr);
  mibHelper_ = nullptr;
  noteClassifier_ = nullptr;
  serviceMap_.clear();
  fileOperator_ = nullptr;
}

void GuiSession::loadState(OldMessage const& state) {
  if (WindowManager* manager = guiWindowManager())
    manager->load(state);
}

void GuiSession::saveState(OldMessage& state) {
  if (WindowManager* manager = guiWindowManager())
    manager->save(state);
}
