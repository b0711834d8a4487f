// NetMapWindow's construction, toolbar, zoom, layer, scrolling, cursors, keys, paint and
// persistence (NetMapWindow.h); the pointer gestures are in NetMapGestures.cpp.
#include "client/map/NetMapWindow.h"

#include <algorithm>

#include "base/MemberListener.h"
#include "client/map/DiscoverDialog.h"
#include "client/map/MapScanStatus.h"
#include "client/map/MapWizards.h"
#include "client/map/NetMapOverview.h"
#include "client/object/FindBar.h"
#include "common/confirm/Confirmer.h"
#include "common/object/ArrayEnum.h"
#include "common/types/Config.h"
#include "gui/control/ComboBox.h"
#include "gui/control/Control.h"
#include "gui/control/Label.h"
#include "gui/control/Menu.h"
#include "gui/control/Toolbar.h"
#include "gui/draw/GdiObjects.h"
#include "gui/draw/ResourceImages.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/transfer/ClipboardTypeWatcher.h"
#include "gui/window/WindowClasses.h"
#include "message/Ids.h"
#include "platform/WinGdi.h"
#include "runtime/Ostream.h"

namespace {

// Runs a map's window: builds the toolbar and canvas, turns window messages into zoom, scroll,
// cursor and menu actions, and saves zoom and layer. The paths share zoomChoice_ (the chosen
// entry, possibly Fit), visible_ (the part of the canvas left by the scroll bars) and the drawer's
// origin, counted in zoomed pixels. updateScrollBars() computes visible_ and limits the origin
// again, scrollBy() moves the origin, and paint() reports the result to the overview and serves a
// waiting showElement() request. Toolbar and boxes are null in an embedded window. teardown() lets
// go of everything that refers back to the window.
MapEntry const zoomEntries[] = {{10, "10%"},   {25, "25%"},   {33, "33%"},
                                {50, "50%"},   {75, "75%"},   {100, "100%"},
                                {200, "200%"}, {400, "400%"}, {NetMapWindow::fit, "Fit"},
                                {0, nullptr}};
MapEntry const layerEntries[] = {{0, "links"}, {1, "dependencies"}, {0, nullptr}};
// Has to stay in ascending order, because zoomStep() searches it from the front. Its values are
// also entries of the selector, so a step can be shown there; zoomTableSize must match the number
// of values.
constexpr uint32_t zoomTable[] = {10, 25, 33, 50, 75, 100, 200, 400};
constexpr int zoomTableSize = 8;

// The add menu's bitmaps, loaded once and shared by every map window.
Bitmap* mapMenuBitmap(uint32_t id) {
  // Created at the first request. The extra reference is not given back, so the images last as
  // long as the program.
  static ResourceImages* images = [] {
    ResourceImages* made = createResourceImages(GetModuleHandleW(nullptr));
    made->addRef();
    return made;
  }();
  return images->getMenuBitmap(id);
}

constexpr uint32_t saveDelayMs = 1000;

}  // namespace

// An embedded window starts at Fit and ignores the map's default zoom; any other starts at 100
// until the map's own default or a saved state replaces it. Without a pane or canvas the
// constructor stops early, leaving constructed_ false and the map not started, so other methods
// have to test canvas_.
NetMapWindow::NetMapWindow(Session* session, IBase* parent, NetworkMap* map, bool embedded)
    : NetMapDrawer(session, map ? map->getId() : BaseObject::noId),
      PanelBase(parent),
      embedded_(embedded),
      openedName_(map ? map->name() : string()),
      defaultZoomPending_(!embedded),
      subscriptions_(createSubscriptionList()),
      zoomChoice_(embedded ? fit : 100) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  openHand_ = loadCursor(instance, 2083);
  closedHand_ = loadCursor(instance, 2084);
  arrow_ = loadSystemCursor(IDC_ARROW);
  // In the order of the tool ids from map_tool::device to map_tool::dependency: applyCursor() uses
  // the distance from the first id as the index.
  uint32_t const toolCursorIds[6] = {2063, 2062, 2064, 2065, 2066, 2067};
  for (int i = 0; i < 6; ++i)
    toolCursors_[i] = loadCursor(instance, toolCursorIds[i]);
  if (!pane())
    return;
  if (!embedded_)
    buildToolbar(pane());
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
  canvas_ = createCanvasWindow(pane(), this, style, embedded_ ? 0 : WS_EX_STATICEDGE, true, false);
  if (!canvas_)
    return;
  // The canvas counts the window from here on.
  constructed_ = true;
  canvas_->setHScrollRange(0, 0, true);
  canvas_->setVScrollRange(0, 0, true);
  canvas_->show(true);
  pane()->setCenter(static_cast<IWindow*>(canvas_.get()));
  if (toolRow_)
    pane()->setTop(static_cast<IWindow*>(toolRow_->getInterface(1)));
  start();
  // start() can find the map already loaded. Its default zoom is then applied here, and clearing
  // defaultZoomPending_ first keeps onMapLoaded() from applying it again.
  if (!loading()) {
    if (defaultZoomPending_ && netMap()) {
      defaultZoomPending_ = false;
      zoomChoice_ = heldZoom(netMap()->defaultZoom);
      zoomTo(zoomChoice_);
      if (zoomBox_)
        zoomBox_->setSelectedId(zoomChoice_);
    }
    onMapLoaded();
  }
}

