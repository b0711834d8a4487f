// The table of contents' enumeration: four sources, the listed filter, parents and icons.
#include "client/views/ContentsEnum.h"

#include "base/RefPtr.h"
#include "client/panel/ViewRegistry.h"
#include "common/filter/FilteredEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/control/Control.h"
#include "gui/draw/Icon.h"

namespace {

// Joins the root list, the panels, the network maps and the charts into one enumeration, drops the
// rows that isContentsRow refuses, and wraps the rest in a proxy that answers which row each hangs
// under and what picture it gets. The filter and the proxy recognise a row by casting it to
// ObjectList and then go by its element type. The filter sits beneath the proxy, and a missing
// mirror counts as an empty source.
constexpr uint32_t noParent = 0xFFFFFFFF;

class ContentsFilter final : public RefCountedAs<IObjectFilter> {
 public:
  void* getInterface(uint32_t) override { return nullptr; }
  bool matches(BaseObject const* object) override { return isContentsRow(object); }
};

IEnum* orEmptyEnum(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

// Parents and icons over the filtered union; the kind lists are looked up in the root list at
// each question, so that a root list that changes is followed.
class ContentsEnum final : public EnumProxy {
 public:
  ContentsEnum(IEnum* inner, Session* session) : EnumProxy(inner), session_(session) {}

  // Only the three element types named below lead to a parent. A list of type "Network Map
  // Element" looks for the root entry of type "Network Map" and answers that entry's id; other
  // rows answer noParent.
  uint32_t getParentId(BaseObject* e) override {
    auto* list = dynamic_cast<ObjectList*>(e);
    if (!list)
      return noParent;
    char const* kind = list->type == "Panel Element"         ? "Panel"
                       : list->type == "Network Map Element" ? "Network Map"
                       : list->type == "Chart Line"          ? "Chart"
                                                             : nullptr;
    return kind ? kindListId(kind) : noParent;
  }

  uintptr_t getIcon(BaseObject* e) override {
    auto* list = dynamic_cast<ObjectList*>(e);
    Icon* icon = programImage(contentsIconId(list ? list->type : string()));
    return icon ? reinterpret_cast<uintptr_t>(icon->getHandle()) : 0;
  }

  using EnumProxy::getIcon;

 private:
  // The id of the root list's entry whose elements are of the kind, or none.
  uint32_t kindListId(char const* kind) const {
    IEnum* root = session_ ? session_->rootMirror() : nullptr;
    // The first entry of the kind wins. Without a root list the loop does not start and the answer
    // is noParent.
    for (BaseObject* o = root ? root->next(nullptr) : nullptr; o; o = root->next(o)) {
      auto* entry = dynamic_cast<ObjectList*>(o);
      if (entry && entry->type == kind)
        return entry->getId();
    }
    return noParent;
  }

  ref_ptr<Session> session_;
};

}  // namespace

uint32_t contentsIconId(string const& elementType) {
  if (elementType == "Log Entry")
    return 2047;
  if (elementType == "File")
    return 2046;
  if (elementType == "Service")
    return 2049;
  return 2116;
}

bool isContentsRow(BaseObject const* collection) {
  auto const* list = dynamic_cast<ObjectList const*>(collection);
  if (!list)
    return false;
  uint32_t id = list->getId();
  // These ids are refused before the registry is asked, so listing their element type cannot bring
  // them back.
  if (id == 74 || id == 75 || id == 77)
    return false;
  return ViewRegistry::instance()->isListed(list->type);
}

IEnum* createContentsEnum(Session* session) {
  AMirror* root = session ? session->rootMirror() : nullptr;
  if (!root)
    return emptyEnum();
  // A union takes two parts, so four sources need three unions, each built on the one before.
  ref_ptr<IEnum> lists = createEnumUnion(root, orEmptyEnum(session->getMirror<Panel>()));
  lists = createEnumUnion(lists, orEmptyEnum(session->getMirror<NetworkMap>()));
  lists = createEnumUnion(lists, orEmptyEnum(session->getMirror<Chart>()));
  ref_ptr<IObjectFilter> filter = new ContentsFilter;
  ref_ptr<IEnum> shown = filterEnum(lists, filter);
  return new ContentsEnum(shown, session);
}
