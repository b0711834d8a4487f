// ChartWindow: the toolbar and its zoom row, the context menu and the settings.
#include "gui/chart/ChartWindow.h"

#include <cfloat>
#include <cmath>

#include "common/convert/TimeConvertors.h"
#include "drawing/Drawer.h"
#include "runtime/Ostream.h"

namespace chart_window {
// The ids are the seconds themselves, so a chosen entry needs no lookup. The entry with the null
// name ends the loop in makeContextMenu and has to stay last, and the array size, which the header
// repeats, counts it.
MapEntry const intervalEntries[30] = {
    {0, "all"},
    {10, "00:00:10"},
    {20, "00:00:20"},
    {30, "00:00:30"},
    {60, "00:01:00"},
    {120, "00:02:00"},
    {180, "00:03:00"},
    {240, "00:04:00"},
    {300, "00:05:00"},
    {600, "00:10:00"},
    {900, "00:15:00"},
    {1200, "00:20:00"},
    {1800, "00:30:00"},
    {2700, "00:45:00"},
    {3600, "01:00:00"},
    {7200, "02:00:00"},
    {10800, "03:00:00"},
    {21600, "06:00:00"},
    {43200, "12:00:00"},
    {86400, "24:00:00"},
    {172800, "2d 00:00:00"},
    {259200, "3d 00:00:00"},
    {604800, "7d 00:00:00"},
    {1209600, "14d 00:00:00"},
    {2592000, "30d 00:00:00"},
    {5184000, "60d 00:00:00"},
    {7776000, "90d 00:00:00"},
    {15552000, "180d 00:00:00"},
    {31536000, "365d 00:00:00"},
    {0, nullptr},
};
}  // namespace chart_window

using namespace chart_window;

namespace {
// log10 of 8,640,000: the slider's 200 steps span 10 seconds to 1000 days.
constexpr double sliderDecades = 6.936513742478893;
// Indexed by the drawer's legend position, 0 to 4.
char const* const legendNames[] = {"Hidden", "Top", "Bottom", "Left", "Right"};

// A stored or typed interval brought into range: not a number or negative means everything.
double saneInterval(double seconds) {
  if (!(seconds >= 0))
    return 0;
  return seconds > DBL_MAX ? DBL_MAX : seconds;
}
}  // namespace

// Each step multiplies the interval by about 1.083. Position 0 gives 10 seconds and position 100
// about 29,394, a little over 8 hours. The formula would give 1000 days at 200, but that position
// is taken for everything.
double ChartWindow::sliderToInterval(int position) {
  if (position >= sliderMaximum)
    return 0;
  return std::pow(10.0, position * sliderDecades / sliderMaximum + 1);
}

// The inverse of sliderToInterval, cut down to a whole step: 3600 seconds gives 73.7 and so
// position 73, which by itself stands for about 3403 seconds. Intervals under 10 seconds sit at 0,
// and those of 1000 days or more share the last position with everything.
int ChartWindow::intervalToSlider(double seconds) {
  if (seconds == 0 || seconds >= DBL_MAX || !(seconds > 0))
    return sliderMaximum;
  double const v = std::trunc((std::log10(seconds) - 1) / sliderDecades * sliderMaximum);
  return v < 0 ? 0 : v > sliderMaximum ? sliderMaximum : int(v);
}

ChartWindow::ChartWindow(IBase* parent, ChartDrawer* drawer, function<void()> settings)
    : settings_(std::move(settings)),
      drawer_(drawer),
      intervalConvertor_(newTimeInterval64Convertor(0, 0xFFFFFFFFu, 1)) {
  border_ = createBorderPane(parent, 0, 0);
  if (!border_)
    return;
  pane_ = new ChartPane(border_, drawer, Point{100, 100});
  border_->setCenter(pane_);
  // Kept apart from the toolbar's subscriptions, because those end each time the toolbar is
  // removed while this one lasts as long as the window.
  subscriptions_.push_back(subscribe(pane_->contextEvent(), makeListener(this, &ChartWindow::onContext)));
  persistence_ = createPersistentDependence(border_, this);
  buildToolbar();
  setInterval(0);
}

ChartWindow::~ChartWindow() {
  subscriptions_.clear();
  toolbarSubscriptions_.clear();
  popup_ = nullptr;
  persistence_ = nullptr;
}

string ChartWindow::intervalText(double seconds) const {
  if (seconds == 0 || seconds >= DBL_MAX)
    return "all";
  // 1.8e19 is just below 2^64 (about 1.845e19), so the conversion to an unsigned 64-bit integer is
  // never out of range.
  uint64_t whole = seconds >= 1.8e19 ? UINT64_MAX : uint64_t(seconds);
  return intervalConvertor_->toString(&whole);
}

// The pane is set first and holds the value that counts; the box and the slider exist only while
// the toolbar does. The box text is floored because the pane keeps whole seconds: 90.7 is shown as
// 90.
void ChartWindow::setInterval(double seconds) {
  seconds = saneInterval(seconds);
  pane_->setInterval(seconds);
  if (box_)
    box_->setText(intervalText(std::floor(seconds)));
  if (slider_) {
    int32_t const position = intervalToSlider(seconds);
    slider_->setValue(&position);
  }
}

