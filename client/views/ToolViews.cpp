// The tool list (free or embedded in a device dialog) and the tool dialog.
#include "client/views/ToolViews.h"

#include "client/field/ExpressionField.h"
#include "client/tools/DeviceTools.h"
#include "client/views/ClientTool.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "common/template/TemplateVariables.h"
#include "common/types/Device.h"
#include "gui/form/Form.h"
#include "gui/table/ColumnFactories.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/InfoViews.h"

namespace {

constexpr MapEntry toolKinds[] = {{0, "ping"},     {1, "traceroute"},     {2, "tulmar"},
                                  {3, "snmpwalk"}, {4, "execute"},        {5, "terminal"},
                                  {6, "remote"},   {7, "torch"},          {8, "bandwidth test"},
                                  {9, "scan"},     {10, "spectral scan"}, {0, nullptr}};

}  // namespace

IEnum* toolKindEnum() {
  return getMapEntryEnum(toolKinds);
}

namespace {

// The device types, then the devices.
IEnum* deviceTypesAndDevices(Session* session) {
  AMirror* types = session ? session->getMirror<DeviceType>() : nullptr;
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  return types && devices ? createEnumUnion(types, devices)
         : types          ? static_cast<IEnum*>(types)
         : devices        ? static_cast<IEnum*>(devices)
                          : emptyEnum();
}

}  // namespace

IEnum* createToolDeviceChoices(Session* session) {
  return createEnumWithEntry(deviceTypesAndDevices(session), BaseObject::noId, "all");
}

ToolListView::ToolListView(Session* session, IBase* parent, ObjectList*, bool embedded)
    : ListPanel(parent, session, sessionTools(session), nullptr), embedded_(embedded) {
  addStandardActions();
  if (embedded_) {
    addColumn(createTextColumn(&BaseObject::nameMember), "Name", 200, true, false);
  } else {
    // The filter adds its own "all" entry (-1) before the choices; a second one of the same id
    // would make the choices loop.
    addFilter("Device", memberAccess<&Tool::deviceID>(), deviceTypesAndDevices(session), false);
    addColumn(createTextColumn(&BaseObject::nameMember), "Name", 200, true, false);
    addColumn(createEnumColumn(memberAccess<&Tool::deviceID>(), createToolDeviceChoices(session)), "Device",
              200, true, false);
  }
  addNotesColumn();
}

void ToolListView::setDevice(uint32_t id) {
  if (!embedded_)
    return;
  device_ = id;
  setFilter(filterEquals(memberAccess<&Tool::deviceID>(), id));
}

IBase* ToolListView::createWindow(ObjectArray* objects) {
  if (!embedded_ || !objects || objects->empty() || !collection())
    return nullptr;
  // The list shows only this device's tools, so only a new tool can differ from it.
  auto* tool = dynamic_cast<Tool*>(objects->at(0));
  if (tool && tool->getId() == BaseObject::noId)
    tool->deviceID = device_;
  return static_cast<IBase*>(new ToolSettingsDialog(paneWindow(), session(), collection(), objects));
}

ToolSettingsDialog::ToolSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  auto* tool = static_cast<Tool*>(editObject());
  Form* f = form();
  if (!f || !tool) {
    loadForm();
    return;
  }
  // Only "execute" tools are made or edited here; they run through the tool launcher, which
  // splits the command into arguments and asks before the first run.
  bool editable = tool->getId() == BaseObject::noId || tool->type == tools::toolExecute;
  if (editable)
    tool->type = tools::toolExecute;
  f->addView(createEnumInfoView("Type", &tool->type, toolKindEnum()));
  if (editable) {
    // Several objects keep their own names.
    if (!(objects && objects->isMultiple()))
      f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(tool)), 1, 0xFFFFFFFF));
    // A command runs against one device: its fields, its type's and the user's are offered.
    f->addView(
        createExpressionField("Command", &tool->command,
                              sessionTemplateVariables(session, TemplateVariableSet::deviceWithTypeAndAdmin),
                              session, BaseObject::noId));
    auto* first = objects && !objects->empty() ? dynamic_cast<Tool*>(objects->at(0)) : nullptr;
    if (first && first->deviceID == BaseObject::noId)
      f->addView(createEnumComboView("Device", &tool->deviceID, createToolDeviceChoices(session), false));
  }
  loadForm();
}
