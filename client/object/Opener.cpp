// The opener: requests by id wait on their mirror, resolve into copies, and the first object's
// type name picks the registered settings window.
#include "client/object/Opener.h"

#include "client/object/SettingsWindows.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/object/ObjectInterface.h"
#include "gui/layout/Pane.h"
#include "gui/window/IWindow.h"
#include "gui/window/WindowManager.h"
#include "runtime/Map.h"
#include "runtime/Ostream.h"

namespace {

// Session -> its opener; entries live exactly as long as their opener.
map<Session*, Opener*>& openersBySession() {
  static map<Session*, Opener*>* openers = new map<Session*, Opener*>;
  return *openers;
}

}  // namespace

OpenRequest::OpenRequest(Opener* opener, vector<uint32_t> const& ids, AMirror* mirror, IWindow* parent)
    : opener_(opener), ids_(ids), parent_(parent) {
  if (mirror)
    waitingMirrors_.push_back(mirror);
}

Opener::Opener(Session* session, WindowManager* windows) : session_(session), windows_(windows) {
  openersBySession()[session] = this;
}

Opener::~Opener() {
  Opener** registered = openersBySession().get(session_);
  if (registered && *registered == this)
    openersBySession().erase(session_);
  // A wait that outlived the opener would step a gone opener.
  for (uint32_t i = 0; i < pending_.size(); ++i)
    pending_[i]->fresh_ = nullptr;
  pending_.clear();
}

void Opener::openId(AMirror* mirror, uint32_t id, IBase* parent) {
  openIds(mirror, vector<uint32_t>{id}, parent);
}

void Opener::openIds(AMirror* mirror, vector<uint32_t> const& ids, IBase* parent) {
  if (ids.empty() || !mirror)
    return;
  ref_ptr<OpenRequest> request = new OpenRequest(this, ids, mirror, windowOf(parent));
  pending_.push_back(request);
  step(request);
}

void Opener::openObject(IBase* context, BaseObject* object, IBase* parent) {
  if (!object)
    return;
  ref_ptr<ObjectArray> objects = new ObjectArray(object);
  openSettingsWindow(context, objects, windowOf(parent));
}

void Opener::openObjects(IBase* context, ObjectArray* objects, IBase* parent) {
  openSettingsWindow(context, objects, windowOf(parent));
}

bool Opener::isPending(OpenRequest* request) const {
  for (uint32_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i] == request)
      return true;
  }
  return false;
}

void Opener::dropPending(OpenRequest* request) {
  for (uint32_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i] == request) {
      pending_.erase(pending_.begin() + i);
      return;
    }
  }
}

void Opener::step(OpenRequest* request) {
  // The fresh callback runs this inside the mirror's firing, and resolving lets go of the
  // request (and of the callback's entry): both stay alive until this returns.
  ref_ptr<OpenRequest> hold = request;
  ref_ptr<Opener> holdOpener = refCount() > 0 ? this : nullptr;
  if (!isPending(request))
    return;
  if (request->waitingMirrors_.empty()) {
    request->fresh_ = nullptr;
    dropPending(request);
    resolve(request);
    return;
  }
  request->current_ = request->waitingMirrors_[0];
  request->waitingMirrors_.erase(request->waitingMirrors_.begin());
  // Runs at once when the mirror is fresh already; the entry is null then.
  request->fresh_ = request->current_->addFreshCb([this, request] { step(request); });
}

void Opener::resolve(OpenRequest* request) {
  AMirror* mirror = request->current_.get();
  ref_ptr<ObjectArray> objects = new ObjectArray;
  for (uint32_t i = 0; mirror && i < request->ids_.size(); ++i) {
    BaseObject* found = mirror->find(request->ids_[i]);
    if (!found)
      continue;
    ref_ptr<BaseObject> copy = mirror->createObject();
    if (!copy)
      continue;
    mirror->copyObject(copy, found);
    objects->append(copy);
  }
  if (objects->empty()) {
    cout << "OPENER: no such objs in mirror\n";
    return;
  }
  openSettingsWindow(mirror, objects, request->parent_);
}

void Opener::openSettingsWindow(IBase* context, ObjectArray* objects, IWindow* parent) {
  if (!objects || objects->empty())
    return;
  ref_ptr<ObjectArray> hold = objects;
  BaseObject* first = objects->first();
  string typeName = first->getIface()->typeName;
  uint32_t id = first->getId();
  if (windows_ && windows_->raise(typeName, id, true))
    return;
  SettingsWindowFactory const* factory = findSettingsWindow(typeName);
  if (!factory)
    return;
  IWindow* owner = parent && parent->getHandle() ? parent : getTopWindow();
  ref_ptr<IBase> window = (*factory)(owner, session_, context, objects);
  if (window && windows_)
    windows_->add(window, typeName, id, nullptr);
}

Opener* findOpener(Session* session) {
  Opener** found = openersBySession().get(session);
  return found ? *found : nullptr;
}
