// The scan entry's settings window.
#include "client/map/DiscoverySettingsPanel.h"

#include "client/map/DiscoveryRows.h"
#include "client/tools/DeviceTools.h"
#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/InfoViews.h"
#include "gui/view/LevelField.h"
#include "gui/view/RadioView.h"

namespace {

// The objects, a new entry filled first: the window merges them as it is built.
ObjectArray* withDefaults(Session* session, ObjectArray* objects) {
  // Only the first object is filled. This runs while the arguments of the base constructor are
  // evaluated, so the defaults are in place before ObjectWindow sees the array. A null session
  // passes a null configuration, which leaves the entry as it came.
  if (objects && !objects->empty())
    DiscoverySettingsPanel::fillNewEntry(objects->at(0), session ? session->getConfig() : nullptr);
  return objects;
}

}  // namespace

void DiscoverySettingsPanel::fillNewEntry(BaseObject* entry, Config const* c) {
  auto* d = dynamic_cast<DiscoverInfo*>(entry);
  // An entry whose id is not noId already has settings of its own, and overwriting them here would
  // lose them. The cast also turns a null entry or one of another type away.
  if (!d || !c || d->getId() != BaseObject::noId)
    return;
  d->namePreference = c->discoverNamePreference;
  d->mode = c->discoverMode;
  d->typeIdentification = c->discoverIdentification;
  d->addNetworks = c->discoverNetworks;
  d->addLinks = c->discoverLinks;
  d->layer2 = c->discoverLayer2;
  d->ppp = c->discoverPpp;
  d->graphServices = c->discoverGraphServices;
  d->graphLinks = c->discoverGraphLinks;
  d->interval = c->discoverInterval;
  d->probeIDs = c->discoverSkipProbes;
}

DiscoverySettingsPanel::DiscoverySettingsPanel(IBase* parent, Session* session, AMirror* mirror,
                                               ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, withDefaults(session, objects), true, true, true, true) {
  // The views below are given addresses of this object's fields, so it has to stay alive as long
  // as the form does.
  auto* d = dynamic_cast<DiscoverInfo*>(editObject());
  Form* f = form();
  rows_ = MapFormRows(f);
  // An object of another type gets an empty form, and rows() then answers no labels.
  if (!d) {
    loadForm();
    return;
  }
  bool const one = !objects->isMultiple();
  bool const isNew = one && objects->at(0)->getId() == BaseObject::noId;
  AMirror* maps = session ? session->getMirror<NetworkMap>() : nullptr;
  rows_.page("General");
  // A new entry made from one map's list arrives with netMapID already set, so its map is shown as
  // plain text. From the list of all entries it arrives with noId and the map can be chosen.
  mapEditable_ = isNew && d->netMapID == BaseObject::noId;
  if (mapEditable_)
    rows_.row("Map", createEnumComboView("Map", &d->netMapID, mirrorOrEmptyEnum(maps), false));
  else
    rows_.row("Map", createEnumInfoView("Map", &d->netMapID, mirrorOrEmptyEnum(maps)));
  rows_.row("Network", createAddressRangeView("Network", &d->network, false, false));
  ref_ptr<IEnum> agents = tools::createAgentChoices(session, false, true);
  rows_.row("Agent", createEnumComboView("Agent", &d->agentID, agents ? agents.get() : emptyEnum(), false));
  blackLists_ = startBlackListNames(session);
  // The blank entry with noId lets the field stand for no black list, and it is there even when
  // the names' mirror is null.
  blackListChoices_ = createEnumWithEntry(mirrorOrEmptyEnum(blackLists_), BaseObject::noId, "");
  rows_.row("Black List", createTextComboView("Black List", &d->blackList, blackListChoices_));
  rows_.row("Device Name Preference", createEnumComboView("Device Name Preference", &d->namePreference,
                                                          getMapEntryEnum(discoveryNamePreferences), false));
  rows_.row("Discovery Mode",
            createRadioView("Discovery Mode", &d->mode, getMapEntryEnum(discoveryModes), false));
  rows_.row("Scan Interval", createTimeIntervalView("Scan Interval", &d->interval, 1, 1, 0xFFFFFFFFu));
  // These rows show the state of one running scan, so they are left out when several entries are
  // edited together.
  if (one) {
    rows_.row("Next Scan After", createTimeIntervalInfoView("Next Scan After", &d->nextScan, 1));
    rows_.row("Scanning", createIndicatorView("Scanning", &d->scanning));
    rows_.row("Status", createTextInfoView("Status", &d->scanString));
    rows_.row("Progress", createLevelField("Progress", &d->scanProgress, 100));
  }
  addDiscoveryOptionRows(rows_, d, session);
  // Loaded last, once every row has been added to the form.
  loadForm();
}

DiscoverySettingsPanel::~DiscoverySettingsPanel() = default;
