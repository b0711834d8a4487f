// The networks' list and dialog: name, subnets and map.
#include "client/views/NetworkViews.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/EditViews.h"
#include "gui/view/MultiView.h"

namespace {

// Fills the table of networks from the session's mirrors and lays out the form that edits a
// network. The list resolves a network's map id through the NetworkMap mirror, both for its filter
// and for its column, while the dialog binds its views straight to fields of the object from
// editObject(). A null session leaves the list without a collection and without the map filter.
AMirror* networksOf(Session* session) {
  return session ? session->getMirror<Network>() : nullptr;
}

}  // namespace

NetworkListView::NetworkListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, networksOf(session), nullptr) {
  addStandardActions();
  AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
  // Without a map mirror the filter is left out, but the "Map" column below stays and draws on an
  // empty enum.
  if (maps)
    addFilter("Map", memberAccess<&Network::netMapID>(), maps, false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  // The adapter walks the field as u32 pairs and the address convertor words each pair; the dialog
  // edits the field with the same adapter.
  IConvertor* subnets =
      newListConvertor(newU32PairListAdapter(), newNetworkAddressConvertor(true, false), false, false, false);
  addColumn(createFieldColumn(memberAccess<&Network::subnets>(), subnets, nullptr, true), "Subnets", 220,
            true, false);
  addColumn(
      createEnumColumn(memberAccess<&Network::netMapID>(), maps ? static_cast<IEnum*>(maps) : emptyEnum()),
      "Map", 100, true, false);
  addNotesColumn();
}

NetworkSettingsDialog::NetworkSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                             ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, false, true, true) {
  auto* network = static_cast<Network*>(editObject());
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(network)), 0, 0xFFFFFFFF));
    f->addView(createMultiEditView("Subnets", &network->subnets, newU32PairListAdapter(),
                                   newNetworkAddressConvertor(false, true), 0, 10));
  }
  // Called once the form has its views, and also when form() gave null.
  loadForm();
}
