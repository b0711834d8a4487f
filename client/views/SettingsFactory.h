// The one factory of the settings windows the object views register: a dialog class constructed
// over the objects of the mirror the opener names, as the opener's window.
#pragma once

#include "base/IBase.h"
#include "base/RefPtr.h"
#include "client/object/ObjectArray.h"
#include "common/mirror/AMirror.h"

class IWindow;
class Session;

template <class Dialog>
ref_ptr<IBase> createSettingsWindow(IWindow* parent, Session* session, IBase* context, ObjectArray* objects) {
  auto* mirror = dynamic_cast<AMirror*>(context);
  if (!mirror || !objects || objects->empty())
    return nullptr;
  return ref_ptr<IBase>(new Dialog(parent, session, mirror, objects));
}
