// The lists of the map types: NetworkMapView, the network maps with their device counts and down
// devices, whose rows are shown as maps when activated or dragged; and DiscoverInfoListView, the
// scan entries, all of them or those of one map, whose new entries belong to that map.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "client/panel/ListPanel.h"

class ObjectList;

class NetworkMapView final : public ListPanel {
 public:
  NetworkMapView(Session* session, IBase* parent, ObjectList* collection);
  string getTitle() override { return "Network Maps"; }
  uint32_t featureFlags() override { return 238; }
  void setShowHook(EventListener* hook) override;
  IBase* createWindow(ObjectArray* objects) override;
  // The "Down" cell of a map: the names of its down devices, joined by ", ".
  static string downDevices(Session* session, uint32_t mapId);

 private:
  void onActivate(IEvent* event);
  void onDrag(IEvent* event);

  ref_ptr<SubscriptionList> rowSubscriptions_;
  bool showHooked_ = false;
  bool shownByActivation_ = false;
};

class DiscoverInfoListView final : public ListPanel {
 public:
  // mapId noId lists every entry with a "Map" column; any other only that map's.
  DiscoverInfoListView(Session* session, IBase* parent, uint32_t mapId);
  string getTitle() override { return "Discover Infos"; }
  uint32_t featureFlags() override { return 238; }
  // The scan-entry settings; the first object takes the list's map.
  IBase* createWindow(ObjectArray* objects) override;
  uint32_t mapId() const { return mapId_; }

 private:
  uint32_t mapId_;
};
