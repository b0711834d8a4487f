// The discovery dialog: the request's starting values, its form and the command it sends.
#include "client/map/DiscoverDialog.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "client/map/DiscoveryRows.h"
#include "client/panel/PanelWindow.h"
#include "client/tools/DeviceTools.h"
#include "common/convert/AddressConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/MultiView.h"
#include "gui/view/RadioView.h"
#include "gui/window/WindowManager.h"
#include "runtime/Ostream.h"

// Builds a discovery request, lets the user edit it and sends it through the session's map list.
// The constructor fills the request from the configuration before the form binds its views to the
// request's fields, so the form starts with those values. Discover applies the form, sends the
// same request object and closes the window; Cancel only closes it. openDiscoverDialog() asks the
// session's window manager for an open dialog of the map before it makes a new one.
vector<uint32_t> DiscoverDialog::scanRanges(vector<uint32_t> const& localAddrs, bool firstRun) {
  vector<uint32_t> ranges;
  // Halving the size drops a last address that has no mask: five values give two pairs, of which
  // only the first is used unless this is the first run.
  size_t const pairs = std::min<size_t>(localAddrs.size() / 2, firstRun ? 5 : 1);
  for (size_t i = 0; i < pairs; ++i) {
    uint32_t const address = localAddrs[2 * i];
    uint32_t const mask = localAddrs[2 * i + 1];
    ranges.push_back(address & mask);
    ranges.push_back(~mask | (address & mask));
  }
  if (ranges.empty()) {
    // Keeps the result from being empty; its length is even in both cases, as the form edits it in
    // pairs.
    ranges.push_back(0);
    ranges.push_back(0);
  }
  return ranges;
}

void DiscoverDialog::fillRequest(DiscoverRequest* r, Config const* c, uint32_t mapId, bool firstRun) {
  r->setId(mapId);
  r->scanNetworks = scanRanges(c ? c->localAddrs : vector<uint32_t>(), firstRun);
  r->agentID = 0xFFFFFFFFu;
  r->addToAuto = false;
  // A first run uses 3 hops whatever the configuration says; later runs take its value, or 0
  // without a configuration.
  r->hops = firstRun ? 3 : (c ? c->discoverHops : 0);
  r->layoutAfter = firstRun;
  r->enabled = true;
  r->singleTime = false;
  r->netMapID = 0xFFFFFFFFu;
  r->network = AddressRange{0, 0};
  r->interval = 3600;
  r->nextScan = 0xFFFFFFFFu;
  r->scanning = false;
  r->scanString = string();
  r->scanProgress = 0;
  // Without a configuration the fields below keep the values the request was constructed with.
  if (!c)
    return;
  r->maxSimultaneous = c->discoverSimultaneous;
  r->blackList = c->discoverBlackList;
  r->namePreference = c->discoverNamePreference;
  r->mode = c->discoverMode;
  r->typeIdentification = c->discoverIdentification;
  r->probeIDs = c->discoverSkipProbes;
  r->typeIDs = c->discoverSkipTypes;
  r->addNetworks = c->discoverNetworks;
  r->addLinks = c->discoverLinks;
  r->layer2 = c->discoverLayer2;
  r->ppp = c->discoverPpp;
  r->graphServices = c->discoverGraphServices;
  r->graphLinks = c->discoverGraphLinks;
  r->addServiceLess = c->discoverServiceLess;
}

