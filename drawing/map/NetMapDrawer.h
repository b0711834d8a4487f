// NetMapDrawer: the model and painter of one network map. It mirrors the map and every server
// object that decides its looks, keeps one drawable per element and per device dependency
// current as the server reports changes, and paints the map at a zoom into any cairo context. It
// also keeps the selection, the view origin, the layer, the rubber band and the link being drawn,
// and tells which item lies under a point. The window that shows it learns of loading, changes,
// size and selection through the virtual hooks; the drawer handles no input. GUI thread only.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "base/Rect.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "common/session/Session.h"
#include "drawing/Drawer.h"
#include "drawing/map/MapDependencyDrawable.h"
#include "drawing/map/MapLinkDrawable.h"
#include "drawing/map/MapNodeDrawable.h"
#include "drawing/map/MapOwner.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/Vector.h"

class NetMapDrawer : public Drawer, public MapOwner {
 public:
  static constexpr int32_t maxExtent = 65535;

  // Obtains the mirrors and queues them on the refresher; start() begins loading (hooks called
  // from inside a constructor would not reach a derived window).
  NetMapDrawer(Session* session, uint32_t mapId);
  // Starts the refresher; mirrors already read are handled inside this call.
  void start();

  void draw(cairo_t* cr, Point size) override;

  // The hooks of the window that shows the map.
  virtual void onMapLoaded() {}
  // An all-zero rectangle means the whole map.
  virtual void invalidate(Rect const& area) {}
  virtual void onMapSettingsChanged() {}
  virtual void updateScrollBars() {}
  virtual bool isMoving() { return false; }
  virtual void onExtentChanged(Point windowSize, Point extent) {}
  virtual bool isVisible(Rect const& area) { return true; }
  virtual void onSelectionChanged() {}
  virtual void onDiscoverInfoChanged() {}

  // MapOwner
  uint32_t zoom() const override { return zoom_; }
  ConfigFields const* mapConfig() override;
  NetworkMap const* mapObject() override { return map_; }
  FontManager* mapFonts() override;
  ImageCache* mapImages() override;
  ref_ptr<IBase> requestFile(uint32_t fileId, function<void(string const&)> const& done) override;
  MapNodeDrawable* nodeOfElement(uint32_t elementId) override;
  void redrawBounds(Rect const& bounds) override;
  Point viewOrigin() const override { return origin_; }

  Point toScreen(Point p) const { return Point{int32_t(scale(p.x)), int32_t(scale(p.y))}; }
  Point fromScreen(Point p) const {
    return Point{int32_t(int64_t(p.x) * 100 / zoom_), int32_t(int64_t(p.y) * 100 / zoom_)};
  }
  void setZoom(uint32_t percent, Point screenPoint);
  void setLayer(int layer);
  // The point in screen coordinates plus the origin.
  MapElementDrawable* itemAt(Point p);
  void selectAt(Point p, bool toggle, bool release);
  void raise(MapElementDrawable* item);
  bool isSelected(MapElementDrawable* item) const { return item && item->selected; }
  void invalidateItem(MapElementDrawable* item, bool attached);
  uint32_t getBackgroundColor();
  void invalidateAll() { invalidate(Rect()); }

  // What the window reads and sets.
  DrawableList& nodes() { return nodes_; }
  DrawableList& links() { return links_; }
  DrawableList& dependencies() { return dependencies_; }
  vector<ref_ptr<MapElementDrawable>> const& selection() const { return selection_; }
  // What a Ctrl-press on empty space kept of the selection (the rubber band's base).
  vector<ref_ptr<MapElementDrawable>> const& selectionSnapshot() const { return snapshot_; }
  // The selection becomes the list (flags follow); nothing is repainted.
  void replaceSelection(vector<ref_ptr<MapElementDrawable>> const& items);
  // Lets go of the mirrors, the refresher and every drawable (the showing window is going).
  void releaseMap();
  Point origin() const { return origin_; }
  void setOrigin(Point p) { origin_ = p; }
  int layer() const { return layer_; }
  NetworkMap* netMap() const { return map_; }
  Session* session() const { return session_; }
  bool loading() const { return loading_; }
  uint32_t mapId() const { return mapId_; }
  void setVisibleSize(Point size) { visibleSize_ = size; }
  void setMovingFlag(bool moving) { moving_ = moving; }
  bool itemPressed() const { return itemPressed_; }
  void setRubberBand(Point press, Point current) {
    pressPoint_ = press;
    currentPoint_ = current;
  }
  void setLinkSource(MapNodeDrawable* source, MapNodeDrawable* target, Point pointer) {
    linkSource_ = source;
    linkTarget_ = target;
    pointer_ = pointer;
  }
  Point viewExtent() const { return viewExtent_; }
  // A drag past the map's edge widens the view before the items get there.
  void setViewExtent(Point extent) { viewExtent_ = extent; }
  Point mapExtent() const { return mapExtent_; }
  // Nodes waiting for parents not on the map yet.
  unsigned pendingCount() const { return pendingCount_; }
  MapLinkDrawable* linkOfElement(uint32_t elementId);
  // The scan entry the change being told removes (null in any other change).
  BaseObject const* discoverRemoving() const { return discoverRemoving_; }

