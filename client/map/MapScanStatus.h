// MapScanStatus: what a map window shows of the discoveries of its map. Every change of the
// scan entries rebuilds the running text ("<scan> (<n>%)" per running scan of the map, joined by
// ", ") and, while the map reports scanning, a five-part status bar of the scans' progress. It
// also keeps the last discovery dialog the window opened and, when that dialog asked for it,
// starts the layout once each time the map's scans have all ended. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/control/StatusBar.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class BaseObject;
class DiscoverDialog;
class NetMapWindow;

class MapScanStatus final : public RefCounted {
 public:
  static constexpr int parts = 5;

  struct Part {
    string text;
    uint32_t progress = 0;
    int width = 0;
  };

  // The window's change of the scan entries; `removing` is the entry this very change removes.
  void update(NetMapWindow* window, BaseObject const* removing);
  // The window opened a discovery dialog: it is the one whose flag decides the layout.
  void setDialog(DiscoverDialog* dialog);
  // The window is going: its status bar and dialog with it.
  void clear();

  string const& text() const { return text_; }
  StatusBar* statusBar() const { return bar_; }
  Part const& part(int i) const { return parts_[i]; }
  bool layoutWanted() const { return layoutWanted_; }
  bool scanSeen() const { return scanSeen_; }
  // How often the end of the scans opened the layout dialog.
  unsigned layoutsStarted() const { return layoutsStarted_; }

 protected:
  ~MapScanStatus() override;

 private:
  void showParts(int entries);

  string text_;
  Part parts_[parts];
  ref_ptr<StatusBar> bar_;
  ref_ptr<DiscoverDialog> dialog_;
  bool layoutWanted_ = false;
  bool scanSeen_ = false;
  unsigned layoutsStarted_ = 0;
};