NetMapWindow::~NetMapWindow() = default;

string NetMapWindow::getTitle() {
  // One map has one title, its name: before its object was found the type's name showed
  // ("Network Map"), and the panel's caption kept it after the map had loaded.
  if (netMap())
    return netMap()->name();
  return openedName_.empty() ? string("Network Map") : openedName_;
}

// A control that could not be created is simply left out; toolbar_, layerBox_ and zoomBox_ are
// therefore tested wherever they are used later.
void NetMapWindow::buildToolbar(IBase* parent) {
  toolRow_ = createFlowPane(parent, 6);
  if (!toolRow_)
    return;
  toolbar_ = createToolbar(toolRow_, false);
  if (toolbar_) {
    Toolbar* t = toolbar_;
    t->setMargins(2, 2, 2, 2);
    t->addItem(map_tool::add, "Add", programImage(2003), programImage(2020), "Add");
    t->setItemDropDown(map_tool::add, true);
    t->addItem(map_tool::remove, "Remove", programImage(2004), programImage(2021), "Remove");
    t->addIconItem(map_tool::copy, "Copy", programImage(2121), nullptr);
    t->addIconItem(map_tool::paste, "Paste", programImage(2122), nullptr);
    // Nothing is selected yet; onSelectionChanged() enables Remove and Copy with the first
    // selection.
    t->setItemEnabled(map_tool::remove, false);
    t->setItemEnabled(map_tool::copy, false);
    t->setItemEnabled(map_tool::paste, false);
    t->addSpacer(500);
    t->addIconItem(map_tool::lock, "Lock", programImage(2109), nullptr);
    t->addIconItem(map_tool::grab, "Grab", programImage(2082), nullptr);
    t->addIconItem(map_tool::select, "Select", programImage(2050), nullptr);
    t->setItemChecked(map_tool::select, true);
    t->addSpacer(510);
    t->addItem(map_tool::settings, "Settings", nullptr, nullptr, string());
    t->addSpacer(512);
    t->addItem(map_tool::discover, "Discover", nullptr, nullptr, string());
    t->addItem(map_tool::tools, "Tools", nullptr, nullptr, string());
    t->setItemDropDown(map_tool::tools, true);
    t->addSpacer(517);
    t->addIconItem(map_tool::find, "Find", programImage(2110), nullptr);
    t->addSpacer(519);
    t->addIconItem(map_tool::alignLine, "Align In Line", programImage(2080), nullptr);
    t->addIconItem(map_tool::alignArc, "Align In Arc", programImage(2081), nullptr);
    toolRow_->add(t->getWindow());
    // One listener serves the whole toolbar and tells the items apart by id. A new item has to be
    // added to this list too, or its clicks reach nobody.
    for (int id : {map_tool::add, map_tool::remove, map_tool::copy, map_tool::paste, map_tool::lock,
                   map_tool::grab, map_tool::select, map_tool::settings, map_tool::discover, map_tool::tools,
                   map_tool::find, map_tool::alignLine, map_tool::alignArc})
      subscriptions_->add(t->itemEvent(id), makeListener(this, &NetMapWindow::onToolbarItem));
  }
  if (Label* label = createLabel(toolRow_, "Layer:", false))
    toolRow_->add(static_cast<IWindow*>(label->getInterface(1)));
  layerBox_ = createComboBox(toolRow_, getMapEntryEnum(layerEntries), false, false, nullptr, -1, -1);
  if (layerBox_) {
    layerBox_->setAutoWidth(true);
    layerBox_->setSelectedId(0);
    toolRow_->add(layerBox_->getWindow());
    subscriptions_->add(layerBox_->selectionEvent(), makeListener(this, &NetMapWindow::onLayerChosen));
  }
  if (Label* label = createLabel(toolRow_, "Zoom:", false))
    toolRow_->add(static_cast<IWindow*>(label->getInterface(1)));
  zoomBox_ = createComboBox(toolRow_, getMapEntryEnum(zoomEntries), false, false, nullptr, -1, -1);
  if (zoomBox_) {
    zoomBox_->setAutoWidth(true);
    zoomBox_->setSelectedId(zoomChoice_);
    toolRow_->add(zoomBox_->getWindow());
    subscriptions_->add(zoomBox_->selectionEvent(), makeListener(this, &NetMapWindow::onZoomChosen));
  }
}

// Moves the check mark from the old mode to the new one, so that one mode is active at a time. The
// modes from the add menu have no toolbar item of their own; the cursor shows them.
void NetMapWindow::setToolMode(int tool) {
  if (tool == tool_)
    return;
  if (toolbar_) {
    toolbar_->setItemChecked(tool_, false);
    toolbar_->setItemChecked(tool, true);
  }
  tool_ = tool;
}

