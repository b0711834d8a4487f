// AddressField: the address view in its row, the "Action" toolbar and its device menu.
#include "client/field/AddressField.h"

#include "base/MemberListener.h"
#include "base/Subscription.h"
#include "client/field/FieldImages.h"
#include "client/object/DeviceServices.h"
#include "client/object/Opener.h"
#include "client/panel/PanelWindow.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/view/EditViews.h"
#include "gui/view/InfoViews.h"
#include "gui/view/ViewLabel.h"
#include "gui/window/WindowManager.h"

namespace {

// Edits an address through an inner view bound to copy_, while the caller's variable changes only
// in store(). The action menu first pulls the typed text into copy_ and never writes the variable.
// showActions() looks up the address to choose the items and records the tool ids in toolIds_;
// onAction() later turns the chosen item back into a device, wizard or tool call. createWidget()
// has to run before there is a view to read from.
constexpr int actionItem = 1;
constexpr uint32_t actionImage = 2049;
constexpr uint32_t toolsImage = 2118;
constexpr uint32_t addDeviceImage = 2003;
constexpr uint32_t settingsImage = 2014;
constexpr int dropDownExtent = 21;

}  // namespace

// Keeps the pointer to the variable, which must therefore outlive the field's loads and stores.
AddressField::AddressField(string const& name, uint32_t* variable, Session* session, bool nonZero,
                           bool readOnly)
    : session_(session), readOnly_(readOnly), nonZero_(nonZero), name_(name), variable_(variable) {}

AddressField::~AddressField() {
  pending_ = nullptr;
}

IBase* AddressField::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

// The border pane is the whole widget, with the view in its centre and the toolbar at its right,
// on read-only fields too. If the pane can't be made, inner_ stays null, which is why the other
// methods test it.
IBase* AddressField::createWidget(IBase* parent, IBase* label) {
  border_ = createBorderPane(parent, 0, 0);
  if (!border_)
    return nullptr;
  row_ = createFlowPane(border_, 0);
  border_->setCenter(row_);
  subscriptions_ = createSubscriptionList();
  // The view's own convertor takes "allow zero": a field that must not be zero allows none.
  inner_ = readOnly_ ? static_cast<IView*>(createAddressInfoView(name_, &copy_))
                     : static_cast<IView*>(createAddressView(name_, &copy_, !nonZero_));
  if (IBase* widget = inner_->createWidget(row_, label)) {
    if (IWindow* window = windowOf(widget))
      row_->add(window);
  }
  toolbar_ = createToolbar(border_, false);
  if (toolbar_) {
    toolbar_->setMargins(2, 0, 0, 0);
    toolbar_->addIconItem(actionItem, "Action", fieldIcon(actionImage), nullptr);
    toolbar_->setItemDropDown(actionItem, true);
    toolbar_->setItemExtent(actionItem, dropDownExtent);
    subscriptions_->add(toolbar_->itemEvent(actionItem), makeListener(this, &AddressField::showActions));
    border_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
  }
  return static_cast<IBase*>(static_cast<Pane*>(border_.get()));
}

void AddressField::load() {
  // Set before the inner view loads, because that view was given the address of copy_ and shows
  // what is there.
  copy_ = *variable_;
  if (inner_)
    inner_->load();
}

// Runs the opposite way to load(): the view writes copy_ first, and only then does copy_ reach the
// variable.
void AddressField::store() {
  if (inner_)
    inner_->store();
  *variable_ = copy_;
}

void AddressField::refresh() {
  copy_ = *variable_;
  if (inner_)
    inner_->refresh();
}

void AddressField::showActions(IEvent* event) {
  auto* pressed = static_cast<ToolbarEvent*>(event);
  ref_ptr<Menu> menu = createPopupMenu();
  ref_ptr<Menu> tools = createPopupMenu();
  // Refilled for each menu shown, so that positions match the submenu now on screen. A null tool
  // list leaves the submenu empty.
  toolIds_.clear();
  ref_ptr<IEnum> toolList = getDeviceTools(session_, nullptr);
  for (BaseObject* tool = toolList ? toolList->next(nullptr) : nullptr; tool; tool = toolList->next(tool)) {
    // The size is read before the push below, so the first tool gets item 0x10000 and index 0, the
    // third 0x10002 and index 2.
    tools->addItem(firstToolItem + toolIds_.size(), toolList->entryName(tool), false);
    toolIds_.push_back(tool->getId());
  }
  menu->addSubmenu(toolsItem, "Tools", tools, fieldMenuBitmap(toolsImage));
  // What the user typed counts, stored or not.
  if (inner_)
    inner_->store();
  if (findDeviceByAddress(session_, copy_)) {
    menu->addImageItem(deviceSettingsItem, "Device Settings", fieldMenuBitmap(settingsImage));
    menu->addItem(showOnMapItem, "Show On Map", false);
  } else {
    menu->addImageItem(addDeviceItem, "Add Device", fieldMenuBitmap(addDeviceImage));
  }
  pending_ = showPopupMenu(menu, makeListener(this, &AddressField::onAction),
                           pressed ? pressed->getPoint() : Point{}, 0);
}

void AddressField::onAction(IEvent* event) {
  auto* chosen = static_cast<MenuEvent*>(event);
  unsigned item = chosen ? chosen->getItemId() : 0;
  // A dismissed menu says 0: nothing runs (it used to run tool 0).
  if (item == 0)
    return;
  // Holds the field until the handler returns, so the members used below stay valid even if an
  // action lets go of the form.
  ref_ptr<AddressField> keep(this);
  if (inner_)
    inner_->store();
  if (item == deviceSettingsItem) {
    // The device is looked up again instead of being remembered from showActions(), as it may have
    // gone while the menu was open; then nothing opens.
    ref_ptr<BaseObject> device = findDeviceByAddress(session_, copy_);
    Opener* opener = findOpener(session_);
    AMirror* devices = session_ ? session_->getMirror<Device>() : nullptr;
    if (device && opener && devices)
      opener->openId(devices, device->getId(), static_cast<Pane*>(border_.get()));
  } else if (item == showOnMapItem) {
    if (ref_ptr<BaseObject> device = findDeviceByAddress(session_, copy_))
      showOnMap(session_, device->getId());
  } else if (item == addDeviceItem) {
    ref_ptr<IBase> wizard = openAddDeviceWizard(session_, copy_);
    // The wizard is handed over only when both it and a window manager exist; otherwise the local
    // reference is simply dropped.
    if (WindowManager* windows = wizard ? sessionWindowManager(session_) : nullptr)
      windows->add(wizard, "add device wizard", 0, nullptr);
  } else if (item >= firstToolItem && item - firstToolItem < toolIds_.size()) {
    // Tools are offered for addresses without a device as well, so this doesn't stop at a failed
    // lookup as the settings and map items do.
    ref_ptr<BaseObject> device = findOrMakeDevice(session_, copy_);
    // The lower bound tested first keeps the unsigned subtraction from wrapping, and the size test
    // keeps the index inside toolIds_.
    runTool(session_, device, toolIds_[item - firstToolItem]);
  }
}

AddressField* createAddressField(string const& name, uint32_t* variable, Session* session, bool nonZero) {
  return new AddressField(name, variable, session, nonZero, false);
}

// The nonZero argument has no effect here, since createWidget() uses it only for the editable
// view.
AddressField* createAddressInfoField(string const& name, uint32_t* variable, Session* session) {
  return new AddressField(name, variable, session, true, true);
}
