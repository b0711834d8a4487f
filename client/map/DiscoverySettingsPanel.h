// DiscoverySettingsPanel: the settings window of scan entries ("Discover Info"): the network,
// agent, black list, naming, mode and interval of an automatic discovery, with the scan's state
// when one entry is shown, the probes and device types to look for and the advanced choices. A
// new entry starts from the configuration's discovery defaults.
#pragma once

#include "base/RefPtr.h"
#include "client/map/MapFormRows.h"
#include "client/object/ObjectWindow.h"

class Config;

class DiscoverySettingsPanel final : public ObjectWindow {
 public:
  DiscoverySettingsPanel(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  vector<string> const& rows() const { return rows_.labels(); }
  // Whether "Map" is a choice (a new entry without a map) rather than the map's name.
  bool mapEditable() const { return mapEditable_; }
  // A new entry (id noId) takes the configuration's discovery defaults; others are left alone.
  static void fillNewEntry(BaseObject* entry, Config const* config);

 protected:
  ~DiscoverySettingsPanel() override;

 private:
  MapFormRows rows_{nullptr};
  bool mapEditable_ = false;
  ref_ptr<AMirror> blackLists_;
  ref_ptr<IEnum> blackListChoices_;
};