void NetMapWindow::onToolbarItem(IEvent* event) {
  if (loading())
    return;
  ToolbarEvent* e = static_cast<ToolbarEvent*>(event);
  switch (e->getItemId()) {
    case map_tool::add: {
      ref_ptr<Menu> menu = createPopupMenu();
      if (!menu)
        return;
      menu->addImageItem(map_tool::device, "Device", mapMenuBitmap(2054));
      // Device is offered in both layers. The other kinds depend on the layer: networks, submaps,
      // static items and links in layer 0, dependencies in layer 1.
      if (layer() == 0) {
        menu->addImageItem(map_tool::network, "Network", mapMenuBitmap(2053));
        menu->addImageItem(map_tool::submap, "Submap", mapMenuBitmap(2055));
        menu->addImageItem(map_tool::staticItem, "Static", mapMenuBitmap(2060));
        menu->addImageItem(map_tool::link, "Link", mapMenuBitmap(2051));
      } else {
        menu->addImageItem(map_tool::dependency, "Dependency", mapMenuBitmap(2052));
      }
      addMenu_ = showPopupMenu(menu, makeListener(this, &NetMapWindow::onAddMenu), e->getPoint(), 0);
      break;
    }
    case map_tool::remove:
      removeSelection();
      break;
    case map_tool::copy:
      copySelection();
      break;
    case map_tool::paste:
      pasteClipboard();
      break;
    case map_tool::lock:
      toggleLock();
      break;
    case map_tool::settings:
      openSettings();
      break;
    case map_tool::discover:
      openDiscovery(false);
      break;
    case map_tool::tools:
      openToolsMenu(e->getPoint());
      break;
    case map_tool::find:
      toggleFindBar();
      break;
    // Grab, Select and the two align items arrive here: their item ids serve directly as tool
    // modes.
    default:
      setToolMode(e->getItemId());
      break;
  }
}

void NetMapWindow::onAddMenu(IEvent* event) {
  addMenu_ = nullptr;
  unsigned id = static_cast<MenuEvent*>(event)->getItemId();
  // Relies on the ids of the add menu's tools being consecutive; an id outside that range leaves
  // the current tool alone.
  if (id >= unsigned(map_tool::device) && id <= unsigned(map_tool::dependency))
    setToolMode(int(id));
}

void NetMapWindow::onZoomChosen(IEvent*) {
  uint32_t value = 0;
  if (!zoomBox_ || !zoomBox_->getSelectedId(&value))
    return;
  // Stored before zooming, because onExtentChanged() reads it: with Fit still in place, a change
  // of extent would fit the map again and undo the chosen percentage.
  zoomChoice_ = value;
  zoomTo(value);
  startSaveTimer();
}

void NetMapWindow::onLayerChosen(IEvent*) {
  uint32_t value = 0;
  if (!layerBox_ || !layerBox_->getSelectedId(&value))
    return;
  setLayer(int(value));
  startSaveTimer();
}

void NetMapWindow::startSaveTimer() {
  // The first change starts the timer and later ones within the second share it, so a quick run
  // through several zooms is announced once.
  if (saveTimer_ && saveTimer_->queued())
    return;
  saveTimer_ = new Timer(saveDelayMs, [this] {
    // A listener of the state change may drop the window; hold keeps it until the callback ends.
    ref_ptr<NetMapWindow> hold = this;
    saveTimer_ = nullptr;
    fireStateChanged();
  });
}

// Zoom

Point NetMapWindow::clientSize() const {
  // The drawable area: 802x602 gives 800x600, while an embedded window uses its whole client area.
  // Without a canvas it is 0x0, and the lower limit keeps a tiny window from going negative.
  Rect r = canvas_ ? canvas_->getClientRect() : Rect();
  Point size = r.size();
  if (!embedded_)
    size = Point{size.x - 2, size.y - 2};
  return size.max(0, 0);
}

// Takes the tighter side and then one percent less, which leaves a small margin. An 800x600 window
// over a 1000x500 map gives 80 and 120, so the zoom is 79 and the picture 790 pixels wide.
void NetMapWindow::fitZoom(Point windowSize, Point extent) {
  int64_t ex = extent.x < 1 ? 1 : extent.x;
  int64_t ey = extent.y < 1 ? 1 : extent.y;
  int64_t zx = int64_t(windowSize.x) * 100 / ex;
  int64_t zy = int64_t(windowSize.y) * 100 / ey;
  int64_t z = (zx < zy ? zx : zy) - 1;
  if (z < 1)
    z = 1;
  // A window of many thousand pixels over a map of one unit: the zoom stays in 32 bits and its
  // picture within the drawer's limits.
  if (z > 100000)
    z = 100000;
  setZoom(uint32_t(z), Point{});
}

// Used for zooms from outside, the map's default and the saved state. A percentage that is not in
// the selector, such as 37, passes; one out of range becomes 100.
uint32_t NetMapWindow::heldZoom(uint32_t percent) {
  // A value neither "Fit" nor in the selector's range would overflow the drawer's scaling, or
  // make its first paint draw a picture billions of pixels wide for hours.
  if (percent != fit && (percent < 1 || percent > 400))
    return 100;
  return percent;
}