DiscoverDialog::DiscoverDialog(Session* session, uint32_t mapId, bool firstRun) : session_(session) {
  subscriptions_ = createSubscriptionList();
  fillRequest(request_, session ? session->getConfig() : nullptr, mapId, firstRun);
  top_ = createTopWindow(nullptr, "Device Discovery", nullptr, 0, 0, false, Point{});
  // Returning here leaves the toolbar and form null, which is why discover() checks form_ and
  // close() checks the window before using them.
  if (!top_ || !top_->getWindow())
    return;
  toolbar_ = createToolbar(top_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 6, 5, 5);
    toolbar_->addItem(discoverItem, "Discover", nullptr, nullptr, string());
    toolbar_->addItem(cancelItem, "Cancel", nullptr, nullptr, string());
    toolbar_->setDefaultItem(discoverItem);
    subscriptions_->add(toolbar_->itemEvent(discoverItem), makeListener(this, &DiscoverDialog::onDiscover));
    subscriptions_->add(toolbar_->itemEvent(cancelItem), makeListener(this, &DiscoverDialog::onCancel));
    top_->setRight(toolbar_->getWindow());
  }
  blackLists_ = startBlackListNames(session);
  // Without a session blackLists_ is null and an empty enumeration takes its place, so the combo
  // still has the entry with the empty text.
  blackListChoices_ = createEnumWithEntry(mirrorOrEmptyEnum(blackLists_), 0xFFFFFFFFu, "");
  // The views below get addresses of this request's fields, so request_ must stay the same object
  // for as long as the form is used.
  DiscoverRequest* r = request_;
  form_ = createScrolledForm(top_, r, false);
  rows_ = MapFormRows(form_);
  rows_.section("General");
  rows_.note("Enter subnet number you want to scan for devices");
  rows_.row("Scan Networks", createMultiEditView("Scan Networks", &r->scanNetworks, newU32PairListAdapter(),
                                                 newAddressRangeConvertor(true, false), 1, 10));
  ref_ptr<IEnum> agents = tools::createAgentChoices(session, false, true);
  rows_.row("Agent", createEnumComboView("Agent", &r->agentID, agents ? agents.get() : emptyEnum(), false));
  rows_.row("Add Networks To Auto Scan", createCheckView("Add Networks To Auto Scan", &r->addToAuto));
  rows_.row("Black List", createTextComboView("Black List", &r->blackList, blackListChoices_));
  rows_.row("Device Name Preference", createEnumComboView("Device Name Preference", &r->namePreference,
                                                          getMapEntryEnum(discoveryNamePreferences), false));
  rows_.row("Discovery Mode",
            createRadioView("Discovery Mode", &r->mode, getMapEntryEnum(discoveryModes), false));
  rows_.row("Recursive Hops", createTrackSelectComboListField("Recursive Hops", &r->hops, session, 0, 100,
                                                              false, vector<uint32_t>()));
  rows_.row("Layout Map After Discovery Complete",
            createCheckView("Layout Map After Discovery Complete", &r->layoutAfter));
  addDiscoveryOptionRows(rows_, r, session);
  rows_.row("Max Simultaneous",
            createIntegerView("Max Simultaneous", &r->maxSimultaneous, 10, 0, 0xFFFFFFFFu));
  if (form_) {
    form_->load();
    top_->setCenter(form_);
  }
}

void* DiscoverDialog::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void DiscoverDialog::discover() {
  if (form_ && !form_->apply(false))
    return;
  AMirror* maps = session_ ? session_->getMirror<NetworkMap>() : nullptr;
  if (maps) {
    (void)maps->sendCommand(discoverCommand, nullptr, request_, false);
    ++sent_;
  } else {
    cout << "DiscoverDialog: no map list to send the request on\n";
  }
  // Also reached without a map list: the dialog closes, and the printed line is what tells that
  // nothing was sent.
  close();
}

void DiscoverDialog::close() {
  subscriptions_ = nullptr;
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

DiscoverDialog* openDiscoverDialog(Session* session, uint32_t mapId, bool firstRun) {
  WindowManager* manager = session ? sessionWindowManager(session) : nullptr;
  if (!manager)
    return nullptr;
  // An open dialog comes back with the request it already holds, edits included; firstRun has no
  // effect on it.
  if (manager->raise("discover dialog", mapId, true))
    return static_cast<DiscoverDialog*>(manager->find("discover dialog", mapId));
  // This reference ends with the function, so the caller gets a pointer it does not own and must
  // take its own reference to keep the dialog.
  ref_ptr<DiscoverDialog> dialog = new DiscoverDialog(session, mapId, firstRun);
  manager->add(static_cast<IBase*>(dialog.get()), "discover dialog", mapId, dialog.get());
  return dialog;
}
