// Opener: turns a request to open objects into their settings window. Requests by id wait until
// the mirror holding the objects is complete, edit copies of the mirror's objects, and pick the
// window by the first object's type name among the registered factories (SettingsWindows.h). A
// window is registered with the session's window manager under (type name, first object's id),
// so that a second request for the same object raises it instead of opening another. One opener
// per connected session. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "client/object/ObjectArray.h"
#include "common/mirror/AMirror.h"
#include "runtime/Vector.h"

class IWindow;
class Opener;
class Session;
class WindowManager;

// One request by id: waits on its mirrors in turn, then resolves against the last one.
class OpenRequest final : public RefCounted {
 public:
  OpenRequest(Opener* opener, vector<uint32_t> const& ids, AMirror* mirror, IWindow* parent);

  vector<uint32_t> const& ids() const { return ids_; }
  AMirror* currentMirror() const { return current_.get(); }
  IWindow* parent() const { return parent_.get(); }
  bool waiting() const { return fresh_ != nullptr; }

 private:
  friend class Opener;
  ~OpenRequest() override = default;

  // Not counted: the opener holds the request.
  Opener* opener_;
  vector<uint32_t> ids_;
  vector<ref_ptr<AMirror>> waitingMirrors_;
  ref_ptr<AMirror> current_;
  ref_ptr<IWindow> parent_;
  // The fresh callback's entry; releasing it withdraws the wait.
  ref_ptr<IBase> fresh_;
};

class Opener : public RefCounted {
 public:
  // Neither is counted: the session owns the opener and the window manager. The opener is
  // found through the session (findOpener) for as long as it lives.
  Opener(Session* session, WindowManager* windows);

  // openIds with the one id.
  virtual void openId(AMirror* mirror, uint32_t id, IBase* parent);
  // Opens the objects of these ids once the mirror is complete; ids the mirror does not hold are
  // skipped. No ids: nothing.
  virtual void openIds(AMirror* mirror, vector<uint32_t> const& ids, IBase* parent);
  // The object itself, not a copy (a new object in no mirror, for instance).
  virtual void openObject(IBase* context, BaseObject* object, IBase* parent);
  virtual void openObjects(IBase* context, ObjectArray* objects, IBase* parent);

  // The settings window of the objects, or the raised window already open for the first of them.
  void openSettingsWindow(IBase* context, ObjectArray* objects, IWindow* parent);

  uint32_t pendingCount() const { return pending_.size(); }
  Session* session() const { return session_; }
  WindowManager* windows() const { return windows_; }

 protected:
  // Drops every pending request and with it its wait.
  ~Opener() override;

 private:
  friend class OpenRequest;
  void step(OpenRequest* request);
  void resolve(OpenRequest* request);
  bool isPending(OpenRequest* request) const;
  void dropPending(OpenRequest* request);

  Session* session_;
  WindowManager* windows_;
  // In arrival order.
  vector<ref_ptr<OpenRequest>> pending_;
};

// The live opener of the session (the latest made), or null.
Opener* findOpener(Session* session);