void NetMapWindow::zoomTo(uint32_t percent) {
  if (percent != fit) {
    // About the centre of the part of the window that the map covers. Around the window's
    // centre, a map narrower or shorter than the window (a fitted one) was zoomed about a point
    // past its end, and going from "Fit" to 10 % threw the view to the map's far end.
    Point const o = origin();
    Point const extent = viewExtent();
    // How much of the window the map covers from the origin on. For an 800x600 window and a map
    // 400 wide and 600 high at origin 0 that is 400x600, so the zoom goes about 200,300. When the
    // map fills the window, 0,0 is passed on; the lower limit of 1 keeps a thin sliver from
    // producing that same point.
    int64_t const shownX = std::min<int64_t>(visible_.x, int64_t(extent.x) - o.x);
    int64_t const shownY = std::min<int64_t>(visible_.y, int64_t(extent.y) - o.y);
    Point at{};
    if (shownX > 0 && shownY > 0 && (shownX < visible_.x || shownY < visible_.y))
      at = Point{int32_t(std::max<int64_t>(shownX / 2, 1)), int32_t(std::max<int64_t>(shownY / 2, 1))};
    setZoom(percent, at);
    return;
  }
  Point view = viewExtent();
  // Nothing is laid out yet, so there is no size to fit. zoomChoice_ is already Fit, and
  // onExtentChanged() does the work once there is an extent.
  if (view.x <= 0 && view.y <= 0)
    return;
  // viewExtent() is in pixels at the current zoom, but fitZoom() wants map units: at 200 percent a
  // view 1000 pixels wide is 500 units.
  Point extent = fromScreen(view.max(0, 0)).max(1, 1);
  fitZoom(clientSize(), extent);
}

// Keeps a fitted map fitted when the window or the map changes size. A fixed percentage is left as
// it is.
void NetMapWindow::onExtentChanged(Point windowSize, Point extent) {
  if (zoomChoice_ == fit)
    fitZoom(windowSize.max(1, 1), extent.max(1, 1));
}

// Moves by whole entries of zoomTable, about the given client point. The current zoom need not be
// in the table, since Fit produces values in between.
void NetMapWindow::zoomStep(int steps, Point clientPoint) {
  if (steps == 0)
    return;
  uint32_t z = zoom();
  int i = 0;
  // Stops at the first entry not below the current zoom. For 60 that is 75, for 100 it is 100
  // itself, and above 400 it is one past the end, which the limits below bring back.
  while (i < zoomTableSize && zoomTable[i] < z)
    ++i;
  int64_t index = i;
  if (steps > 0) {
    index += steps;
    // Between two entries, i already points at the next larger one, so the first step up is spent
    // on reaching it: 60 goes to 75, not 100. Going down needs no correction, as the entry before
    // i is the next smaller one: 60 goes to 50.
    if (i < zoomTableSize && z < zoomTable[i])
      --index;
    if (index > zoomTableSize - 1)
      index = zoomTableSize - 1;
  } else {
    index += steps;
    if (index < 0)
      index = 0;
  }
  uint32_t entry = zoomTable[index];
  // Already there, for instance at the end of the table: the choice stays as it was and nothing is
  // saved.
  if (entry == z)
    return;
  // Leaves Fit before the zoom changes, for the same reason as in onZoomChosen().
  zoomChoice_ = entry;
  if (zoomBox_)
    zoomBox_->setSelectedId(entry);
  setZoom(entry, clientPoint);
  startSaveTimer();
}

// Persistence

void NetMapWindow::save(OldMessage& message) {
  // The choice is saved, not the current percentage, so that Fit comes back as Fit in a window of
  // another size.
  message.setU32("zoomLevel", zoomChoice_);
  message.setU32("layer", uint32_t(layer()));
  PanelBase::save(message);
}

void NetMapWindow::load(OldMessage const& message) {
  PanelBase::load(message);
  // A saved state wins over the map's default zoom. If the map arrives only after this call,
  // onMapLoaded() would otherwise overwrite the restored zoom.
  defaultZoomPending_ = false;
  uint32_t zoom = heldZoom(message.getU32("zoomLevel", 100));
  zoomChoice_ = zoom;
  zoomTo(zoom);
  if (zoomBox_)
    zoomBox_->setSelectedId(zoom);
  uint32_t layerValue = message.getU32("layer", 0);
  // Layers 0 and 1 exist; any other saved value falls back to the links layer.
  if (layerValue > 1)
    layerValue = 0;
  setLayer(int(layerValue));
  if (layerBox_)
    layerBox_->setSelectedId(layerValue);
}

// Scrolling

void NetMapWindow::updateScrollBars() {
  if (!canvas_)
    return;
  // The client area as it is without the bars, so that showing them does not shrink what the
  // next computation starts from.
  Point client = canvas_->getClientRect().size();
  client.x += vShown_ ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  client.y += hShown_ ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  // s is the room without scroll bars, r the room left when both are shown.
  Point s{client.x - 2 * GetSystemMetrics(SM_CXBORDER), client.y - 2 * GetSystemMetrics(SM_CYBORDER)};
  Point r{s.x - GetSystemMetrics(SM_CXVSCROLL), s.y - GetSystemMetrics(SM_CYHSCROLL)};
  s = s.max(0, 0);
  r = r.max(0, 0);
  Point extent = viewExtent().max(0, 0);
  bool horizontal = false, vertical = false;
  // Once one bar is needed it takes room from the other direction. With s 800x600, bars 17 wide
  // and a map of 790x700, the height needs a vertical bar; that leaves 783, so 790 needs a
  // horizontal one too. A 790x590 map fits s and gets neither.
  if (extent.x > s.x || extent.y > s.y) {
    horizontal = extent.x > r.x;
    vertical = extent.y > r.y;
  }
  // Crosswise on purpose: the vertical bar costs width, the horizontal one height.
  visible_ = Point{vertical ? r.x : s.x, horizontal ? r.y : s.y};
  hShown_ = horizontal;
  vShown_ = vertical;
  setVisibleSize(visible_);
  if (horizontal) {
    // The range includes its last value, hence the minus 1. With an extent of 1000 and a page of
    // 783 the thumb stops at 217, the same end that scrollBy() computes.
    canvas_->setHScrollRange(0, extent.x - 1, true);
    canvas_->setHScrollPage(unsigned(visible_.x), true);
  } else {
    canvas_->setHScrollRange(0, 0, true);
  }
  if (vertical) {
    canvas_->setVScrollRange(0, extent.y - 1, true);
    canvas_->setVScrollPage(unsigned(visible_.y), true);
  } else {
    canvas_->setVScrollRange(0, 0, true);
  }
  // Moves by nothing, but forced: the origin is brought inside the new limits and the thumb
  // positions are written even if it did not change.
  scrollByVector(Point{}, true);
}

