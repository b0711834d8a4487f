// NetMapWindow: the panel in which the user looks at and edits one network map. It is the map's
// NetMapDrawer and a panel at once, and adds what reacts to the user: the toolbar with its tools
// and the layer and zoom selectors, the canvas with its scroll bars, cursors and keys, zooming,
// scrolling, the pointer gestures (NetMapGestures.cpp) and the persistence of zoom and layer.
// Every change of the map goes to the server as a request. GUI thread only.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/panel/PanelBase.h"
#include "drawing/map/NetMapDrawer.h"
#include "gui/draw/Icon.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"
#include "runtime/Vector.h"

class BorderPane;
class ComboBox;
class DiscoverDialog;
class FindBar;
class FindEvent;
class FlowPane;
class MapScanStatus;
class NetMapOverview;
class Subscription;
class Toolbar;

namespace map_tool {
// The toolbar's item ids; the tools among them are also the values of the tool mode.
inline constexpr int add = 100;
inline constexpr int remove = 101;
inline constexpr int copy = 102;
inline constexpr int paste = 103;
inline constexpr int lock = 501;
inline constexpr int grab = 502;
inline constexpr int select = 503;
inline constexpr int device = 504;
inline constexpr int network = 505;
inline constexpr int submap = 506;
inline constexpr int staticItem = 507;
inline constexpr int link = 508;
inline constexpr int dependency = 509;
inline constexpr int settings = 511;
inline constexpr int discover = 513;
inline constexpr int tools = 514;
inline constexpr int find = 518;
inline constexpr int alignLine = 520;
inline constexpr int alignArc = 521;
}  // namespace map_tool

class NetMapWindow : public NetMapDrawer, public PanelBase, public IWindowHandler {
 public:
  // The zoom selector's value of "Fit".
  static constexpr uint32_t fit = 0xFFFFFFFFu;

  NetMapWindow(Session* session, IBase* parent, NetworkMap* map, bool embedded);

  void addRef() override { NetMapDrawer::addRef(); }
  void release() override { NetMapDrawer::release(); }
  void* getInterface(uint32_t id) override { return PanelBase::getInterface(id); }

  // NetMapDrawer hooks.
  void onMapLoaded() override;
  void invalidate(Rect const& area) override;
  void onMapSettingsChanged() override;
  void updateScrollBars() override;
  bool isMoving() override;
  void onExtentChanged(Point windowSize, Point extent) override;
  bool isVisible(Rect const& area) override;
  void onSelectionChanged() override;
  // The scans of this map in the status bar (MapScanStatus.cpp).
  void onDiscoverInfoChanged() override;

  // IWindowHandler of the canvas.
  Point getPreferredSize(int widthHint, int heightHint) override;
  // The tooltip of the drawable under the point (NetMapTooltip.cpp), counted, or null.
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void onDestroy() override { teardown(); }

  // IPersistent.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // IPanel.
  string getTitle() override;
  IPanel* createCompanion(IWindow* parent) override { return createOverview(parent); }
  // The overview panel (made once; none when embedded).
  IPanel* createOverview(IWindow* parent);

  // Selects the element and centres the view on it; while loading, once the map is there.
  void showElement(uint32_t elementId);
  // -1 (fit) fits the whole map into the window.
  void zoomTo(uint32_t percent);
  // A zoom taken from the server or a saved state, held to the selector's range: "Fit" and 1 to
  // 400 stay, anything else is 100.
  static uint32_t heldZoom(uint32_t percent);
  // Steps through the zoom table around the client point.
  void zoomStep(int steps, Point clientPoint);

  // Scrolling: by a delta on one axis (0 x, 1 y), or by a vector.
  void scrollBy(int delta, int axis, bool forced);
  void scrollByVector(Point d, bool forced);
  void centreOn(MapElementDrawable* item);
  // The size the map is shown in: the client size less the borders and shown bars.
  Point visibleSize() const { return visible_; }

