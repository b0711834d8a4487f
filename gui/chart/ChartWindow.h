// ChartWindow: a chart pane with its toolbar ("Settings" when the window has a settings action,
// "Export" with the picture formats, and a zoom row of a slider and an interval box), a context
// menu for the legend position, the interval, the toolbar and the scroll bar, and the settings
// kept between runs ("interval", "toolbar", "scrollbar", "legend"). GUI thread only.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/MemberListener.h"
#include "base/OldMessage.h"
#include "base/RefCounted.h"
#include "base/Subscription.h"
#include "common/object/ArrayEnum.h"
#include "common/object/IConvertor.h"
#include "gui/chart/ChartPane.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/value/SliderControl.h"
#include "gui/window/Persistent.h"
#include "runtime/Vector.h"

namespace chart_window {
inline constexpr int settingsItem = 200;
inline constexpr int exportItem = 201;
// Context menu ids.
inline constexpr int all = -1;
inline constexpr int scaleMenu = -2;
inline constexpr int legendMenu = -3;
inline constexpr int toolbarItem = -4;
inline constexpr int legendHidden = -5;  // to -9: legend positions 0 to 4
inline constexpr int scrollbarItem = -10;
inline constexpr int sliderMaximum = 200;

// The interval box's entries: "all" (0), the preset intervals (id: seconds), the end.
extern MapEntry const intervalEntries[30];
}  // namespace chart_window

class ChartWindow final : public RefCounted, public IPersistent {
 public:
  ChartWindow(IBase* parent, ChartDrawer* drawer, function<void()> settings = function<void()>());

  // Slider positions 0 to 199 run from 10 seconds to just under 1000 days on a log scale; 200 is
  // everything (0).
  static double sliderToInterval(int position);
  static int intervalToSlider(double seconds);

  // The pane's interval (0: everything), with the box and the slider showing it.
  void setInterval(double seconds);
  void buildToolbar();
  void removeToolbar();

  // The context menu as shown on a right click, and what a choice in it does.
  ref_ptr<IMenu> makeContextMenu();
  void onMenuChoice(int itemId);
  // The picture in the format, through the save dialog, suggested as "chart".
  void exportAs(int format);

  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  BorderPane* border() const { return border_; }
  ChartPane* pane() const { return pane_; }
  Toolbar* toolbar() const { return toolbar_; }
  SliderControl* slider() const { return slider_; }
  ComboBox* intervalBox() const { return box_; }
  bool toolbarShown() const { return toolbarShown_; }
  // The menu of the "Export" item while it is open.
  IMenu* exportMenu() const { return exportMenu_; }

 private:
  ~ChartWindow() override;
  void onContext(IEvent*);
  void onMenu(IEvent* event);
  void onExportMenu(IEvent* event);
  void onToolbarItem(IEvent* event);
  void onSlider(IEvent*);
  void onBoxChosen(IEvent*);
  void onBoxTyped(IEvent*);
  // The box's text for an interval: "all" for everything.
  string intervalText(double seconds) const;

  function<void()> settings_;
  ref_ptr<BorderPane> border_;
  ref_ptr<FlowPane> row_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ChartDrawer> drawer_;
  ref_ptr<ChartPane> pane_;
  ref_ptr<PopupRequest> popup_;
  ref_ptr<IMenu> exportMenu_;
  vector<ref_ptr<Subscription>> subscriptions_;
  vector<ref_ptr<Subscription>> toolbarSubscriptions_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<Label> zoomLabel_;
  ref_ptr<SliderControl> slider_;
  ref_ptr<ComboBox> box_;
  ref_ptr<IConvertor> intervalConvertor_;
  bool toolbarShown_ = false;
};
