// The node tree with its filters and named columns, the module list, the tabbed "Mibs" view and
// the node's read-only settings.
#include "client/mib/MibViews.h"

#include "client/files/FileListView.h"
#include "client/mib/MibEnums.h"
#include "client/mib/MibNames.h"
#include "client/object/ObjectTable.h"
#include "common/convert/EnumConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/convert/text/NumberText.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/InfoViews.h"

namespace {

// Builds the MIB windows entirely in their constructors: each picks the session's mirror of nodes
// or modules, then adds filters, columns, tabs or form rows that read the object's members. The
// tables mibTypeNames, mibAccessNames and mibStatusNames serve the node list's filters and columns
// as well as the settings rows, so a value has the same name in all three. Lists of ids are shown
// as names by namesOf, which looks them up in the enumeration it is given. A null session yields a
// null mirror, and the parts that depend on one are then left out or fall back to an empty
// enumeration.
template <class T>
AMirror* mirrorOf(Session* session) {
  return session ? session->getMirror<T>() : nullptr;
}

// "<name> - <oid>".
string nodeLabel(void const* row) {
  // The row arrives untyped and is cast without a check, so this may be used only on columns whose
  // rows are MibNodes. The number is the node's own, not its path: a node "sysDescr" with oid 1
  // reads "sysDescr - 1".
  auto const* node = static_cast<MibNode const*>(row);
  string text = node->name();
  text += " - ";
  text += formatUnsigned(node->oid, 10);
  return text;
}

// Gives a convertor for a vector of ids, with the element convertor looking up names in objects.
// The callers in this code pass a non-null enumeration or replace a null one with emptyEnum().
IConvertor* namesOf(IEnum* objects) {
  return newListConvertor(newU32ListAdapter(), newSelectionConvertorById(objects), false, false, false);
}

}  // namespace

// The base class receives the flat node mirror; the body then swaps the table's source for a tree
// over that same mirror. Filters and columns are set up even without a mirror, apart from the
// module filter.
MibNodeListView::MibNodeListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, mirrorOf<MibNode>(session), nullptr) {
  AMirror* nodes = collection();
  if (nodes && objectTable())
    objectTable()->setSource(new MibNodeTreeEnum(nodes));
  addStandardActions();
  // The choices of this filter are the session's modules, so it needs their mirror; the three
  // filters below take theirs from fixed tables and need none.
  if (AMirror* modules = mirrorOf<MibModule>(session))
    addFilter("Module", memberAccess<&MibNode::moduleIDs>(), modules, true);
  addFilter("Type", memberAccess<&MibNode::type>(), getMapEntryEnum(mibTypeNames), false);
  addFilter("Access", memberAccess<&MibNode::access>(), getMapEntryEnum(mibAccessNames), false);
  addFilter("Status", memberAccess<&MibNode::status>(), getMapEntryEnum(mibStatusNames), false);
  addColumn(createIntegerColumn(memberAccess<&MibNode::oid>(), 10), "Oid", 30, false, false);
  // The label sorts by the node's number, not by its text.
  IConvertor* label =
      newFunctionConvertor([](void const* row) { return nodeLabel(row); },
                           [](void const* a, void const* b) {
                             // Takes "alpha - 10" and "beta - 9": 9 is less than 10, so beta comes
                             // first, although the text alone would put alpha first. Nodes with
                             // equal numbers count as equal here, whatever their names.
                             return static_cast<MibNode const*>(a)->oid < static_cast<MibNode const*>(b)->oid;
                           });
  // No member access is given, because the label is made from the whole row: the convertor reads
  // both name and oid from the node.
  addColumn(createFieldColumn(nullptr, label, nullptr, true), "Node", 350, true, false);
  addColumn(createEnumColumn(memberAccess<&MibNode::type>(), getMapEntryEnum(mibTypeNames)), "Type", 80, true,
            false);
  addColumn(createEnumColumn(memberAccess<&MibNode::access>(), getMapEntryEnum(mibAccessNames)), "Access", 80,
            true, false);
  addColumn(createEnumColumn(memberAccess<&MibNode::status>(), getMapEntryEnum(mibStatusNames)), "Status", 80,
            true, false);
  addColumn(createTextColumn(memberAccess<&MibNode::description>()), "Description", 300, true, false);
}

