// The tooltips page: the tooltip of the device named --device NAME, of the address --address
// A.B.C.D or of the MAC --mac (12 hex digits) on a monitoring server (--server as for the list
// panel page). It prints
//   tooltip none            when there is no tooltip, or
//   label <text>            each time the tooltip's label is set (its lines joined by |): the
//                           client's text at once, then the server's, waited for up to 10 s
//   chart L T R B           the device tooltip's chart, in the tooltip's pixels
// and with --shot FILE writes the tooltip's window as a PNG.
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "client/tools/DeviceTools.h"
#include "client/tooltip/ElementTooltip.h"
#include "common/convert/text/AddressText.h"
#include "common/object/TypeRegistry.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/Device.h"
#include "gui/window/Tooltip.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"
#include "platform/headless/Headless.h"

namespace {

void say(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The text with its line breaks ("\r\n" or "\n") as "|".
std::string joined(string const& text) {
  std::string out;
  for (char const* c = text.c_str(); *c; ++c) {
    if (*c == '\r')
      continue;
    out += *c == '\n' ? '|' : *c;
  }
  return out;
}

struct TooltipsState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<AMirror> devices;
  ref_ptr<ElementTooltip> tooltip;
  // The text tooltip of an address or MAC of no device.
  ref_ptr<IWindow> plain;
};
TooltipsState* tooltipsState = nullptr;

// Exactly 12 hex digits.
bool parseMacDigits(std::string const& text, vector<uint8_t>& mac) {
  if (text.size() != 12)
    return false;
  mac.clear();
  for (unsigned i = 0; i < 12; i += 2) {
    unsigned value = 0;
    for (unsigned j = i; j < i + 2; ++j) {
      char c = text[j];
      unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                       : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                              : 16u;
      if (digit == 16)
        return false;
      value = value * 16 + digit;
    }
    mac.push_back(uint8_t(value));
  }
  return true;
}

// The device id of the page's options (a device by name, or the device of the address or MAC),
// or, for an address or MAC of no device, its text tooltip in s->plain.
uint32_t resolve(TooltipsState* s) {
  std::string name = sampler::pageOption("--device");
  std::string dotted = sampler::pageOption("--address");
  std::string macText = sampler::pageOption("--mac");
  if (!dotted.empty() || !macText.empty()) {
    AMirror* mappings = s->session->getMirror<MacMapping>();
    if (mappings && !testing_transport::runUntil([mappings] { return mappings->isFresh(); }, 60))
      std::fprintf(stderr, "guisampler: the MAC mappings did not arrive\n");
  }
  if (!dotted.empty()) {
    uint32_t address = 0;
    if (!parseIpv4Address(string_view(dotted.c_str(), dotted.size()), address) || address == 0)
      return BaseObject::noId;
    if (ref_ptr<BaseObject> device = tools::findDeviceByAddress(s->session, address))
      return device->getId();
    s->plain = createAddressTooltip(nullptr, address, s->session);
    if (s->plain)
      s->plain->release();  // counted for the caller
    return BaseObject::noId;
  }
  if (!macText.empty()) {
    vector<uint8_t> mac;
    if (!parseMacDigits(macText, mac))
      return BaseObject::noId;
    if (ref_ptr<BaseObject> device = tools::findDeviceByMac(s->session, mac))
      return device->getId();
    s->plain = createMacTooltip(nullptr, mac, s->session);
    if (s->plain)
      s->plain->release();
    return BaseObject::noId;
  }
  for (BaseObject* o = s->devices->next(nullptr); o; o = s->devices->next(o)) {
    if (std::string(o->name().c_str()) == name)
      return o->getId();
  }
  return BaseObject::noId;
}

// Lays the window out at its preferred size and, with a file, writes its picture.
void place(Window* window, std::string const& shot) {
  Point size = window->getPreferredSize(-1, -1);
  window->setRect(nullptr, Rect(Point{10, 10}, size), 0);
  window->layout();
  if (shot.empty())
    return;
  window->show(true);
  window->update();
  platform::pumpUntilIdle();
  if (!platform::headless::snapshot(window->getHandle(), shot))
    std::fprintf(stderr, "guisampler: cannot write %s\n", shot.c_str());
}

void setup(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  (void)context;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("tooltips", *info))
    return;
  tooltipsState = new TooltipsState;
  tooltipsState->addRef();
  TooltipsState* s = tooltipsState;
  s->session = new Session;
  if (!sampler::loginSession(s->session.get(), *info))
    return;
  s->devices = s->session->getMirror<Device>();
  if (!s->devices || !testing_transport::runUntil([s] { return s->devices->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the devices did not arrive\n");
    return;
  }
  uint32_t id = resolve(s);
  std::string shot = sampler::pageOption("--shot");
  if (s->plain) {
    auto* window = dynamic_cast<Window*>(s->plain.get());
    auto* text = window ? dynamic_cast<TooltipWindow*>(window->getHandler()) : nullptr;
    say("label " + joined(text ? text->getText() : string()));
    if (window)
      place(window, shot);
    return;
  }
  s->tooltip = id == BaseObject::noId ? nullptr : createDeviceElementTooltip(nullptr, id, s->session);
  if (!s->tooltip) {
    say("tooltip none");
    return;
  }
  say("label " + joined(s->tooltip->text()));
  if (testing_transport::runUntil([s] { return !s->tooltip->pending(); }, 10))
    say("label " + joined(s->tooltip->text()));
  Window* window = s->tooltip->pane() ? s->tooltip->pane()->getWindow() : nullptr;
  if (!window)
    return;
  place(window, shot);
  if (ChartPane* chart = s->tooltip->chart()) {
    Rect r = chart->getWindow()->getRect();
    say("chart " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
        " " + std::to_string(r.bottom));
  }
}

void exit() {
  if (!tooltipsState)
    return;
  if (ElementTooltip* tooltip = tooltipsState->tooltip) {
    if (tooltip->pane() && tooltip->pane()->getWindow())
      tooltip->pane()->getWindow()->destroy();
  }
  tooltipsState->tooltip = nullptr;
  if (tooltipsState->plain)
    tooltipsState->plain->destroy();
  tooltipsState->plain = nullptr;
  if (tooltipsState->session)
    tooltipsState->session->disconnect();
  tooltipsState->release();
  tooltipsState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"tooltips", 300, 200, setup, nullptr, exit, true});
