// Stand-ins for what the object views library (the views, dialogs, wizards and tools of the
// client) provides to the session: the MIB helper, the list views of "Object List" and "Device"
// (plain list panels with name and address columns, registered as the object views register
// theirs), and the window the font field's "Fonts" opens. Each keeps only what its owner needs;
// the object views' own classes and registrations replace them, and this file goes.
#pragma once

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "runtime/Map.h"
#include "runtime/String.h"

// Stand-in until the object views' MibHelper: keeps the session and its "Mib Node" mirror and an
// empty map, and builds no descriptors.
class MibHelper final : public RefCounted {
 public:
  explicit MibHelper(Session* session);

  AMirror* mibNodes() const { return mibNodes_; }

 private:
  ~MibHelper() override = default;

  ref_ptr<Session> session_;
  ref_ptr<AMirror> mibNodes_;
  map<string, ref_ptr<IBase>> descriptors_;
};

// Installs the stand-in enumeration of what panel elements show (the root list's collections and
// the panels) unless a factory is installed already; the object views install their own.
void installStandInAllObjects();

// Installs the stand-in opener behind the font field's "Fonts" unless an opener is installed
// already; the server's file store view installs its own.
void installStandInFontStore();
// Stand-in until the file store view of the server's fonts: raises the session's "fonts" window,
// else opens a window listing the families of the session's font manager and registers it with
// the session's window manager as "fonts", id 0. Nothing without a window manager.
void openStandInFontStore(Session* session);