  // The state the toolbar and tests read.
  int toolMode() const { return tool_; }
  void setToolMode(int tool);
  uint32_t zoomChoice() const { return zoomChoice_; }
  Window* canvas() const { return canvas_; }
  Toolbar* toolbar() const { return toolbar_; }
  FlowPane* toolRow() const { return toolRow_; }
  ComboBox* zoomBox() const { return zoomBox_; }
  ComboBox* layerBox() const { return layerBox_; }
  bool embedded() const { return embedded_; }
  NetMapOverview* overview() const { return overview_; }
  bool saveTimerRunning() const { return saveTimer_ && saveTimer_->queued(); }
  // The cursor currently set: 0 arrow, 1 open hand, 2 closed hand, else the tool's id.
  int cursorKind() const { return cursorKind_; }
  bool dragging() const { return dragging_; }
  int arcPhase() const { return arcPhase_; }

  // Operations the menus issue: the item menu and its entries (NetMapItemMenu.cpp), remove, copy,
  // paste and select adjacent (NetMapClipboard.cpp), the find bar (NetMapFind.cpp).
  virtual void removeSelection();
  virtual void copySelection();
  virtual void pasteClipboard();
  virtual void toggleFindBar();
  virtual void openSettings();
  // The map's discovery dialog, first run or not (MapScanStatus.cpp).
  virtual void openDiscovery(bool firstRun);
  MapScanStatus* scanStatus();
  // The map's layout dialog ("Tools" > "Layout" without auto start; MapScanStatus.cpp).
  void openLayout(bool autoStart);
  // The layout and discovery dialogs the window opened and its scan status go with the window.
  void closeMapDialogs();
  virtual void openToolsMenu(Point screenPoint);
  virtual void openItemMenu(Point clientPoint);
  // The item menu asked for from the keyboard: at the selection.
  void openKeyboardMenu();
  virtual void updatePaste();
  // Whether the clipboard holds what "Paste" adds to this map.
  bool pasteable() const { return pasteable_; }
  // The neighbours of the selected items through their links join the selection.
  void selectAdjacent();
  // The double click's action over the selection.
  void openSelection();
  // "Settings" and "Appearance" of the item menu over the selection.
  void openSelectionSettings(bool appearance);
  FindBar* findBar() const { return findBar_; }
  // The column below the canvas that holds the find bar above the scan status bar, made with the
  // first of them. Each bar takes its own place, so that both can show at once and each goes
  // without the other.
  enum class BottomPlace { find, scanStatus };
  BorderPane* bottomColumn();
  // Puts the bar (made in bottomColumn()) in its place, or with null clears the place; the column
  // goes with the last bar.
  void setBottomBar(BottomPlace place, IBase* bar);
  BorderPane* bottomColumnIfAny() const { return bottomColumn_; }
  // The search step the find bar asks for; public for the tests' requests.
  void onFind(FindEvent* request);
  // Places a new item of the kind (0 device .. 3 static) at the view point.
  virtual void addItem(Point viewPoint, int kind);

  // Gestures (NetMapGestures.cpp), with client points and the key flags of the message.
  void onLeftDown(Point client, WPARAM keys);
  void onMouseMove(Point client, WPARAM keys);
  void onLeftUp(Point client, WPARAM keys);
  void onMiddleDown(Point client);
  void onMiddleUp(Point client, WPARAM keys);
  void onRightUp(Point client, WPARAM keys);
  // One auto-scroll tick; the timer runs it, tests may too.
  void autoScrollTick();
  Point autoScrollSpeed() const { return speed_; }
  void setAutoScrollSpeed(Point speed) { speed_ = speed; }
  bool autoScrollRunning() const { return autoScroll_ && autoScroll_->queued(); }
  // The group rule: per axis 0 when the signs differ, else the smaller magnitude.
  static int32_t combineMove(int32_t a, int32_t b);
  // The move of the selection's items by d that keeps each inside the map (view units).
  Point clampGroupMove(Point d);
  void alignInLine(bool snap);
  void alignInArc();
  void setAlignPoints(Point p1, Point p2, Point p3) {
    p1_ = p1;
    p2_ = p2;
    p3_ = p3;
  }
  // A CMD_SETOBJ per selected item and link, one batch, asked of the user when configured.
  void commitSelection();