// Moves the origin along one axis, 0 for horizontal and 1 for vertical, and stops at the map's
// ends. With origin 190, extent 1000 and 800 visible, a delta of 50 moves only 10, to 200. A map
// smaller than the window has its end at 0. Callers can therefore pass deltas that reach too far.
void NetMapWindow::scrollBy(int delta, int axis, bool forced) {
  Point o = origin();
  Point extent = viewExtent().max(0, 0);
  int64_t at = axis == 0 ? o.x : o.y;
  int64_t end = axis == 0 ? int64_t(extent.x) - visible_.x : int64_t(extent.y) - visible_.y;
  if (end < 0)
    end = 0;
  int64_t wanted = at + delta;
  if (wanted > end)
    wanted = end;
  if (wanted < 0)
    wanted = 0;
  int d = int(wanted - at);
  if (d == 0 && !forced)
    return;
  if (axis == 0)
    o.x += d;
  else
    o.y += d;
  setOrigin(o);
  if (canvas_) {
    if (axis == 0)
      canvas_->setHScrollPos(o.x, true);
    else
      canvas_->setVScrollPos(o.y, true);
  }
  // Shifts the pixels already on screen and invalidates just the strip that comes into view. The
  // picture moves against the origin, hence the minus sign. A forced call moves no pixels;
  // repainting is then up to the caller.
  if (!forced && d != 0 && canvas_) {
    ScrollWindowEx(canvas_->getHandle(), axis == 0 ? -d : 0, axis == 0 ? 0 : -d, nullptr, nullptr, nullptr,
                   nullptr, SW_INVALIDATE);
  }
}

void NetMapWindow::scrollByVector(Point d, bool forced) {
  Point o = origin();
  Point extent = viewExtent().max(0, 0);
  int64_t wx = int64_t(o.x) + d.x, wy = int64_t(o.y) + d.y;
  int64_t endX = int64_t(extent.x) - visible_.x, endY = int64_t(extent.y) - visible_.y;
  // Just the far end is limited here; a negative target is passed on and scrollBy() stops it at 0.
  if (wx > endX)
    wx = endX < 0 ? 0 : endX;
  if (wy > endY)
    wy = endY < 0 ? 0 : endY;
  if (wx != o.x || forced)
    scrollBy(int(wx - o.x), 0, forced);
  if (wy != origin().y || forced)
    scrollBy(int(wy - origin().y), 1, forced);
}

void NetMapWindow::onScroll(int axis, WORD code) {
  int page = axis == 0 ? visible_.x : visible_.y;
  int at = axis == 0 ? origin().x : origin().y;
  int end = axis == 0 ? viewExtent().x : viewExtent().y;
  // Windows gives the horizontal codes the same values as the vertical ones (SB_LINELEFT equals
  // SB_LINEUP), so one switch serves both bars.
  switch (code) {
    case SB_LINEUP:
      scrollBy(-10, axis, false);
      break;
    case SB_LINEDOWN:
      scrollBy(10, axis, false);
      break;
    case SB_PAGEUP:
      scrollBy(-page, axis, false);
      break;
    case SB_PAGEDOWN:
      scrollBy(page, axis, false);
      break;
    // The position is asked of the bar because the message carries only 16 bits of it, too few for
    // a large map at high zoom.
    case SB_THUMBTRACK:
      if (canvas_)
        scrollBy((axis == 0 ? canvas_->getHScrollTrackPos() : canvas_->getVScrollTrackPos()) - at, axis,
                 false);
      break;
    case SB_TOP:
      scrollBy(-at, axis, false);
      break;
    case SB_BOTTOM:
      // Asks for more than is possible, the full extent instead of its last page; scrollBy() stops
      // at the end.
      scrollBy(end - at, axis, false);
      break;
    default:
      break;
  }
}

void NetMapWindow::centreOn(MapElementDrawable* item) {
  if (!item)
    return;
  Rect b = item->bounds();
  Point centre{b.left + b.width() / 2, b.top + b.height() / 2};
  Point o = origin();
  // Bounds are in view pixels, as is the origin. An item centred at 900,500 with 800x600 visible
  // and origin 100,100 needs a shift of 400,100. Near the map's edge the shift is cut short and
  // the item stays off centre.
  scrollByVector(Point{centre.x - visible_.x / 2 - o.x, centre.y - visible_.y / 2 - o.y}, false);
  invalidateAll();
}

