// PanelWindow: the frame, its view and status bar, and openPanelWindow.
#include "client/panel/PanelWindow.h"

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/object/Opener.h"
#include "client/panel/AllObjects.h"
#include "client/panel/IPanel.h"
#include "client/panel/PanelView.h"
#include "client/panel/ViewRegistry.h"
#include "common/mirror/AMirror.h"
#include "common/object/IEnum.h"
#include "common/session/Session.h"
#include "gui/control/StatusBar.h"
#include "gui/window/TopWindowFrame.h"
#include "gui/window/WindowManager.h"

namespace {

// Opens a server collection in a window of its own and keeps that window until its frame is
// destroyed. openPanelWindow first asks the session's window manager to raise a window already
// registered for the id. Otherwise it builds a PanelWindow, whose constructor finds the
// collection, makes the frame and puts the registry's view in its centre. The constructor can stop
// at several points, and openPanelWindow learns of that from a null view().
char const windowName[] = "panel";
constexpr int statusItem = 1;
WindowManager* (*windowManagerLookup)(Session*) = nullptr;

}  // namespace

void setSessionWindowManagerLookup(WindowManager* (*lookup)(Session* session)) {
  windowManagerLookup = lookup;
}

WindowManager* sessionWindowManager(Session* session) {
  if (!session)
    return nullptr;
  // A lookup that is set has the last word: its null is returned as it is, without trying the
  // session or the opener.
  if (windowManagerLookup)
    return windowManagerLookup(session);
  if (auto* kept = dynamic_cast<WindowManager*>(session->windowManager()))
    return kept;
  Opener* opener = findOpener(session);
  return opener ? opener->windows() : nullptr;
}

PanelWindow::PanelWindow(Session* session, uint32_t panelId) : panelId_(panelId) {
  if (!session)
    return;
  ref_ptr<BaseObject> object = session->rootMirror() ? session->rootMirror()->find(panelId) : nullptr;
  if (!object) {
    // An id that the root mirror lacks is looked up among all objects. This is also where the
    // subscription behind onPanelEvent is made, and that method filters the events by id.
    allObjects_ = createAllObjectsEnum(session);
    object = allObjects_->find(panelId);
    allObjectsSubscription_ =
        allObjects_->subscribe([this](unsigned kind, BaseObject* changed) { onPanelEvent(kind, changed); });
  }
  auto* collection = dynamic_cast<ObjectList*>(object.get());
  if (!collection)
    return;
  frame_ = createTopWindow(nullptr, "Panel", nullptr, 0, 0, true, Point{0, 0});
  if (!frame_)
    return;
  IWindow* frameWindow = static_cast<IWindow*>(frame_->getInterface(iid::window));
  focusSubscription_ = subscribe(frameWindow->setFocusEvent(), makeListener(this, &PanelWindow::onFocus));
  view_ = ViewRegistry::instance()->createView(session, frame_, collection);
  if (!view_)
    return;
  frame_->setCenter(view_);
  frameWindow->setText(view_->getTitle());
  if (auto* panelView = dynamic_cast<PanelView*>(view_.get()))
    panelView->setCommandFailedCallback([this](string const& text) { showStatus(text); });
}

PanelWindow::~PanelWindow() {
  // The callback set in the constructor captures a bare this, and the view is counted and may
  // outlive the window, so it has to be cleared here.
  if (auto* panelView = dynamic_cast<PanelView*>(view_.get()))
    panelView->setCommandFailedCallback(nullptr);
}

void* PanelWindow::getInterface(uint32_t id) {
  return frame_ ? frame_->getInterface(id) : nullptr;
}

void PanelWindow::onPanelEvent(unsigned kind, BaseObject* object) {
  if (!object || object->getId() != panelId_ || !frame_)
    return;
  IWindow* frameWindow = static_cast<IWindow*>(frame_->getInterface(iid::window));
  if (!frameWindow)
    return;
  if (kind == enum_change::changed && view_) {
    frameWindow->setText(view_->getTitle());
  } else if (kind == enum_change::removed) {
    // Destroying the frame can lead to onFrameDestroyed, which drops self_; keep holds the object
    // until this method returns.
    ref_ptr<PanelWindow> keep(this);
    frameWindow->destroy();
  }
}

void PanelWindow::onFocus(IEvent*) {
  if (IWindow* window = view_ ? static_cast<IWindow*>(view_->getInterface(iid::window)) : nullptr)
    window->setFocus();
}

void PanelWindow::showStatus(string const& text) {
  if (!frame_)
    return;
  if (!status_) {
    status_ = createStatusBar(frame_);
    if (!status_)
      return;
    status_->addItem(statusItem);
    frame_->setBottom(status_);
    frame_->layout();
  }
  statusText_ = text;
  status_->setText(statusItem, text);
}

void PanelWindow::onFrameDestroyed(IEvent*) {
  destroySubscription_ = nullptr;
  // This may release the last reference and delete the object, so it stays the final statement.
  self_ = nullptr;
}

IPanel* openPanelWindow(Session* session, uint32_t panelId) {
  WindowManager* manager = sessionWindowManager(session);
  // The cast relies on the add call below, which registers an IPanel pointer for the same name and
  // id.
  if (manager && manager->raise(windowName, panelId, true))
    return static_cast<IPanel*>(manager->find(windowName, panelId));
  ref_ptr<PanelWindow> window = new PanelWindow(session, panelId);
  IPanel* view = window->view();
  if (!view)
    return nullptr;
  if (manager) {
    manager->add(window, windowName, panelId, view);
    return view;
  }
  IWindow* frameWindow = static_cast<IWindow*>(window->getInterface(iid::window));
  // A deliberate reference cycle: without it the window would go with the local pointer on return.
  // onFrameDestroyed breaks it.
  window->self_ = window;
  window->destroySubscription_ =
      subscribe(frameWindow->destroyEvent(), makeListener(window.get(), &PanelWindow::onFrameDestroyed));
  frameWindow->show(true);
  return view;
}
