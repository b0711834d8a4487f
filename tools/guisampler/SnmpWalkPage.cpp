// The SNMP walk page: walks a device of a monitoring server (logged in as the list panel page is:
// --server ADDR:PORT, ZORV_MODE, ZORV_USER, ZORV_PASSWORD) through the walk window.
//   --device NAME   the device whose first address is walked with its SNMP profile
//   --oid OID       walk the subtree below OID (default: the whole MIB)
// When the walk has stopped it prints, per row of the "List" tab,
//   binding <oid> <tag> <value>
// (numbers in decimal, addresses and OID values dotted, octets in lower-case hex), then
//   end <status text>
#include <cstdio>
#include <string>

#include "Page.h"
#include "SamplerServer.h"
#include "base/BaseContext.h"
#include "base/Text.h"
#include "client/snmpwalk/SnmpWalkType.h"
#include "client/snmpwalk/SnmpWalkWindow.h"
#include "common/app/AppContext.h"
#include "common/convert/text/AddressText.h"
#include "common/object/TypeRegistry.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/window/WindowManager.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"

namespace {

void sayWalk(std::string const& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Holds what has to outlive setup: exitSnmpWalk() closes the window, then the manager's other
// windows, then disconnects the session.
struct WalkPageState : public RefCounted {
  ref_ptr<Session> session;
  ref_ptr<WindowManager> windows;
  ref_ptr<SnmpWalkWindow> window;
};
WalkPageState* walkState = nullptr;

// Picks the text form by which field the binding carries, testing them in the order below and
// taking the first one present. A binding with none of them gives an empty string, so its line
// ends after the tag and a space.
std::string walkPageValue(ob::message const& b) {
  if (b.has<ob::U32>(3))
    return std::to_string(b.get<ob::U32>(3));
  if (b.has<ob::U64>(7))
    return std::to_string(b.get<ob::U64>(7));
  if (b.has<ob::U32>(4))
    return formatIpv4Address(b.get<ob::U32>(4)).c_str();
  if (b.has<ob::U32Array>(6))
    return Oid(b.get<ob::U32Array>(6)).toString().c_str();
  if (b.has<ob::String>(5)) {
    string octets = b.get<ob::String>(5);
    std::string hex;
    // The cast to uint8_t keeps bytes from 0x80 up at two digits: where char is signed, 0xff would
    // otherwise widen to ffffffff. The octets 0x0a 0xff give "0aff".
    for (unsigned i = 0; i < octets.size(); ++i)
      hex += formatString("%02x", unsigned(uint8_t(octets[i]))).c_str();
    return hex;
  }
  return std::string();
}

void setupSnmpWalk(sampler::SamplerWidget*) {
  static BaseContext* context = base ? nullptr : new BaseContext;
  static AppContext* app = appContext ? nullptr : new AppContext;
  (void)context;
  (void)app;
  registerObjectTypes();
  ref_ptr<ServerInfo> info = new ServerInfo;
  if (!sampler::pageServerInfo("snmpwalk", *info))
    return;
  walkState = new WalkPageState;
  // Pairs with release() in exitSnmpWalk(); the plain global pointer holds no reference itself.
  walkState->addRef();
  walkState->session = new Session;
  // A failed login leaves walkState set, and exitSnmpWalk() then cleans up the session.
  if (!sampler::loginSession(walkState->session.get(), *info))
    return;
  Session* session = walkState->session.get();
  AMirror* devices = session->getMirror<Device>();
  AMirror* mib = session->getMirror<MibNode>();
  AMirror* profiles = session->getMirror<SnmpProfile>();
  // Waits until devices, MIB and profiles are all fresh, as the device is searched by name right
  // after; a null mirror ends the page before the lambda can use it.
  if (!devices || !mib || !profiles ||
      !testing_transport::runUntil(
          [&] { return devices->isFresh() && mib->isFresh() && profiles->isFresh(); }, 60)) {
    std::fprintf(stderr, "guisampler: the device list and the MIB did not arrive\n");
    return;
  }
  walkState->windows = createWindowManager();
  session->setWindowManager(walkState->windows);
  std::string name = sampler::pageOption("--device");
  DeviceFields* device = nullptr;
  // The loop runs on after a match, so among devices of the same name the last one is used.
  for (BaseObject* o = devices->next(nullptr); o; o = devices->next(o)) {
    if (std::string(o->name().c_str()) == name)
      device = dynamic_cast<DeviceFields*>(o);
  }
  if (!device || device->addresses.empty()) {
    sayWalk("end no device");
    return;
  }
  uint32_t profile = device->snmpProfileID;
  // noId means the device names no profile, and the configuration's one is used if there is a
  // configuration.
  if (profile == BaseObject::noId && session->getConfig())
    profile = session->getConfig()->snmpProfileID;
  ref_ptr<SnmpWalkWindow> window = new SnmpWalkWindow(session, 0, profile);
  // Stored before the walk starts, so exitSnmpWalk() can reach the window whatever happens later.
  walkState->window = window;
  // The address, the walk type and the OID are set before the form is loaded and the walk started,
  // because both come after them and work on this window.
  window->address = device->addresses[0];
  std::string oid = sampler::pageOption("--oid");
  // Without --oid the whole MIB is walked; with one, only the subtree below it.
  window->walkType = oid.empty() ? uint32_t(snmpWalkAll) : uint32_t(snmpWalkSubtree);
  window->currentOid = Oid(string(oid.c_str()));
  if (window->targetForm())
    window->targetForm()->load();
  window->onStart();
  // Runs the message loop until the walk ends or the limit passes. The result is not acted on, so
  // a walk cut short still prints its rows and its status.
  [[maybe_unused]] bool stopped = testing_transport::runUntil([&] { return !window->walking(); }, 120);
  // Handles what is still queued when the walk stops, before the rows are read.
  platform::pumpUntilIdle();
  LocalEnum<SnmpWalkResult>* rows = window->listRows();
  for (BaseObject* o = rows->next(nullptr); o; o = rows->next(o)) {
    auto* row = static_cast<SnmpWalkResult*>(o);
    sayWalk("binding " + std::string(row->oid.toString().c_str()) + " " + std::to_string(row->valueType) +
            " " + walkPageValue(row->binding));
  }
  // The rows and the status text are read before close(), while the window is still open.
  sayWalk("end " + std::string(window->statusText().c_str()));
  window->close();
  platform::pumpUntilIdle();
}

void exitSnmpWalk() {
  if (!walkState)
    return;
  // After a full run setup has already closed this window, so close() has to accept a second call.
  if (walkState->window)
    walkState->window->close();
  walkState->window = nullptr;
  // Comes before the disconnect, so that no window of this manager is left open on a session that
  // has ended.
  if (walkState->windows)
    walkState->windows->closeAll();
  if (walkState->session) {
    walkState->session->disconnect();
    // Takes the manager out of the session before the state, which holds references to both, is
    // released.
    walkState->session->setWindowManager(nullptr);
  }
  walkState->release();
  walkState = nullptr;
}

}  // namespace

ZORV_SAMPLER_PAGE({"snmpwalk", 200, 100, setupSnmpWalk, nullptr, exitSnmpWalk});
