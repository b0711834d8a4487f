// The element tooltip's request, reply and lifetime, and the device tooltip's text.
#include "client/tooltip/ElementTooltip.h"

#include <algorithm>
#include <cstring>

#include "base/LogText.h"
#include "base/MemberListener.h"
#include "client/tools/DeviceTools.h"
#include "common/convert/ClientContext.h"
#include "common/convert/ManufacturerConvertors.h"
#include "common/convert/text/AddressText.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/gen/TypeClasses.h"
#include "common/template/ExpandTemplate.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/chart/ChartStackDrawer.h"
#include "drawing/chart/UnitChartStack.h"
#include "gui/chart/ChartPane.h"
#include "gui/table/ObjectTooltips.h"
#include "gui/window/ScreenFit.h"
#include "gui/window/Tooltip.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

namespace {

// The gap a tooltip keeps to the screen's edges, as where it is first shown.
constexpr int tooltipScreenMargin = 5;

}  // namespace

// The tooltip opens with the given text at once; the server's reply replaces it later. With noId
// nothing is requested and the given text stays.
ElementTooltip::ElementTooltip(Session* session, IWindow*, string const& text, uint32_t elementId)
    : session_(session), text_(text) {
  if (elementId != BaseObject::noId)
    requestExpand(elementId);
  subscriptions_ = createSubscriptionList();
  pane_ = createPopupPane(nullptr, true);
  if (!pane_)
    return;
  // The tooltip holds a reference to itself while its window exists, so callers need not keep one;
  // onDestroyed() ends this. Without a pane there is no window to end it, so the reference is
  // taken only after that check.
  self_ = this;
  label_ = createLabel(pane_->getWindow(), text, false);
  if (label_) {
    label_->setBackgroundColor(Color::fromColorRef(0xFFFFFF));
    pane_->setCenter(static_cast<IWindowHandler*>(label_.get()));
  }
  subscriptions_->add(pane_->getWindow()->destroyEvent(), makeListener(this, &ElementTooltip::onDestroyed));
}

// Callers reach the popup's window through here, as createDeviceTooltip() does; without a pane the
// answer is null.
void* ElementTooltip::getInterface(uint32_t id) {
  return pane_ ? pane_->getInterface(id) : nullptr;
}

void ElementTooltip::requestExpand(uint32_t elementId) {
  if (!session_)
    return;
  cout << "request expand " << elementId << endl;
  ob::message msg;
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, 74});
  msg.set<ob::U32>(ob::SYS_CMD, expandCommand);
  msg.set<ob::U32>(ob::STD_ID, elementId);
  // request_ holds the outstanding request until the reply arrives or the window is destroyed.
  request_ = session_->request(msg, [this](ob::message const& reply) { onReply(reply); });
}

string ElementTooltip::text() const {
  return text_;
}

void ElementTooltip::onReply(ob::message const& reply) {
  // Changing the label and resizing run window code; should the window be destroyed meanwhile,
  // self_ goes, and this reference keeps the object until the handler ends.
  ref_ptr<ElementTooltip> keep = this;
  request_ = nullptr;
  if (ob::isErrorReply(reply)) {
    // An error takes the place of the text, so the user reads the reason in the tooltip itself.
    text_ = ob::replyErrorText(reply);
  } else {
    text_ = reply.get<ob::String>(ob::STD_NAME, string());
    // The text comes from the server, so it passes through logSafe for the log; the label gets it
    // as received.
    cout << "on request " << logSafe(text_) << endl;
  }
  if (label_)
    label_->setText(text_);
  // The new text may need more or less room than the one the window was sized for.
  refit();
}

void ElementTooltip::refit() {
  Window* window = pane_ ? pane_->getWindow() : nullptr;
  // A reply can arrive when the window has no handle, and then there is nothing to resize.
  if (!window || !window->getHandle())
    return;
  // The pane takes the size its parts ask for now, where it stands and inside the screen's work
  // area, and lays them out at it. A layout alone kept the size it was shown at, made for the
  // first text: the server's lines were cut to it, and a tooltip with no chart or preview beside
  // its label stayed a box as small as an empty label.
  Rect r(window->getRect().topLeft(), window->getPreferredSize(-1, -1));
  // Clamping needs the final size: a tooltip that fitted near the screen's edge with its first
  // text may cross it with a longer one.
  clampToMonitor(r, tooltipScreenMargin);
  // The tooltip must not take the focus from the window the user is working in.
  window->setRect(nullptr, r, SWP_NOACTIVATE);
}

void ElementTooltip::onDestroyed(IEvent*) {
  request_ = nullptr;
  parts_.clear();
  chart_ = nullptr;
  subscriptions_ = nullptr;
  // Dropping self_ may release the last reference. The local one delays that to the end of the
  // function, so the object is not destroyed while its own member is being assigned.
  ref_ptr<ElementTooltip> last = self_;
  self_ = nullptr;
}

