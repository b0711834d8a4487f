// The object views page's tour: the table of contents' collections, then every view of the
// start-up table made over a collection of its type and every settings window the opener makes,
// one line each, so that a new row of the table joins the tour by itself.
#include "ObjectViewsTour.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "client/object/ObjectTable.h"
#include "client/object/Opener.h"
#include "client/object/SettingsWindows.h"
#include "client/panel/ViewRegistry.h"
#include "client/views/Registrations.h"
#include "client/views/TypePanel.h"
#include "common/mirror/AMirror.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/table/Table.h"
#include "gui/window/Window.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

void tourSay(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string tourClassName(IBase* object) {
  int status = 0;
  char* plain = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : typeid(*object).name();
  std::free(plain);
  return name;
}

template <class T>
AMirror* freshMirror(Session* session) {
  AMirror* m = session->getMirror<T>();
  if (m && !testing_transport::runUntil([m] { return m->isFresh(); }, 60))
    return nullptr;
  return m;
}

// The first collection of the mirror (a map, a chart, a panel), or null.
template <class T>
ref_ptr<ObjectList> firstOf(Session* session) {
  AMirror* m = freshMirror<T>(session);
  return m ? dynamic_cast<ObjectList*>(m->next(nullptr)) : nullptr;
}

// What a view of the type is shown over: the first map, chart or panel for the views of one of
// them, the server's own list of the type, else a list made here (the views of all objects of a
// type read nothing from it).
ref_ptr<ObjectList> tourCollection(Session* session, std::string const& type) {
  if (type == "Network Map Element")
    return firstOf<NetworkMap>(session);
  if (type == "Chart Line")
    return firstOf<Chart>(session);
  if (type == "Panel Element")
    return firstOf<Panel>(session);
  AMirror* root = session->rootMirror();
  for (BaseObject* o = root->next(nullptr); o; o = root->next(o)) {
    auto* list = dynamic_cast<ObjectList*>(o);
    if (list && list->type == type.c_str())
      return list;
  }
  ref_ptr<ObjectList> made = new ObjectList;
  // The table of contents shows the root list itself.
  made->setId(type == "Object List" ? 1 : BaseObject::noId);
  made->type = type.c_str();
  return made;
}

void dropView(IPanel* view) {
  if (auto* window = static_cast<IWindow*>(view->getInterface(iid::window)))
    window->destroy();
  platform::pumpUntilIdle();
}

// The table of contents' rows, once its history and the lists it joins are in.
void printCollections(Session* session, IBase* parent) {
  ref_ptr<IPanel> view =
      ViewRegistry::instance()->createView(session, parent, tourCollection(session, "Object List"));
  auto* contents = dynamic_cast<TypePanel*>(view.get());
  if (!contents) {
    std::fprintf(stderr, "guisampler: no table of contents\n");
    return;
  }
  (void)freshMirror<Panel>(session);
  (void)freshMirror<NetworkMap>(session);
  (void)freshMirror<Chart>(session);
  if (!testing_transport::runUntil(
          [contents] {
            return contents->objectTable()->toolbar()->getItem(TypePanel::SettingsItem)->enabled;
          },
          60))
    std::fprintf(stderr, "guisampler: the history did not arrive\n");
  platform::pumpUntilIdle();
  IEnum* rows = contents->table()->getObjects();
  for (BaseObject* o = rows->next(nullptr); o; o = rows->next(o)) {
    uint32_t parentId = rows->getParentId(o);
    tourSay("collection " + std::to_string(o->getId()) + " " +
            (parentId == BaseObject::noId ? std::string("-1") : std::to_string(parentId)) + " " +
            o->name().c_str());
  }
  dropView(view);
}

}  // namespace

void runObjectViewsTour(Window* frame, Session* session, Opener* opener, WindowManager* windows) {
  printCollections(session, frame);
  int views = 0;
  for (ViewTableRow const& row : clientViewTable()) {
    ref_ptr<ObjectList> collection = tourCollection(session, row.typeName);
    ref_ptr<IPanel> view =
        collection ? ref_ptr<IPanel>(ViewRegistry::instance()->createView(session, frame, collection))
                   : nullptr;
    if (!view) {
      tourSay(std::string("view ") + row.typeName + " none");
      continue;
    }
    tourSay(std::string("view ") + row.typeName + " " + tourClassName(view));
    ++views;
    if (auto* window = static_cast<IWindow*>(view->getInterface(iid::window)))
      window->setRect(nullptr, frame->getClientRect(), 0);
    platform::pumpUntilIdle();
    dropView(view);
  }
  int opened = 0;
  for (WindowTableRow const& row : settingsWindowTable()) {
    // The server's first object of the type, else a new one over a mirror of its own.
    ref_ptr<AMirror> mirror = row.sessionMirror(session);
    if (mirror && !testing_transport::runUntil([&mirror] { return mirror->isFresh(); }, 60))
      mirror = nullptr;
    ref_ptr<BaseObject> object = mirror ? mirror->next(nullptr) : nullptr;
    if (!object) {
      mirror = row.newMirror();
      object = mirror->createObject();
    } else {
      // Edited as the opener edits objects asked for by id: a copy.
      ref_ptr<BaseObject> copy = mirror->createObject();
      mirror->copyObject(copy, object);
      object = copy;
    }
    // The opener's own path, with the window it makes kept here.
    SettingsWindowFactory const* registered = findSettingsWindow(row.typeName);
    SettingsWindowFactory inner = registered ? *registered : SettingsWindowFactory();
    ref_ptr<IBase> made;
    if (inner) {
      registerSettingsWindow(row.typeName,
                             [inner, &made](IWindow* parent, Session* s, IBase* c, ObjectArray* o) {
                               made = inner(parent, s, c, o);
                               return made;
                             });
      opener->openObject(mirror, object, nullptr);
      registerSettingsWindow(row.typeName, inner);
    }
    platform::pumpUntilIdle();
    auto* window = made ? static_cast<IWindow*>(made->getInterface(iid::window)) : nullptr;
    if (!window || !windows->raise(row.typeName, object->getId(), false)) {
      tourSay(std::string("opened ") + row.typeName + " none");
      continue;
    }
    tourSay(std::string("opened ") + row.typeName + " " + window->getText().c_str());
    ++opened;
    windows->closeAll();
    platform::pumpUntilIdle();
  }
  tourSay("tour " + std::to_string(views) + " " + std::to_string(opened));
}
