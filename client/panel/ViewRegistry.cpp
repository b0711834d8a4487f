// The view registry and the listed names of the standard views.
#include "client/panel/ViewRegistry.h"

#include "base/RefPtr.h"
#include "common/object/gen/TypeClasses.h"

namespace {

struct StandardView {
  char const* typeName;
  bool listed;
};

// Which types' root lists the contents panel offers. The factories come with the views' own
// source units; a listed name without one shows nothing until its view is linked.
constexpr StandardView standardViews[] = {
    {"Panel Element", true},  {"Data Source", false},
    {"Chart Line", true},     {"Chart", true},
    {"Network", true},        {"Link", true},
    {"Link Type", false},     {"Service", true},
    {"Notification", true},   {"Log Entry", true},
    {"Mib Node", true},       {"Mib Module", false},
    {"File", true},           {"Network Map Element", true},
    {"Function", true},       {"Panel", true},
    {"Probe", true},          {"Device", true},
    {"Device Group", false},  {"Device Type", false},
    {"Object List", true},    {"Tool", true},
    {"History Action", true}, {"Snmp Profile", false},
    {"Syslog Rule", false},   {"Snmp Trap Rule", false},
    {"Network Map", true},
};

}  // namespace

ViewRegistry* ViewRegistry::instance() {
  // Released at exit with the other statics; the registrations of static objects come first.
  static ref_ptr<ViewRegistry> registry = [] {
    ref_ptr<ViewRegistry> made = new ViewRegistry;
    made->addStandardListedNames();
    return made;
  }();
  return registry;
}

void ViewRegistry::addStandardListedNames() {
  for (StandardView const& view : standardViews) {
    if (view.listed)
      listed_.insert(view.typeName);
  }
}

void ViewRegistry::add(string const& typeName, PanelFactory factory, bool listed) {
  factories_[typeName] = factory;
  if (listed)
    listed_.insert(typeName);
}

void ViewRegistry::remove(string const& typeName) {
  factories_.erase(typeName);
  listed_.erase(typeName);
}

bool ViewRegistry::isListed(string const& typeName) const {
  return listed_.contains(typeName);
}

IPanel* ViewRegistry::createView(Session* session, IBase* parent, ObjectList* collection) {
  if (!collection)
    return nullptr;
  PanelFactory const* factory = factories_.get(collection->type);
  return factory && *factory ? (*factory)(session, parent, collection) : nullptr;
}
