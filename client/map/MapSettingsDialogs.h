// The settings windows of a network map (MapSettingsDialog: general, polling, outages,
// appearance and background pages) and of map elements (MapElementSettingsDialog: the rows of
// the element's type and item type, and its image). Several objects at once show only the rows
// that apply to all of them.
#pragma once

#include "base/RefPtr.h"
#include "client/map/MapFormRows.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/IPanel.h"
#include "gui/chart/DrawerPanes.h"

class MapSettingsDialog final : public ObjectWindow {
 public:
  MapSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  vector<string> const& rows() const { return rows_.labels(); }
  PiePane* devicesPie() const { return pie_; }
  IPanel* autoScan() const { return autoScan_; }
  IPanel* outages() const { return outages_; }

 protected:
  ~MapSettingsDialog() override;

 private:
  MapFormRows rows_{nullptr};
  ref_ptr<PiePane> pie_;
  ref_ptr<IPanel> autoScan_;
  ref_ptr<IPanel> outages_;
};

class MapElementSettingsDialog final : public ObjectWindow {
 public:
  MapElementSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  vector<string> const& rows() const { return rows_.labels(); }

 protected:
  ~MapElementSettingsDialog() override = default;

 private:
  MapFormRows rows_{nullptr};
};