ref_ptr<ElementTooltip> createDeviceElementTooltip(IWindow* parent, uint32_t deviceId, Session* session) {
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  auto* device = devices ? static_cast<Device*>(devices->find(deviceId)) : nullptr;
  Config* config = session ? session->getConfig() : nullptr;
  // The first map element is what the server is asked to expand, so a device that is on no map
  // gets no tooltip.
  if (!device || !config || device->netMapElementIDs.empty())
    return nullptr;
  TemplateVariableSet* variables = session->getTemplateVars();
  if (!variables)
    return nullptr;
  // This text is expanded on the client from the configured template and shows until the server's
  // reply arrives; an empty result means no tooltip at all.
  string text = expandTemplate(variables->at(TemplateVariableSet::device), config->mapDeviceTooltip, device);
  if (text.empty())
    return nullptr;
  ref_ptr<ElementTooltip> tooltip = new ElementTooltip(session, parent, text, device->netMapElementIDs[0]);
  // A tooltip without a pane has no reference to itself, so returning here lets it go.
  if (!tooltip->pane())
    return nullptr;
  // The last hour of the device's services, one time chart per unit of their data sources.
  ref_ptr<ChartStackDrawer> stack = new ChartStackDrawer(session);
  ref_ptr<ChartPane> chart = new ChartPane(tooltip->pane()->getWindow(), stack,
                                           Point{ElementTooltip::chartWidth, ElementTooltip::chartHeight});
  chart->setInterval(ElementTooltip::chartSeconds);
  chart->setScrollbarShown(false);
  tooltip->pane()->setBottom(static_cast<IWindowHandler*>(chart.get()));
  tooltip->setChart(chart);
  if (AMirror* services = session->getMirror<Service>()) {
    // The filter narrows the session's services to this device; the units then find each service's
    // data source through its dataSourceID.
    ref_ptr<IObjectFilter> ofDevice = filterEquals(memberAccess<&Service::deviceID>(), deviceId);
    ref_ptr<IEnum> list = new FilteredEnum(services, ofDevice);
    ref_ptr<UnitChartStack> units = new UnitChartStack(session, stack);
    units->setList(list, memberAccess<&Service::dataSourceID>());
    // The units have to outlast this function to go on filling the chart, so the tooltip keeps
    // them.
    tooltip->keep(units);
  }
  return tooltip;
}

IWindow* createDeviceTooltip(IWindow* parent, uint32_t deviceId, Session* session) {
  // The local reference ends on return, and the tooltip lives on through its reference to itself.
  // The pointer returned is therefore not counted for the caller; those who need a counted one add
  // the reference themselves.
  ref_ptr<ElementTooltip> tooltip = createDeviceElementTooltip(parent, deviceId, session);
  return tooltip ? static_cast<IWindow*>(tooltip->getInterface(iid::window)) : nullptr;
}

namespace {

// The MACs in byte order, shorter before longer on a common prefix.
bool macBytesBefore(vector<uint8_t> const* a, vector<uint8_t> const* b) {
  // Only the common length is compared, then the shorter goes first: 00 1A against 00 1A 2B is
  // equal over two bytes, and 2 < 3 puts the first one before.
  unsigned n = std::min(a->size(), b->size());
  int c = n ? std::memcmp(a->data(), b->data(), n) : 0;
  return c < 0 || (c == 0 && a->size() < b->size());
}

string manufacturerName(vector<uint8_t> const& mac) {
  IClientContext* context = clientContext();
  // Without a client context a convertor is made for this one call.
  if (context)
    return context->manufacturerNameConvertor()->toString(&mac);
  ref_ptr<IConvertor> names = newMacManufacturerNameConvertor();
  return names->toString(&mac);
}

// Counted for the caller, as the text tooltip windows are.
IWindow* deviceTooltipOf(IWindow* parent, BaseObject* device, Session* session) {
  IWindow* window = device ? createDeviceTooltip(parent, device->getId(), session) : nullptr;
  if (window)
    window->addRef();
  return window;
}

}  // namespace

string addressTooltipText(Session* session, uint32_t address) {
  string text = formatIpv4Address(address);
  // These point into the mirror's own objects, so sorting moves pointers and copies no MACs; they
  // are used only within this call.
  vector<vector<uint8_t> const*> macs;
  if (AMirror* mappings = session ? session->getMirror<MacMapping>() : nullptr) {
    for (BaseObject* o = mappings->next(nullptr); o; o = mappings->next(o)) {
      auto* m = dynamic_cast<MacMapping*>(o);
      if (m && m->address == address)
        macs.push_back(&m->mac);
    }
  }
  // Sorting brings equal MACs together, so the loop below need only compare each with the one
  // before: B, A, A becomes A, A, B and lists A and B once.
  std::sort(macs.begin(), macs.end(), macBytesBefore);
  if (!macs.empty())
    text.append("\r\nMAC Addresses:");
  for (unsigned i = 0; i < macs.size(); ++i) {
    if (i > 0 && *macs[i - 1] == *macs[i])
      continue;
    text.append("\r\n");
    text.append(formatMacAddress(macs[i]->data(), macs[i]->size()));
    text.append(" - ");
    text.append(manufacturerName(*macs[i]));
  }
  return text;
}