 protected:
  ~NetMapDrawer() override;

 private:
  void onMirrorsLoaded();
  void onElementsLoaded();
  void onElementsChanged(unsigned kind, BaseObject* object);
  void createDrawable(NetworkMapElement* element);
  void removeElement(uint32_t id);
  void removeDependency(MapDependencyDrawable* dep);
  // Takes every dependency off the node; the nodes that depended on it wait for it again.
  void dropDependenciesOf(MapNodeDrawable* node);
  bool hasDependency(MapNodeDrawable* parent, MapNodeDrawable* child) const;
  void addDependency(MapNodeDrawable* parent, MapNodeDrawable* child);
  void updateDependencies(MapNodeDrawable* node, vector<uint32_t> const& previous);
  void waitFor(uint32_t parentDevice, MapNodeDrawable* child);
  // The nodes that waited for the node's device get their arrows from it.
  void resolveWaiters(MapNodeDrawable* node);
  void stopWaiting(MapNodeDrawable* child);
  void bindNode(MapNodeDrawable* node);
  void bindLink(MapLinkDrawable* link);
  void resetAll();
  void forgetExtents();
  void loadBackground();
  void onBackgroundChanged();
  // Asks again for the pictures refused for want of room once the file operator has room.
  void askRefusedAgain();
  void unlist(DrawableList& list, MapElementDrawable* item);
  void unselect(MapElementDrawable* item);
  void clearSelection(bool repaint);
  void logMissing(char const* what, uint32_t id);
  void computeExtents(Point size);
  void drawItem(cairo_t* cr, MapElementDrawable* item);
  template <class T>
  T* findIn(AMirror* mirror, uint32_t id);

  void onConfigChanged(unsigned kind, BaseObject* object);
  void onProbeChanged(unsigned kind, BaseObject* object);
  void onDeviceTypeChanged(unsigned kind, BaseObject* object);
  void onDeviceChanged(unsigned kind, BaseObject* object);
  void onNetworkChanged(unsigned kind, BaseObject* object);
  void onLinkTypeChanged(unsigned kind, BaseObject* object);
  void onLinkChanged(unsigned kind, BaseObject* object);
  void onDiscoverChanged(unsigned kind, BaseObject* object);
  void onMapChanged(unsigned kind, BaseObject* object);

  ref_ptr<Session> session_;
  uint32_t mapId_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<NetworkMap> mapCopy_;
  ref_ptr<AMirror> probes_;
  ref_ptr<AMirror> deviceTypes_;
  ref_ptr<AMirror> devices_;
  ref_ptr<AMirror> networks_;
  ref_ptr<AMirror> linkTypes_;
  ref_ptr<AMirror> linkObjects_;
  ref_ptr<AMirror> discover_;
  BaseObject const* discoverRemoving_ = nullptr;
  ref_ptr<AMirror> maps_;
  ref_ptr<AMirror> config_;
  ref_ptr<AMirror> elements_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<IBase> backgroundRequest_;
  ref_ptr<CachedImage> background_;
  ref_ptr<CachedImage::View> backgroundWatch_;
  Point backgroundSize_;
  ref_ptr<ImageCache> ownImages_;
  bool loading_ = true;
  bool elementsQueued_ = false;
  uint32_t zoom_ = 100;
  int layer_ = 0;
  Point windowSize_{-1, -1};
  Point mapExtent_{-1, -1};
  Point viewExtent_{-1, -1};
  Point visibleSize_;
  Point origin_;
  bool justAdded_ = false;
  bool itemPressed_ = false;
  bool moving_ = false;
  Point pressPoint_;
  Point currentPoint_;
  DrawableList nodes_;
  map<uint32_t, MapNodeDrawable*> nodeIndex_;
  DrawableList links_;
  map<uint32_t, MapLinkDrawable*> linkIndex_;
  DrawableList dependencies_;
  // Nodes waiting for a parent device, by that device's id; each node counts what it waits for.
  map<uint32_t, vector<MapNodeDrawable*>> waiting_;
  unsigned pendingCount_ = 0;
  vector<ref_ptr<MapElementDrawable>> selection_;
  vector<ref_ptr<MapElementDrawable>> snapshot_;
  ref_ptr<MapNodeDrawable> linkSource_;
  ref_ptr<MapNodeDrawable> linkTarget_;
  Point pointer_;
  set<uint32_t> loggedMissing_;
  // Picture files refused for want of room in the files fetched unasked.
  set<uint32_t> refusedPictures_;
};
