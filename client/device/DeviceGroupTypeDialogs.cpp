// The device group and device type settings windows.
#include "client/device/DeviceGroupTypeDialogs.h"

#include "client/device/DeviceSettingsDialog.h"
#include "client/field/ExpressionField.h"
#include "client/files/ImageFileField.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/template/TemplateVariables.h"
#include "gui/form/Form.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/EditViews.h"

namespace {

// Lets through devices whose `qendrova` flag is set; an object that is not a device fails the cast
// and is refused, not treated as an error.
class RouterSystemDevices final : public RefCountedAs<IObjectFilter> {
 public:
  bool matches(BaseObject const* object) override {
    auto const* device = dynamic_cast<DeviceFields const*>(object);
    return device && device->qendrova;
  }
};

}  // namespace

DeviceGroupSettingsDialog::DeviceGroupSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                     ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, false, true, true, true) {
  // The cast relies on the window being opened with the device group mirror. The views below are
  // given the addresses of this object's members, so it has to live as long as the form.
  auto* group = static_cast<DeviceGroup*>(editObject());
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  // Kept in a member so that offered() gives the same enumeration the field uses. Without a
  // session it stays null, and the form then has only the name.
  if (devices)
    offered_ = filterEnum(devices, ref_ptr<IObjectFilter>(new RouterSystemDevices));
  if (Form* f = form()) {
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(group)), 1, 0xFFFFFFFF));
    if (offered_)
      f->addView(createCheckedListField("Devices", &group->deviceIDs, offered_, 10, session, -1));
  }
  // Comes after the last view is added, so that the load covers the whole form.
  loadForm();
}

DeviceTypeSettingsDialog::DeviceTypeSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                   ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, true, true, true) {
  // As with groups, the cast relies on the mirror's type, and the views point into this object.
  auto* type = static_cast<DeviceType*>(editObject());
  AMirror* probes = session ? session->getMirror<Probe>() : nullptr;
  if (Form* f = form()) {
    f->addPage("General", 1);
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(type)), 1, 0xFFFFFFFF));
    f->addView(createImageFileField(session, "Icon", &type->imageID));
    f->addView(createIntegerView("Scale", &type->imageScale, 10, 1, 1000), "%");
    f->addView(createExpressionField("Url", &type->url,
                                     sessionTemplateVariables(session, TemplateVariableSet::device), session,
                                     BaseObject::noId));
    // The three service pages differ only in their captions and in the id list they edit, so
    // another such list needs only another row here.
    struct ServicePage {
      char const* page;
      char const* field;
      vector<uint32_t>* ids;
    } const pages[] = {{"Required Services", "Required", &type->requiredServices},
                       {"Allowed Services", "Allowed", &type->allowedServices},
                       {"Ignored Services", "Ignored", &type->ignoredServices}};
    for (ServicePage const& p : pages) {
      f->addPage(p.page, 1);
      // Without the probe mirror the page is still there, just without its list.
      if (probes)
        f->addView(createCheckedListField(p.field, p.ids, probes, 10, session, -1));
    }
    // Only a window on one existing type has an id here. A new type (no objects) and a joint edit
    // of several both give noId, and so no "Tools" page.
    uint32_t typeId = objects && !objects->isMultiple() ? objects->at(0)->getId() : BaseObject::noId;
    bool one = typeId != BaseObject::noId;
    DevicePageMakers const& makers = devicePageMakers();
    if (one) {
      f->addPage("Tools", 1);
      // The maker of the tools panel may be unset and may return null; the page is then left
      // empty.
      if (makers.tools && f->getFormPane()) {
        tools_ = makers.tools(session, f->getFormPane(), typeId);
        if (tools_)
          f->addWideRow(tools_);
      }
    }
  }
  loadForm();
}

DeviceTypeSettingsDialog::~DeviceTypeSettingsDialog() {
  // Lets go of the panel while the ObjectWindow base is still whole.
  tools_ = nullptr;
}