 protected:
  ~NetMapWindow() override;

 private:
  void buildToolbar(IBase* parent);
  void onToolbarItem(IEvent* event);
  void onAddMenu(IEvent* event);
  void onZoomChosen(IEvent* event);
  void onLayerChosen(IEvent* event);
  void startSaveTimer();
  void toggleLock();
  void paint();
  void onScroll(int axis, WORD code);
  void onKey(WPARAM key);
  void updateCursor(WPARAM keys);
  void applyCursor();
  void selectElement(uint32_t elementId);
  void teardown();
  void onOverviewDestroyed(IEvent* event);
  void onClipboardChanged(IEvent*) { updatePaste(); }
  void fitZoom(Point windowSize, Point extent);
  Point clientSize() const;
  void placeItem(MapElementDrawable* item, Point view);
  void moveSelection(Point d);
  void pan(Point client);
  void updateRubberBand(Point p);
  void updateLinkLine(Point p);
  void repaintLinkLine(Point oldEnd);
  void dependencyGesture();
  void autoScrollTest(Point client);
  void startAutoScroll();
  MapNodeDrawable* firstSelectedNode() const;
  void onItemMenu(IEvent* event);
  void onToolsMenu(IEvent* event);
  void runItemEntry(unsigned id);
  void closeFindBar();

  bool embedded_;
  // The map's name as the window was opened for it: the title until the map's own object is
  // found in the session's list of maps.
  string openedName_;
  bool defaultZoomPending_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<FlowPane> toolRow_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ComboBox> layerBox_;
  ref_ptr<ComboBox> zoomBox_;
  ref_ptr<Window> canvas_;
  ref_ptr<IBase> addMenu_;
  int tool_ = map_tool::select;
  uint32_t zoomChoice_ = 100;
  bool dragging_ = false;
  Point press_;
  Point anchor_;
  Point p1_, p2_, p3_;
  int arcPhase_ = 0;
  Point bandPress_;
  Point bandCurrent_;
  ref_ptr<MapNodeDrawable> linkSource_;
  ref_ptr<MapNodeDrawable> linkTarget_;
  Point linkEnd_;
  Point speed_;
  int64_t accumulator_[2] = {0, 0};
  Point lastPointer_;
  ref_ptr<Timer> autoScroll_;
  ref_ptr<Timer> saveTimer_;
  ref_ptr<Timer> shownTimer_;
  ref_ptr<Icon> openHand_, closedHand_, arrow_;
  ref_ptr<Icon> toolCursors_[6];
  int cursorKind_ = -1;
  uint32_t pendingElement_ = 0xFFFFFFFFu;
  Point visible_;
  HDC paintDc_ = nullptr;
  ref_ptr<NetMapOverview> overview_;
  ref_ptr<Subscription> overviewGone_;
  ref_ptr<IBase> wizard_;
  // The item menu's state from its opening to the choice: the press point, the tool and version
  // ids behind the submenus' entries, the device the torch entry carries.
  ref_ptr<IBase> itemMenu_;
  ref_ptr<IBase> toolsMenu_;
  Point menuPress_;
  vector<uint32_t> menuTools_;
  vector<uint32_t> menuVersions_;
  bool menuForce_ = false;
  uint32_t torchDevice_ = 0xFFFFFFFFu;
  uint32_t torchInterface_ = 0xFFFFFFFFu;
  ref_ptr<BorderPane> bottomColumn_;
  ref_ptr<FindBar> findBar_;
  ref_ptr<Subscription> findSubscription_;
  ref_ptr<MapElementDrawable> findCurrent_;
  bool pasteable_ = false;
  ref_ptr<MapScanStatus> scanStatus_;
  // The discovery dialog this window opened (not one it only raised); closed with it.
  ref_ptr<DiscoverDialog> discoverDialog_;
  bool tornDown_ = false;
  bool clipboardWatched_ = false;
  bool constructed_ = false;
  bool hShown_ = false;
  bool vShown_ = false;
};