string macTooltipText(Session* session, vector<uint8_t> const& mac) {
  string text = formatMacAddress(mac.data(), mac.size());
  text.append(" - ");
  text.append(manufacturerName(mac));
  vector<uint32_t> addresses;
  if (AMirror* mappings = session ? session->getMirror<MacMapping>() : nullptr) {
    for (BaseObject* o = mappings->next(nullptr); o; o = mappings->next(o)) {
      auto* m = dynamic_cast<MacMapping*>(o);
      // This is the reverse of addressTooltipText(): the mappings are matched by MAC, and their
      // addresses are collected by value.
      if (m && m->mac == mac)
        addresses.push_back(m->address);
    }
  }
  // The addresses are ordered as plain numbers, which also puts duplicates side by side for the
  // loop below to skip.
  std::sort(addresses.begin(), addresses.end());
  if (!addresses.empty())
    text.append("\r\nIP Addresses:");
  for (unsigned i = 0; i < addresses.size(); ++i) {
    if (i > 0 && addresses[i - 1] == addresses[i])
      continue;
    text.append("\r\n");
    text.append(formatIpv4Address(addresses[i]));
  }
  return text;
}

IWindow* createAddressTooltip(IWindow* parent, uint32_t address, Session* session) {
  // Address 0 stands for no address here and gets no tooltip.
  if (address == 0 || !session)
    return nullptr;
  // A known device is answered by its own tooltip alone: when that cannot be made, for instance
  // because the device is on no map, the result is null and not the text below.
  if (ref_ptr<BaseObject> device = tools::findDeviceByAddress(session, address))
    return deviceTooltipOf(parent, device, session);
  return createTooltipWindow(addressTooltipText(session, address));
}

IWindow* createAddressTooltip(IWindow* parent, vector<uint32_t> const& addresses, Session* session) {
  // Only the first address of a list is looked up.
  return addresses.empty() ? nullptr : createAddressTooltip(parent, addresses[0], session);
}

IWindow* createAddressTooltip(IWindow* parent, string_view dotted, Session* session) {
  uint32_t address = 0;
  if (!parseIpv4Address(dotted, address))
    return nullptr;
  return createAddressTooltip(parent, address, session);
}

IWindow* createMacTooltip(IWindow* parent, vector<uint8_t> const& mac, Session* session) {
  // Only six-byte MACs are looked up; other lengths, an empty one included, get no tooltip.
  if (mac.size() != 6 || !session)
    return nullptr;
  if (ref_ptr<BaseObject> device = tools::findDeviceByMac(session, mac))
    return deviceTooltipOf(parent, device, session);
  return createTooltipWindow(macTooltipText(session, mac));
}

IWindow* createMacTooltip(IWindow* parent, string const& bytes, Session* session) {
  // The loop below reads exactly six bytes, so the length is checked before it.
  if (bytes.size() != 6)
    return nullptr;
  vector<uint8_t> mac;
  // The cast keeps the byte's value whether char is signed or not: 0xAB becomes 171.
  for (unsigned i = 0; i < 6; ++i)
    mac.push_back(static_cast<uint8_t>(bytes[i]));
  return createMacTooltip(parent, mac, session);
}

namespace {

// The column's field is the device id; the window is counted for the caller.
IWindow* deviceColumnTooltip(IWindow* owner, void const* field, Session* session) {
  IWindow* window = createDeviceTooltip(owner, *static_cast<uint32_t const*>(field), session);
  // createDeviceTooltip() returns an uncounted pointer, so the reference is added here. The other
  // column functions add none, since device windows reach them already counted through
  // deviceTooltipOf().
  if (window)
    window->addRef();
  return window;
}

IWindow* addressColumnTooltip(IWindow* owner, void const* field, Session* session) {
  return createAddressTooltip(owner, *static_cast<uint32_t const*>(field), session);
}

IWindow* addressListColumnTooltip(IWindow* owner, void const* field, Session* session) {
  return createAddressTooltip(owner, *static_cast<vector<uint32_t> const*>(field), session);
}

IWindow* macColumnTooltip(IWindow* owner, void const* field, Session* session) {
  return createMacTooltip(owner, *static_cast<vector<uint8_t> const*>(field), session);
}

IWindow* physAddressColumnTooltip(IWindow* owner, void const* field, Session* session) {
  return createMacTooltip(owner, *static_cast<string const*>(field), session);
}

}  // namespace

void registerDeviceTooltips() {
  // The field arrives as an untyped pointer, so each kind must be paired with the function that
  // casts to its column's real type: a number for device and ipAddress, a vector of numbers for
  // ipList, a byte vector for macAddress and a string for physAddress.
  registerObjectTooltip(ObjectTooltipKind::device, &deviceColumnTooltip);
  registerObjectTooltip(ObjectTooltipKind::ipAddress, &addressColumnTooltip);
  registerObjectTooltip(ObjectTooltipKind::ipList, &addressListColumnTooltip);
  registerObjectTooltip(ObjectTooltipKind::macAddress, &macColumnTooltip);
  registerObjectTooltip(ObjectTooltipKind::physAddress, &physAddressColumnTooltip);
}