// Hooks

void NetMapWindow::invalidate(Rect const& area) {
  if (!canvas_)
    return;
  // An empty rectangle stands for the whole canvas. The overview is told in either case, without
  // the area, since it redraws its picture as a whole.
  if (area == Rect())
    canvas_->invalidate(false);
  else
    canvas_->invalidateRect(area, false);
  if (overview_)
    overview_->invalidate(Rect());
}

// Within a paint, asks GDI whether the area touches the clip region, so that drawables outside the
// part being updated can be skipped. Outside a paint there is no device context and everything
// counts as visible.
bool NetMapWindow::isVisible(Rect const& area) {
  if (!paintDc_)
    return true;
  return RectVisible(paintDc_, area.asRECT());
}

bool NetMapWindow::isMoving() {
  return dragging_ && !selection().empty();
}

void NetMapWindow::onMapSettingsChanged() {
  if (toolbar_ && netMap())
    toolbar_->setItemChecked(map_tool::lock, netMap()->locked);
}

void NetMapWindow::onSelectionChanged() {
  if (!toolbar_)
    return;
  bool any = !selection().empty();
  toolbar_->setItemEnabled(map_tool::remove, any);
  toolbar_->setItemEnabled(map_tool::copy, any);
}

void NetMapWindow::toggleLock() {
  NetworkMap* map = netMap();
  AMirror* maps = session() ? session()->getMirror<NetworkMap>() : nullptr;
  if (!map || !maps)
    return;
  // The local object and the button change at once, without waiting for the server; the command
  // then sends the changed map.
  map->locked = !map->locked;
  if (toolbar_)
    toolbar_->setItemChecked(map_tool::lock, map->locked);
  (void)maps->sendCommand(ob::CMD_SETOBJ, nullptr, map, true);
}

void NetMapWindow::onMapLoaded() {
  ref_ptr<NetMapWindow> hold = constructed_ ? this : nullptr;
  onMapSettingsChanged();
  if (defaultZoomPending_ && netMap()) {
    defaultZoomPending_ = false;
    zoomChoice_ = heldZoom(netMap()->defaultZoom);
    zoomTo(zoomChoice_);
    if (zoomBox_)
      zoomBox_->setSelectedId(zoomChoice_);
  }
  if (Session* s = session()) {
    AMirror* configs = s->getMirror<Config>();
    Config* config = configs ? static_cast<Config*>(configs->next(nullptr)) : nullptr;
    if (config && config->firstConnection) {
      // Cleared and sent before the dialog opens, so that the next map to load does not offer
      // discovery again.
      config->firstConnection = false;
      (void)configs->sendCommand(ob::CMD_SETOBJ, nullptr, config, false);
      openDiscovery(true);
    }
  }
  // "Paste" follows the clipboard from now on. The watcher announces only export documents; a
  // clipboard that changes to anything else must take "Paste" away too.
  if (!clipboardWatched_ && subscriptions_) {
    // The flag keeps a second load from subscribing twice. subscriptions_ is null after
    // teardown(), and then nothing is subscribed.
    clipboardWatched_ = true;
    subscriptions_->add(getClipboardTypeWatcher()->changeEvent(),
                        makeListener(this, &NetMapWindow::onClipboardChanged));
    if (Clipboard* clipboard = getClipboard())
      subscriptions_->add(clipboard->changeEvent(), makeListener(this, &NetMapWindow::onClipboardChanged));
  }
  updatePaste();
  // Deferred to the message loop because the constructor may be the caller, and its creator does
  // not have the window yet; listeners need a finished one.
  shownTimer_ = new Timer(0, [this] {
    ref_ptr<NetMapWindow> keep = this;
    shownTimer_ = nullptr;
    if (netMap()) {
      ShowRequest request(netMap(), BaseObject::noId, this);
      fireShow(&request);
    }
    // Shown, the map asks for its companion: the shell then asks it for the overview
    // (createCompanion) and puts that below the contents. Nothing asked before, and the
    // companion place stayed empty.
    if (!embedded_) {
      ShowRequest companion(nullptr, BaseObject::noId, this);
      fireCompanion(&companion);
    }
  });
}

// Showing an element

void NetMapWindow::showElement(uint32_t elementId) {
  // Only the latest request is kept; paint() carries it out after the first paint of the loaded
  // map.
  if (loading()) {
    pendingElement_ = elementId;
    return;
  }
  selectElement(elementId);
}

void NetMapWindow::selectElement(uint32_t elementId) {
  // An element without a node on this map leaves selection and scroll position untouched.
  MapNodeDrawable* node = nodeOfElement(elementId);
  if (!node)
    return;
  vector<ref_ptr<MapElementDrawable>> one;
  one.push_back(ref_ptr<MapElementDrawable>(node));
  replaceSelection(one);
  onSelectionChanged();
  raise(node);
  invalidateItem(node, false);
  node->prepare();
  centreOn(node);
}

// Paint, cursor, keys