// Modules are shown as a flat list, on the mirror as it is.
MibModuleView::MibModuleView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, mirrorOf<MibModule>(session), nullptr) {
  addStandardActions();
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 150, true, false);
  // Imports are ids of other modules, so their names come from the very list being shown. Without
  // a mirror there is nothing to look them up in and the column is left out.
  if (AMirror* modules = collection())
    addColumn(createFieldColumn(memberAccess<&MibModule::importIDs>(), namesOf(modules), nullptr, true),
              "Imports", 300, true, false);
  // These imports are shown as the stored text, with no lookup by id, so this column doesn't
  // depend on the mirror.
  addColumn(createTextColumn(memberAccess<&MibModule::missingImports>()), "Missing Imports", 300, true,
            false);
}

MibNodeView::MibNodeView(Session* session, IBase* parent, ObjectList* collection) : TabbedObjectView(parent) {
  // The tab pages are created under the tab host, not under this view's own parent.
  IBase* host = tabHost();
  addTab("Tree", new MibNodeListView(session, host, collection));
  addTab("Module", new MibModuleView(session, host, collection));
  addTab("File", new FileListView(session, host, 9, nullptr));
}

// The rows point straight at the members of the object being edited, so that node must outlive the
// form's views. The mirror passed in serves as the node enumeration for parent, indexes, augments
// and varbinds, while module names need the separate module mirror.
MibNodeSettingsDialog::MibNodeSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                             ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, false, false) {
  auto* node = static_cast<MibNode*>(editObject());
  AMirror* modules = mirrorOf<MibModule>(session);
  IEnum* nodes = mirror;
  if (Form* f = form()) {
    f->addPage("General", 1);
    f->addView(createTextInfoView("Name", static_cast<string const*>(BaseObject::nameMember(node))));
    f->addView(createInfoView("Parent", &node->parentID, newSelectionConvertorById(nodes), 0, 1));
    f->addView(createIntegerInfoView("Number", &node->oid, 10));
    // Without a module mirror the row is still made, with an empty enumeration to look names up
    // in.
    f->addView(createInfoView("Modules", &node->moduleIDs, namesOf(modules ? modules : emptyEnum()), 0, 1));
    f->addView(createEnumInfoView("Type", &node->type, getMapEntryEnum(mibTypeNames)));
    f->addView(createEnumInfoView("Access", &node->access, getMapEntryEnum(mibAccessNames)));
    f->addView(createEnumInfoView("Status", &node->status, getMapEntryEnum(mibStatusNames)));
    f->addView(createInfoView("Description", &node->description, newTextConvertor(0, 0xFFFFFFFF), 30, 6));
    f->addPage("Advanced", 1);
    f->addView(createTextInfoView("Hint", &node->hint));
    f->addView(createTextInfoView("Unit", &node->unit));
    f->addView(createTextInfoView("Default Value", &node->defaultValue));
    f->addView(createInfoView("Indexes", &node->indexes, namesOf(nodes), 0, 1));
    // -1 (no node) shows a single blank.
    IConvertor* augments = newFunctionConvertor(
        [nodes = ref_ptr<IEnum>(nodes)](void const* v) {
          uint32_t id = *static_cast<uint32_t const*>(v);
          return id == BaseObject::noId ? string(" ") : nodes->getName(id);
        },
        {});
    f->addView(createInfoView("Augments", &node->augments, augments, 0, 1));
    f->addView(createInfoView("Varbinds", &node->varbinds, namesOf(nodes), 0, 1));
    f->addView(createInfoView("Ranges", &node->ranges,
                              newNumberListConvertor(0, 0xFFFFFFFF, 10, 0, 0xFFFFFFFF), 0, 1));
    f->addView(createInfoView(
        "Enums", &node->enumStrings,
        newListConvertor(newStringListAdapter(), newTextConvertor(0, 0xFFFFFFFF), true, false, false), 30,
        4));
  }
  // Loading comes after both pages are filled, so that the rows exist by the time they are to take
  // their values.
  loadForm();
}