// row_ also serves as the mark that the toolbar exists, so a second call changes nothing and load
// can call this whatever the current state.
void ChartWindow::buildToolbar() {
  if (row_ || !border_)
    return;
  row_ = createFlowPane(border_, 6);
  if (!row_)
    return;
  border_->setTop(row_);
  toolbar_ = createToolbar(row_, false);
  if (toolbar_) {
    toolbar_->setMargins(2, 2, 2, 2);
    row_->add(toolbar_->getWindow());
    if (settings_) {
      toolbar_->addItem(settingsItem, "Settings", nullptr, nullptr, string());
      toolbarSubscriptions_.push_back(
          subscribe(toolbar_->itemEvent(settingsItem), makeListener(this, &ChartWindow::onToolbarItem)));
    }
    toolbar_->addItem(exportItem, "Export", nullptr, nullptr, string());
    toolbar_->setItemDropDown(exportItem, true);
    toolbarSubscriptions_.push_back(
        subscribe(toolbar_->itemEvent(exportItem), makeListener(this, &ChartWindow::onToolbarItem)));
  }
  zoomLabel_ = createLabel(row_, "Zoom:", false);
  if (zoomLabel_)
    row_->add(windowOf(zoomLabel_));
  slider_ = createSliderControl(row_, 0, sliderMaximum);
  if (slider_) {
    row_->add(slider_->getWindow());
    toolbarSubscriptions_.push_back(
        subscribe(slider_->changeEvent(), makeListener(this, &ChartWindow::onSlider)));
  }
  box_ = createComboBox(row_, getMapEntryEnum(intervalEntries), true, false, nullptr, -1, -1);
  if (box_) {
    row_->add(box_->getWindow());
    toolbarSubscriptions_.push_back(
        subscribe(box_->selectionEvent(), makeListener(this, &ChartWindow::onBoxChosen)));
    toolbarSubscriptions_.push_back(
        subscribe(box_->editChangeEvent(), makeListener(this, &ChartWindow::onBoxTyped)));
  }
  toolbarShown_ = true;
  // The new controls know nothing of the current interval, so it is read back from the pane and
  // written to them.
  setInterval(pane_->interval());
  border_->getWindow()->layout();
}

// The subscriptions end first, so that no control can call back while it is being taken down. The
// row then leaves the border before its window is destroyed, and the child windows go with it.
// Clearing the pointers matters as well: setInterval and the handlers test box_ and slider_, and
// buildToolbar tests row_.
void ChartWindow::removeToolbar() {
  if (!row_)
    return;
  toolbarSubscriptions_.clear();
  border_->setTop(nullptr);
  if (row_->getWindow())
    row_->getWindow()->destroy();
  row_ = nullptr;
  toolbar_ = nullptr;
  zoomLabel_ = nullptr;
  slider_ = nullptr;
  box_ = nullptr;
  toolbarShown_ = false;
  border_->getWindow()->layout();
}

// Both toolbar items report here and are told apart by id; whatever isn't the settings item opens
// the export menu.
void ChartWindow::onToolbarItem(IEvent* event) {
  auto* e = static_cast<ToolbarEvent*>(event);
  if (e->getItemId() == settingsItem) {
    if (settings_)
      settings_();
    return;
  }
  ref_ptr<Menu> menu = createPopupMenu();
  // The menu ids are the format numbers, so onExportMenu can pass its id straight to exportAs.
  for (int format = export_format::bmp; format <= export_format::svg; ++format)
    menu->addItem(unsigned(format), export_format::description(format), false);
  exportMenu_ = menu.get();
  popup_ = showPopupMenu(menu, makeListener(this, &ChartWindow::onExportMenu), e->getPoint(), 0);
}

void ChartWindow::onExportMenu(IEvent* event) {
  exportMenu_ = nullptr;
  int const format = int(static_cast<MenuEvent*>(event)->getItemId());
  // An id of 0 stands for a menu closed without a choice.
  if (format != 0)
    exportAs(format);
}

void ChartWindow::exportAs(int format) {
  // The picture gets the size of the pane's client area, so it has the proportions seen on screen.
  Rect const r = pane_->getWindow() ? pane_->getWindow()->getClientRect() : Rect();
  drawer_->exportImage(format, Point{r.right - r.left, r.bottom - r.top}, "chart", pane_->getHandle());
}

// Sets the pane directly and leaves the slider alone, since a round trip could move it under the
// user's hand: position 73 is about 3402.7 seconds, the pane keeps 3402, and intervalToSlider
// would turn that into 72. The box shows the pane's floored value.
void ChartWindow::onSlider(IEvent*) {
  int32_t position = 0;
  slider_->getValue(&position);
  double const interval = sliderToInterval(position);
  pane_->setInterval(interval);
  if (box_)
    box_->setText(intervalText(pane_->interval()));
}