void NetMapWindow::paint() {
  if (!canvas_)
    return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(canvas_->getHandle(), &ps);
  if (!dc)
    return;
  // Set just for the drawing call: isVisible() uses it, and a handle kept past EndPaint would be
  // invalid.
  paintDc_ = dc;
  Point const drawn = clientSize();
  Drawer::paint(dc, drawn);
  paintDc_ = nullptr;
  // The map is drawn 2 pixels short of the client area's right and bottom: those strips take its
  // background too. Left alone they kept what was there before, 1-pixel pieces of the scroll bars
  // once zooming out had hidden them.
  Point const whole = canvas_->getClientRect().size();
  // With a client area of 802x602 and 800x600 drawn, the right strip is columns 800 and 801 over
  // the full height, the bottom one rows 600 and 601 over the full width.
  if (whole.x > drawn.x || whole.y > drawn.y) {
    if (HBRUSH brush = CreateSolidBrush(COLORREF(NetMapDrawer::getBackgroundColor() & 0xFFFFFF))) {
      RECT const right{drawn.x, 0, whole.x, whole.y};
      RECT const bottom{0, drawn.y, whole.x, whole.y};
      if (whole.x > drawn.x)
        FillRect(dc, &right, brush);
      if (whole.y > drawn.y)
        FillRect(dc, &bottom, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(canvas_->getHandle(), &ps);
  // Scrolling and zooming end in a paint, so reporting from here keeps the overview's marker in
  // step without a call at each place that moves the view.
  if (overview_) {
    Point o = origin();
    Point a = fromScreen(o);
    Point b = fromScreen(Point{o.x + visible_.x, o.y + visible_.y});
    overview_->setVisibleRect(Rect(a.x, a.y, b.x, b.y));
  }
  if (!loading() && pendingElement_ != 0xFFFFFFFFu) {
    uint32_t id = pendingElement_;
    // Cleared before selecting, since selecting invalidates the canvas and the paint that follows
    // would select and scroll again.
    pendingElement_ = 0xFFFFFFFFu;
    selectElement(id);
  }
}

// Kinds 0, 1 and 2 are the arrow, the open and the closed hand; any other kind is a tool id, so
// those ids must stay above 2. The middle button shows the closed hand whatever the tool, the left
// one only with Grab.
void NetMapWindow::updateCursor(WPARAM keys) {
  int kind = 0;
  if (keys & MK_MBUTTON)
    kind = 2;
  else if (tool_ == map_tool::grab)
    kind = (keys & MK_LBUTTON) ? 2 : 1;
  else if (tool_ >= map_tool::device && tool_ <= map_tool::dependency)
    kind = tool_;
  if (kind == cursorKind_)
    return;
  cursorKind_ = kind;
  applyCursor();
}

void NetMapWindow::applyCursor() {
  // A negative kind means that no cursor has been chosen yet; WM_SETCURSOR is then left to the
  // default handling.
  if (!canvas_ || cursorKind_ < 0)
    return;
  int kind = cursorKind_;
  Icon* icon = kind == 0   ? arrow_.get()
               : kind == 1 ? openHand_.get()
               : kind == 2 ? closedHand_.get()
                           : toolCursors_[kind - map_tool::device].get();
  canvas_->setCursor(icon);
}

void NetMapWindow::onKey(WPARAM key) {
  Point centre{visible_.x / 2, visible_.y / 2};
  // The codes of letter keys are those of the capital letters, whether or not Shift is down. Plus
  // and minus of the number pad zoom about the middle of the visible part.
  switch (key) {
    case 'F':
      toggleFindBar();
      break;
    case VK_DELETE:
      removeSelection();
      break;
    case 'C':
      copySelection();
      break;
    case 'V':
      pasteClipboard();
      break;
    case VK_ADD:
      zoomStep(1, centre);
      break;
    case VK_SUBTRACT:
      zoomStep(-1, centre);
      break;
    default:
      break;
  }
}

bool NetMapWindow::onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Messages come while the constructor creates the canvas, before anyone counts the window:
  // a reference taken and dropped then would delete it.
  ref_ptr<NetMapWindow> hold = constructed_ ? this : nullptr;
  Point p = Point::fromLParam(lParam);
  *result = 0;
  switch (msg) {
    case WM_PAINT:
      paint();
      return true;
    case WM_KEYDOWN:
      onKey(wParam);
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      onScroll(msg == WM_HSCROLL ? 0 : 1, LOWORD(wParam));
      return true;
    case WM_MOUSEMOVE:
      onMouseMove(p, wParam);
      return true;
    case WM_LBUTTONDOWN:
      onLeftDown(p, wParam);
      return true;
    case WM_LBUTTONUP:
      onLeftUp(p, wParam);
      return true;
    case WM_LBUTTONDBLCLK:
      // The press that precedes it already selected.
      if (!loading())
        openSelection();
      updateCursor(wParam);
      return true;
    case WM_MBUTTONDOWN:
      onMiddleDown(p);
      updateCursor(wParam);
      return true;
    case WM_MBUTTONUP:
      onMiddleUp(p, wParam);
      return true;
    case WM_RBUTTONUP:
      onRightUp(p, wParam);
      return true;
    case WM_CONTEXTMENU:
      // From the keyboard (Shift+F10, the Menu key) the position is -1, -1: the item menu opens
      // at the selection. A click's menu came with WM_RBUTTONUP.
      if (GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1)
        openKeyboardMenu();
      return true;
    case WM_MOUSEWHEEL: {
      // A notch is 120, so -240 gives two steps down. Less than a notch gives 0, which zoomStep()
      // ignores.
      int steps = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
      // The wheel message carries screen coordinates, unlike the other mouse messages here, so
      // that the zoom needs the point converted first.
      Point at = canvas_ ? canvas_->screenToClient(p) : p;
      zoomStep(steps, at);
      return true;
    }
    case WM_SETCURSOR:
      // Over the scroll bars the default handling sets the cursor; the tool's cursor belongs to
      // the client area alone.
      if (cursorKind_ < 0 || LOWORD(lParam) != HTCLIENT)
        return false;
      applyCursor();
      *result = TRUE;
      return true;
    default:
      return false;
  }
}

void NetMapWindow::openKeyboardMenu() {
  // A captured pointer means that a mouse gesture is under way, and a menu would cut into it.
  if (loading() || !canvas_ || canvas_->hasCapture())
    return;
  // The centre of the first selected drawable, kept inside the visible part; the window's centre
  // with nothing selected.
  Point at{visible_.x / 2, visible_.y / 2};
  if (!selection().empty()) {
    Rect b = selection()[0]->bounds();
    Point o = origin();
    at = Point{b.left + b.width() / 2 - o.x, b.top + b.height() / 2 - o.y};
    // With 800 visible, -20 becomes 0 and 950 becomes 799, so the menu opens inside the window
    // even if the item is scrolled out of sight. A width of 0 gives 0, not -1.
    at.x = at.x < 0 ? 0 : at.x >= visible_.x ? (visible_.x > 0 ? visible_.x - 1 : 0) : at.x;
    at.y = at.y < 0 ? 0 : at.y >= visible_.y ? (visible_.y > 0 ? visible_.y - 1 : 0) : at.y;
  }
  openItemMenu(at);
}

Point NetMapWindow::getPreferredSize(int widthHint, int heightHint) {
  if (!embedded_)
    return Point{widthHint, heightHint};
  // A preview asks for at least 400x300, so that small hints do not shrink its fitted map to a
  // speck.
  return Point{widthHint < 400 ? 400 : widthHint, heightHint < 300 ? 300 : heightHint};
}

// Overview

IPanel* NetMapWindow::createOverview(IWindow* parent) {
  if (embedded_)
    return nullptr;
  // One overview per window: a repeated request returns the existing one.
  if (overview_)
    return overview_;
  overview_ = new NetMapOverview(session(), parent, this);
  Point o = origin();
  Point a = fromScreen(o);
  Point b = fromScreen(Point{o.x + visible_.x, o.y + visible_.y});
  // Gives the marker its first position at once; otherwise it would wait for the main window's
  // next paint.
  overview_->setVisibleRect(Rect(a.x, a.y, b.x, b.y));
  if (IWindow* w = overview_->paneWindow()) {
    overviewGone_ = subscribe(w->destroyEvent(), makeListener(this, &NetMapWindow::onOverviewDestroyed));
  }
  return overview_;
}

void NetMapWindow::onOverviewDestroyed(IEvent*) {
  ref_ptr<NetMapWindow> keep = this;
  // Someone else may still hold the overview after its window is gone, so its plain pointer back
  // to here is cleared before the reference is dropped.
  if (overview_)
    overview_->forgetMain();
  overview_ = nullptr;
  overviewGone_ = nullptr;
}

// Adding items

void NetMapWindow::addItem(Point viewPoint, int kind) {
  // The point includes the scroll position; the wizard gets it in map units, independent of zoom.
  Point at = fromScreen(viewPoint);
  IWindow* parent = canvas_;
  wizard_ = nullptr;
  wizard_ = MapWizards::openItemWizard(session(), parent, netMap(), kind, at);
}

// Teardown

void NetMapWindow::teardown() {
  if (tornDown_)
    return;
  // Set before anything is released, because destroying the windows below can lead back here; the
  // second call then returns at once.
  tornDown_ = true;
  ref_ptr<NetMapWindow> hold = this;
  // The save and shown timers' callbacks capture the plain this pointer, so they are dropped
  // before the rest is taken apart.
  autoScroll_ = saveTimer_ = shownTimer_ = nullptr;
  // The window's batches carry no listener (their replies come back through the mirrors), so
  // there is no owner to withdraw from the Confirmer here.
  if (ref_ptr<NetMapOverview> overview = overview_) {
    // The member and its subscription go before the window is destroyed, so that
    // onOverviewDestroyed() is not called in the middle of teardown; the local reference keeps the
    // overview alive until then.
    overview_ = nullptr;
    overviewGone_ = nullptr;
    overview->forgetMain();
    if (IWindow* w = overview->paneWindow())
      w->destroy();
  }
  if (ref_ptr<IBase> wizard = wizard_) {
    // Cleared first as well, with the local reference holding the wizard while its window is
    // destroyed.
    wizard_ = nullptr;
    if (IWindow* w = static_cast<IWindow*>(wizard->getInterface(1)))
      w->destroy();
  }
  addMenu_ = itemMenu_ = toolsMenu_ = nullptr;
  closeFindBar();
  findCurrent_ = nullptr;
  closeMapDialogs();
  bottomColumn_ = nullptr;
  subscriptions_ = nullptr;
  releaseMap();
  // Dropped last, since the canvas counts this window; hold delays a possible deletion until the
  // function ends.
  canvas_ = nullptr;
}