void ChartWindow::onBoxChosen(IEvent*) {
  uint32_t seconds = 0;
  if (!box_ || !box_->getSelectedId(&seconds))
    return;
  // The entry's id is its number of seconds, and 0 for "all" is the pane's own value for
  // everything.
  pane_->setInterval(seconds);
  if (slider_) {
    int32_t const position = intervalToSlider(seconds);
    slider_->setValue(&position);
  }
}

// Runs on each edit, so half-typed text is normal: until it is valid, the pane and the slider keep
// their last values. The box is never rewritten here, which would disturb the typing.
void ChartWindow::onBoxTyped(IEvent*) {
  if (!box_)
    return;
  string const text = box_->getWindow()->getTrimmedText();
  if (text == "all") {
    pane_->setInterval(0);
  } else {
    if (!intervalConvertor_->isValid(text))
      return;
    uint64_t seconds = 0;
    intervalConvertor_->fromString(&seconds, text);
    pane_->setInterval(double(seconds));
  }
  if (slider_) {
    int32_t const position = intervalToSlider(pane_->interval());
    slider_->setValue(&position);
  }
}

ref_ptr<IMenu> ChartWindow::makeContextMenu() {
  ref_ptr<Menu> menu = createPopupMenu();
  ref_ptr<Menu> legend = createPopupMenu();
  int const position = drawer_->getLegendPosition();
  // Position i gets the id legendHidden - i, so "Right" (4) is -9. onMenuChoice undoes this with
  // -5 - (-9) = 4.
  for (int i = 0; i < 5; ++i)
    legend->addItem(unsigned(legendHidden - i), legendNames[i], i == position);
  menu->addSubmenu(unsigned(legendMenu), "Legend", legend, nullptr);
  ref_ptr<Menu> scale = createPopupMenu();
  double const interval = pane_->interval();
  bool const everything = interval == 0 || interval >= DBL_MAX;
  scale->addItem(unsigned(all), "all", everything);
  // Starts after the first entry, because its id 0 would read as no choice in onMenu; "all" was
  // added above with an id of its own. An entry is ticked only on an exact match, so an interval
  // of 3402 from the slider ticks none.
  for (MapEntry const* e = intervalEntries + 1; e->name; ++e)
    scale->addItem(e->id, e->name, !everything && interval == e->id);
  menu->addSubmenu(unsigned(scaleMenu), "Scale", scale, nullptr);
  menu->addItem(unsigned(toolbarItem), "Toolbar", toolbarShown_);
  menu->addItem(unsigned(scrollbarItem), "Scrollbar", pane_->scrollbarShown());
  return ref_ptr<IMenu>(menu.get());
}

void ChartWindow::onContext(IEvent*) {
  ref_ptr<IMenu> menu = makeContextMenu();
  popup_ = showPopupMenu(menu, makeListener(this, &ChartWindow::onMenu), Point{0, 0}, 0);
}

void ChartWindow::onMenu(IEvent* event) {
  unsigned const id = static_cast<MenuEvent*>(event)->getItemId();
  // The cast to int restores the negative ids, which the menu carries as large unsigned numbers.
  if (id != 0)
    onMenuChoice(int(id));
}

// Negative ids are commands and positive ones are intervals in seconds, so a new preset needs only
// a table entry. The ids of the two submenus match no branch and do nothing.
void ChartWindow::onMenuChoice(int itemId) {
  if (itemId <= legendHidden && itemId >= legendHidden - 4) {
    drawer_->setLegendPosition(legendHidden - itemId);
  } else if (itemId == all) {
    setInterval(0);
  } else if (itemId == toolbarItem) {
    if (toolbarShown_)
      removeToolbar();
    else
      buildToolbar();
  } else if (itemId == scrollbarItem) {
    pane_->setScrollbarShown(!pane_->scrollbarShown());
  } else if (itemId > 0) {
    cout << "id: " << itemId << '\n';
    setInterval(itemId);
  }
}

void ChartWindow::save(OldMessage& message) {
  message.setDouble("interval", pane_->interval());
  message.setBool("toolbar", toolbarShown_);
  message.setBool("scrollbar", pane_->scrollbarShown());
  message.setU32("legend", uint32_t(drawer_->getLegendPosition()));
}

// Each setting falls back to its current value, so a message lacking some of them changes only the
// others.
void ChartWindow::load(OldMessage const& message) {
  double const interval = saneInterval(message.getDouble("interval", pane_->interval()));
  bool const toolbar = message.getBool("toolbar", toolbarShown_);
  pane_->setScrollbarShown(message.getBool("scrollbar", pane_->scrollbarShown()));
  // A position beyond 4 (a damaged views file) is brought to the last one.
  uint32_t legend = message.getU32("legend", uint32_t(drawer_->getLegendPosition()));
  if (legend > 4)
    legend = 4;
  if (toolbar)
    buildToolbar();
  else
    removeToolbar();
  // Comes after the toolbar is built or removed, so that a newly built box and slider show the
  // loaded interval and not the pane's earlier one.
  setInterval(interval);
  drawer_->setLegendPosition(int(legend));
}
