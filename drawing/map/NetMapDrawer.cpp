// NetMapDrawer: loading, change handling, dependencies and the selection (NetMapDrawer.h); the
// painting and view arithmetic are in NetMapPaint.cpp.
#include "drawing/map/NetMapDrawer.h"

#include <utility>

#include "base/LogText.h"
#include "common/files/FileOperator.h"
#include "common/types/ClientDiscoverInfo.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "drawing/FontManager.h"
#include "drawing/PictureWire.h"
#include "drawing/map/MapStyle.h"
#include "runtime/Ostream.h"

// Fetches the mirrors and registers them with the refresher; the refresh itself begins in start().
// The element mirror is not among them: onMirrorsLoaded() adds it once the map has been found.
NetMapDrawer::NetMapDrawer(Session* session, uint32_t mapId) : session_(session), mapId_(mapId) {
  refresher_ = new MirrorRefresher;
  probes_ = session->getMirror<Probe>();
  deviceTypes_ = session->getMirror<DeviceType>();
  devices_ = session->getMirror<Device>();
  networks_ = session->getMirror<Network>();
  linkTypes_ = session->getMirror<LinkType>();
  linkObjects_ = session->getMirror<Link>();
  discover_ = session->getMirror<ClientDiscoverInfo>();
  maps_ = session->getMirror<NetworkMap>();
  config_ = session->getMirror<Config>();
  // A mirror the session does not have is skipped. A null handler registers an empty callback, so
  // the root mirror takes part in the refresh without its changes being handled here.
  auto queue = [this](AMirror* mirror, void (NetMapDrawer::*handler)(unsigned, BaseObject*)) {
    if (!mirror)
      return;
    EnumCallback callback;
    if (handler)
      callback = [this, handler](unsigned kind, BaseObject* object) { (this->*handler)(kind, object); };
    refresher_->add(mirror, callback);
  };
  queue(session->rootMirror(), nullptr);
  queue(config_, &NetMapDrawer::onConfigChanged);
  queue(probes_, &NetMapDrawer::onProbeChanged);
  queue(deviceTypes_, &NetMapDrawer::onDeviceTypeChanged);
  queue(devices_, &NetMapDrawer::onDeviceChanged);
  queue(networks_, &NetMapDrawer::onNetworkChanged);
  queue(linkTypes_, &NetMapDrawer::onLinkTypeChanged);
  queue(linkObjects_, &NetMapDrawer::onLinkChanged);
  queue(discover_, &NetMapDrawer::onDiscoverChanged);
  queue(maps_, &NetMapDrawer::onMapChanged);
}

void NetMapDrawer::start() {
  // Loading takes two rounds: onMirrorsLoaded() finds the map and starts the refresher again with
  // the element mirror, and onElementsLoaded() then builds the drawables.
  refresher_->start([this] { onMirrorsLoaded(); });
}

NetMapDrawer::~NetMapDrawer() {
  releaseMap();
}

void NetMapDrawer::releaseMap() {
  // The refresher and the background request carry callbacks that capture this, so both are let go
  // before the lists and objects those callbacks would use.
  refresher_ = nullptr;
  backgroundRequest_ = nullptr;
  elements_ = nullptr;
  probes_ = deviceTypes_ = devices_ = networks_ = linkTypes_ = linkObjects_ = discover_ = maps_ = config_ =
      nullptr;
  selection_.clear();
  snapshot_.clear();
  linkSource_ = nullptr;
  linkTarget_ = nullptr;
  waiting_.clear();
  // Dependencies and links hold their nodes: they go first, and each image request with its
  // drawable.
  dependencies_.clear();
  links_.clear();
  nodes_.clear();
  nodeIndex_.clear();
  linkIndex_.clear();
  map_ = nullptr;
  mapCopy_ = nullptr;
  backgroundWatch_ = nullptr;
  background_ = nullptr;
  session_ = nullptr;
}

// A picture's download stops where the picture helper would refuse it anyway.
static_assert(FileOperator::pictureFileBytes == picture_wire::maxBytes);

template <class T>
T* NetMapDrawer::findIn(AMirror* mirror, uint32_t id) {
  // An object of another type under the id gives null too, so callers need one test for a missing
  // mirror, an unset id and no match.
  if (!mirror || id == MapElementDrawable::none)
    return nullptr;
  return dynamic_cast<T*>(mirror->find(id));
}

void NetMapDrawer::logMissing(char const* what, uint32_t id) {
  // bindNode() runs again at each change of its element, so an id is logged only the first time it
  // is missed.
  if (loggedMissing_.insert(id).inserted)
    cout << "NetMapDrawer: no " << what << " " << id << '\n';
}

ConfigFields const* NetMapDrawer::mapConfig() {
  // The fallback is one static object: callers get a pointer that is never null and does not
  // depend on a session.
  static ConfigFields const defaults;
  Config* c = session_ ? session_->getConfig() : nullptr;
  return c ? static_cast<ConfigFields const*>(c) : &defaults;
}

FontManager* NetMapDrawer::mapFonts() {
  return getFontManager(session_);
}

ImageCache* NetMapDrawer::mapImages() {
  if (ImageCache* shared = session_ ? dynamic_cast<ImageCache*>(session_->imageCache()) : nullptr)
    return shared;
  // Without a cache in the session the drawer makes its own at the first request and keeps it, so
  // pictures are shared between drawables and the result is never null.
  if (!ownImages_)
    ownImages_ = new ImageCache;
  return ownImages_;
}

ref_ptr<IBase> NetMapDrawer::requestFile(uint32_t fileId, function<void(string const&)> const& done) {
  FileOperator* files = session_ ? session_->fileOperator() : nullptr;
  if (!files) {
    // The answer comes inside this call, before the caller has its null handle, so whatever the
    // callback uses must be ready before the request is made.
    done(string());
    return nullptr;
  }
  // Pictures are fetched as soon as a map shows them, nobody asking for each. The handle is the
  // copy's use: while a drawable holds it, the copy is not given back for room. A picture
  // refused for want of room is asked for again at a paint once there is room: it was never
  // asked again, and stayed missing for the rest of the session.
  return files->useFile(fileId, [this, fileId, done](string const& path) {
    // The session is looked up again when the answer arrives, since releaseMap() clears session_.
    FileOperator* files = session_ ? session_->fileOperator() : nullptr;
    // Only a refusal for want of room is remembered; a file that failed for another reason is not
    // asked for again through this set.
    if (path.empty() && files && files->refusedForRoom(fileId))
      refusedPictures_.insert(fileId);
    done(path);
  });
}

void NetMapDrawer::askRefusedAgain() {
  FileOperator* files = session_ ? session_->fileOperator() : nullptr;
  if (refusedPictures_.empty() || !files)
    return;
  // The ids are gathered first because the second loop erases from the set, and a renewed request
  // can insert into it, which must not happen while it is being walked.
  vector<uint32_t> again;
  for (uint32_t id : refusedPictures_) {
    if (files->mayAskAgain(id))
      again.push_back(id);
  }
  for (uint32_t id : again) {
    // Erased before the new request, so that another refusal can put the id back for a later
    // attempt.
    refusedPictures_.erase(id);
    for (ref_ptr<MapElementDrawable> const& d : nodes_) {
      if (d->imageId() == id && !d->image())
        d->reset();
    }
    if (map_ && map_->imageID == id && !background_)
      loadBackground();
  }
}

MapNodeDrawable* NetMapDrawer::nodeOfElement(uint32_t elementId) {
  MapNodeDrawable** found = nodeIndex_.get(elementId);
  return found ? *found : nullptr;
}

MapLinkDrawable* NetMapDrawer::linkOfElement(uint32_t elementId) {
  MapLinkDrawable** found = linkIndex_.get(elementId);
  return found ? *found : nullptr;
}

void NetMapDrawer::redrawBounds(Rect const& bounds) {
  Rect r = bounds;
  if (r.isEmpty())
    return;
  r.offset(-origin_.x, -origin_.y);
  // The shadow falls to the right and below, so only those two sides grow. The offset of 4 is 2
  // pixels at zoom 50 and, as scale() does not round a non-zero value to 0, still 1 at zoom 10.
  int32_t shadow = int32_t(scale(map_style::shadowOffset));
  r.right += shadow;
  r.bottom += shadow;
  // While the window has no size the area is passed on unclipped; intersected with an empty window
  // it would be lost.
  if (visibleSize_.x > 0 || visibleSize_.y > 0)
    r = Rect::intersection(r, Rect::fromSize(visibleSize_));
  if (r.isEmpty())
    return;
  invalidate(r);
}

// Repaints the item where it is now. With attached set, a node's links are repainted and reset as
// well, since they end at the node, and so are its dependencies while layer_ is 1.
void NetMapDrawer::invalidateItem(MapElementDrawable* item, bool attached) {
  if (!item)
    return;
  redrawBounds(item->bounds());
  if (!attached || item->kind() != map_kind::node)
    return;
  MapNodeDrawable* node = static_cast<MapNodeDrawable*>(item);
  for (MapLinkDrawable* link : node->links()) {
    // The bounds are read before reset(), so the area repainted is the one the link held until
    // now.
    redrawBounds(link->bounds());
    link->reset();
  }
  if (layer_ == 1) {
    for (MapDependencyDrawable* dep : node->dependencies()) {
      redrawBounds(dep->bounds());
      dep->reset();
    }
  }
}

// Loading

void NetMapDrawer::onMirrorsLoaded() {
  // This can run more than once: when the map is not listed yet, onMapChanged() calls again at
  // each later change of the map list. elementsQueued_ keeps the element mirror from being added
  // twice.
  if (!maps_ || elementsQueued_)
    return;
  NetworkMap* found = findIn<NetworkMap>(maps_, mapId_);
  if (!found)
    return;
  map_ = found;
  // The copy holds the counter values last seen, against which onMapChanged() tells a change of
  // counters from a change of settings; map_ is the mirror's own object.
  mapCopy_ = new NetworkMap(*found);
  elements_ = session_->getMirror<NetworkMapElement>();
  if (!elements_) {
    cout << "NetMapDrawer: no map element list\n";
    return;
  }
  elementsQueued_ = true;
  refresher_->add(elements_, [this](unsigned kind, BaseObject* object) { onElementsChanged(kind, object); });
  refresher_->start([this] { onElementsLoaded(); });
}

void NetMapDrawer::onElementsLoaded() {
  // loading_ lets this run once. Until it is cleared below the change handlers return early, and
  // nothing is lost by that because the loop reads the whole element mirror.
  if (!loading_)
    return;
  for (BaseObject* o = elements_->next(nullptr); o; o = elements_->next(o)) {
    NetworkMapElement* e = dynamic_cast<NetworkMapElement*>(o);
    if (e && e->mapID == mapId_)
      createDrawable(e);
  }
  // A pass of its own once all nodes exist: an arrow needs both ends, and a child listed before
  // its parent would otherwise have to wait for it. The empty previous list makes each parent
  // count as new.
  for (ref_ptr<MapElementDrawable> const& d : nodes_)
    updateDependencies(static_cast<MapNodeDrawable*>(d.get()), vector<uint32_t>());
  loadBackground();
  loading_ = false;
  invalidateAll();
  onMapLoaded();
}

void NetMapDrawer::loadBackground() {
  // Releasing the old handle withdraws its callback, so a late answer for the former picture
  // cannot replace the new one.
  backgroundRequest_ = nullptr;
  if (!map_ || map_->imageID == MapElementDrawable::none) {
    backgroundWatch_ = nullptr;
    background_ = nullptr;
    backgroundSize_ = Point{};
    return;
  }
  // The watch is kept until the file's answer: letting go of it here dropped the rendering in
  // flight at each change of the map's settings.
  backgroundRequest_ = requestFile(map_->imageID, [this](string const& path) {
    if (path.empty() || !map_) {
      backgroundWatch_ = nullptr;
      background_ = nullptr;
      backgroundSize_ = Point{};
      return;
    }
    ref_ptr<CachedImage> image = mapImages()->get(path);
    // The size is known once the picture helper has read the picture, and each rendering
    // arrives later: both repaint. Another picture is watched before the old watch goes.
    if (image != background_ || !backgroundWatch_) {
      ref_ptr<CachedImage::View> watch = image->watch([this] { onBackgroundChanged(); });
      background_ = image;
      backgroundWatch_ = watch;
    }
    // Called for an unchanged picture too, because the map's scale may have changed and the drawn
    // size must be worked out again.
    onBackgroundChanged();
  });
}

void NetMapDrawer::onBackgroundChanged() {
  if (!background_ || !map_)
    return;
  Point own = background_->getImageSize();
  // 64-bit products, each side capped: the picture and the percent both come from the server.
  auto side = [this](int32_t v) {
    // A side of 3000 at 250 percent becomes 7500; 20000 at 200 percent would be 40000 and is cut
    // to 32768. A side of 0 or less, as before the picture has been read, gives 0.
    uint64_t s = v > 0 ? uint64_t(v) * map_->imageScale / 100 : 0;
    return int32_t(s > map_style::maxDrawnSide ? map_style::maxDrawnSide : s);
  };
  backgroundSize_ = Point{side(own.x), side(own.y)};
  invalidateAll();
}

void NetMapDrawer::bindNode(MapNodeDrawable* node) {
  NetworkMapElement* e = node->element();
  // Both references are cleared first, since a changed element may name another kind of item, and
  // a leftover device would still feed the dependencies.
  node->device = nullptr;
  node->submap = nullptr;
  if (e->itemType == item_type::device) {
    node->device = findIn<Device>(devices_, e->itemID);
    if (!node->device)
      logMissing("device", e->itemID);
  } else if (e->itemType == item_type::submap) {
    node->submap = findIn<NetworkMap>(maps_, e->itemID);
    if (!node->submap)
      logMissing("map", e->itemID);
  }
  // The type id is kept even when no type object is found, so onDeviceTypeChanged() can match the
  // node by id when the type arrives. Without a device the id is none, and the lookup gives null.
  node->deviceTypeId = node->device ? node->device->typeID : MapElementDrawable::none;
  node->deviceType = findIn<DeviceType>(deviceTypes_, node->deviceTypeId);
}

void NetMapDrawer::bindLink(MapLinkDrawable* link) {
  NetworkMapElement* e = link->element();
  // A link element whose link object is not found gets none as its type id and so no type either.
  link->link = findIn<Link>(linkObjects_, e->linkID);
  link->linkTypeId = link->link ? link->link->typeID : MapElementDrawable::none;
  link->linkType = findIn<LinkType>(linkTypes_, link->linkTypeId);
}

void NetMapDrawer::createDrawable(NetworkMapElement* element) {
  uint32_t id = element->getId();
  // Whatever was drawn for this id goes first, so an element reported twice does not leave two
  // drawables behind. An element whose type is neither 0 nor 1 gets no drawable.
  removeElement(id);
  if (element->type == 1) {
    ref_ptr<MapLinkDrawable> link = new MapLinkDrawable(this, element);
    bindLink(link);
    // The index holds a plain pointer while the list holds the reference, so removeElement() must
    // clear both.
    linkIndex_[id] = link.get();
    links_.push_back(link);
    // The item remembers its own place in the list, which lets unlist() and raise() work without a
    // search.
    link->listPos = --links_.end();
    link->listed = true;
    link->findNodes();
    link->reset();
    link->updateLabel();
  } else if (element->type == 0) {
    ref_ptr<MapNodeDrawable> node = new MapNodeDrawable(this, element);
    bindNode(node);
    nodeIndex_[id] = node.get();
    nodes_.push_back(node);
    node->listPos = --nodes_.end();
    node->listed = true;
    node->reset();
  }
}

void NetMapDrawer::unlist(DrawableList& list, MapElementDrawable* item) {
  if (!item->listed)
    return;
  // The flag is cleared before the erase, because the list's reference may be the last one and the
  // item must not be touched after it. Callers that go on using the item hold a reference of their
  // own.
  item->listed = false;
  list.erase(item->listPos);
}

void NetMapDrawer::unselect(MapElementDrawable* item) {
  // The flag stands for membership in selection_, so an unselected item costs no search.
  if (!item->selected)
    return;
  item->selected = false;
  for (unsigned i = 0; i < selection_.size(); ++i) {
    if (selection_[i] == item) {
      selection_.erase(selection_.begin() + i);
      break;
    }
  }
}

void NetMapDrawer::removeElement(uint32_t id) {
  bool removed = false;
  // Keeps the drawable alive after it has left its list, since its bounds and selection flag are
  // still needed below.
  ref_ptr<MapElementDrawable> hold;
  if (MapNodeDrawable* node = nodeOfElement(id)) {
    hold = node;
    removed = true;
    unlist(nodes_, node);
    if (linkSource_ == node)
      linkSource_ = nullptr;
    if (linkTarget_ == node)
      linkTarget_ = nullptr;
    // The node's children are put back to waiting for its device, so their arrows return if it is
    // placed again. stopWaiting() then takes the node itself off the waiting lists, which hold
    // plain pointers and would be left with a dead one.
    dropDependenciesOf(node);
    stopWaiting(node);
    // A copy is walked because a link can take itself out of the node's own list while it is being
    // dropped.
    vector<MapLinkDrawable*> attached = node->links();
    for (MapLinkDrawable* link : attached)
      link->dropNode(node);
    nodeIndex_.erase(id);
  } else if (MapLinkDrawable* link = linkOfElement(id)) {
    hold = link;
    removed = true;
    unlist(links_, link);
    link->dropNode(link->fromNode());
    link->dropNode(link->toNode());
    linkIndex_.erase(id);
  }
  // createDrawable() calls this for each new element; an id not drawn so far must cause neither a
  // repaint nor a call of the selection hook.
  if (!removed)
    return;
  redrawBounds(hold->bounds());
  unselect(hold);
  // The snapshot holds references of its own and would otherwise keep the removed item.
  for (unsigned i = 0; i < snapshot_.size(); ++i) {
    if (snapshot_[i] == hold) {
      snapshot_.erase(snapshot_.begin() + i);
      break;
    }
  }
  onSelectionChanged();
}

// Dependencies

bool NetMapDrawer::hasDependency(MapNodeDrawable* parent, MapNodeDrawable* child) const {
  // A node's list holds the arrows leading to it as well as those leaving it, so both ends are
  // compared.
  for (MapDependencyDrawable* dep : child->dependencies()) {
    if (dep->parent() == parent && dep->child() == child)
      return true;
  }
  return false;
}

void NetMapDrawer::addDependency(MapNodeDrawable* parent, MapNodeDrawable* child) {
  // One arrow per (parent, child), and none from a node to itself: a device naming itself, or
  // twice, as a parent drew arrows nobody could tell apart.
  if (parent == child || hasDependency(parent, child))
    return;
  ref_ptr<MapDependencyDrawable> dep = new MapDependencyDrawable(this, parent, child);
  dependencies_.push_back(dep);
  dep->listPos = --dependencies_.end();
  dep->listed = true;
  // Outside layer 1 the arrow is only recorded; it is neither prepared nor repainted.
  if (layer_ == 1) {
    dep->prepare();
    invalidateItem(dep, false);
  }
}

void NetMapDrawer::removeDependency(MapDependencyDrawable* dep) {
  // unselect() and unlist() may each release a reference, so this one keeps dep valid to the last
  // call. The repaint comes before detach(), while the arrow still has both its nodes.
  ref_ptr<MapDependencyDrawable> hold = dep;
  redrawBounds(dep->bounds());
  dep->detach();
  unselect(dep);
  unlist(dependencies_, dep);
}

// Records that child lacks an arrow from a device not placed on this map. missingParents counts
// the lists a node stands in and pendingCount_ the nodes with such a count above 0: a child
// waiting for devices 7 and 9 has 2 missing parents but adds 1 to pendingCount_. The search for a
// duplicate keeps these numbers true.
void NetMapDrawer::waitFor(uint32_t parentDevice, MapNodeDrawable* child) {
  vector<MapNodeDrawable*>& list = waiting_[parentDevice];
  for (MapNodeDrawable* n : list) {
    if (n == child)
      return;
  }
  list.push_back(child);
  if (child->missingParents++ == 0)
    ++pendingCount_;
}

// Finds the lists to leave through child->parentIds, so it must run while those ids are still the
// ones the child was put on the lists for.
void NetMapDrawer::stopWaiting(MapNodeDrawable* child) {
  if (child->missingParents == 0)
    return;
  for (uint32_t parent : child->parentIds) {
    vector<MapNodeDrawable*>* list = waiting_.get(parent);
    if (!list)
      continue;
    for (unsigned i = 0; i < list->size(); ++i) {
      if ((*list)[i] == child) {
        list->erase(list->begin() + i);
        break;
      }
    }
    if (list->empty())
      waiting_.erase(parent);
  }
  child->missingParents = 0;
  // However many parents were missing, the node counted once in pendingCount_.
  --pendingCount_;
}

void NetMapDrawer::dropDependenciesOf(MapNodeDrawable* node) {
  // removeDependency() detaches each arrow from its nodes, so the loop walks a copy of the list.
  vector<MapDependencyDrawable*> attached = node->dependencies();
  uint32_t deviceId = node->device ? node->device->getId() : MapElementDrawable::none;
  for (MapDependencyDrawable* dep : attached) {
    MapNodeDrawable* child = dep->child();
    removeDependency(dep);
    // Only the children of node wait for its return; arrows in which node is itself the child are
    // just removed.
    if (child != node && deviceId != MapElementDrawable::none)
      waitFor(deviceId, child);
  }
}

// Brings the arrows into node in line with its device's parent ids, given the ids they were last
// built from. With previous {3, 5} and current {5, 8}, the arrow or the wait for 3 goes, 5 is left
// alone, and 8 gets an arrow or is waited for. Last, the children that were waiting for this
// device are served.
void NetMapDrawer::updateDependencies(MapNodeDrawable* node, vector<uint32_t> const& previous) {
  if (!node->device)
    return;
  vector<uint32_t> current = node->device->parentIDs;
  uint32_t self = node->device->getId();
  auto holds = [](vector<uint32_t> const& ids, uint32_t id) {
    for (uint32_t v : ids) {
      if (v == id)
        return true;
    }
    return false;
  };
  // 1. Parents that are gone.
  for (uint32_t parent : previous) {
    if (holds(current, parent))
      continue;
    // A parent that is gone may have been waited for or drawn, so both the waiting list and the
    // arrows are looked through.
    if (vector<MapNodeDrawable*>* list = waiting_.get(parent)) {
      for (unsigned i = 0; i < list->size(); ++i) {
        if ((*list)[i] == node) {
          list->erase(list->begin() + i);
          if (--node->missingParents == 0)
            --pendingCount_;
          break;
        }
      }
      if (list->empty())
        waiting_.erase(parent);
    }
    vector<MapDependencyDrawable*> attached = node->dependencies();
    for (MapDependencyDrawable* dep : attached) {
      MapNodeDrawable* from = dep->parent();
      // The parent is matched by device id, not by node: if the device stands on the map several
      // times, each of its arrows goes.
      if (dep->child() != node || !from->device || from->device->getId() != parent)
        continue;
      cout << "rem dep: " << logSafe(from->device->name()) << "->" << logSafe(node->device->name()) << '\n';
      removeDependency(dep);
    }
  }
  // 2. New parents.
  for (unsigned k = 0; k < current.size(); ++k) {
    uint32_t parent = current[k];
    // A device naming itself gets no arrow and must not wait for itself; ids already in previous
    // were handled earlier.
    if (parent == self || holds(previous, parent))
      continue;
    bool seen = false;
    // An id repeated within the list is taken at its first place only: in {4, 6, 4} the last 4 is
    // skipped.
    for (unsigned j = 0; j < k && !seen; ++j)
      seen = current[j] == parent;
    if (seen)
      continue;
    Device* device = findIn<Device>(devices_, parent);
    bool placed = false;
    if (device) {
      // The two lists are read in pairs, map id and element id at the same index, so the shorter
      // one sets the limit: with 3 map ids and 2 element ids, 2 pairs are read.
      unsigned n = device->netMapIDs.size() < device->netMapElementIDs.size()
                       ? device->netMapIDs.size()
                       : device->netMapElementIDs.size();
      for (unsigned i = 0; i < n; ++i) {
        if (device->netMapIDs[i] != mapId_)
          continue;
        // No break here: a parent placed several times on this map gets an arrow from each of its
        // nodes.
        if (MapNodeDrawable* from = nodeOfElement(device->netMapElementIDs[i])) {
          addDependency(from, node);
          placed = true;
        }
      }
    }
    // Reached when the parent is unknown, not on this map, or has no node yet; the arrow follows
    // through resolveWaiters().
    if (!placed)
      waitFor(parent, node);
  }
  // 3.
  node->parentIds = current;
  // 4.
  resolveWaiters(node);
}

void NetMapDrawer::resolveWaiters(MapNodeDrawable* node) {
  if (!node->device)
    return;
  uint32_t const self = node->device->getId();
  vector<MapNodeDrawable*>* list = waiting_.get(self);
  if (!list)
    return;
  // The whole list is taken over and its entry erased first, so each child in it has one missing
  // parent less, whether or not an arrow is added below.
  vector<MapNodeDrawable*> waiters = *list;
  waiting_.erase(self);
  for (MapNodeDrawable* child : waiters) {
    // The child's device may have stopped naming this parent since the wait began, so its current
    // ids are asked again.
    bool names = false;
    if (child->device) {
      for (uint32_t v : child->device->parentIDs)
        names = names || v == self;
    }
    if (names)
      addDependency(node, child);
    if (child->missingParents > 0 && --child->missingParents == 0)
      --pendingCount_;
  }
}

// Element changes

void NetMapDrawer::onElementsChanged(unsigned kind, BaseObject* object) {
  if (loading_)
    return;
  if (kind == enum_change::reset) {
    cout << "NetMapDrawer: element list reset\n";
    return;
  }
  NetworkMapElement* e = dynamic_cast<NetworkMapElement*>(object);
  if (!e || e->mapID != mapId_)
    return;
  uint32_t id = e->getId();
  if (kind == enum_change::added) {
    createDrawable(e);
    // A link element has no node under its id and is passed over. For a node, this also draws the
    // arrows to children already waiting for its device.
    if (MapNodeDrawable* node = nodeOfElement(id))
      updateDependencies(node, vector<uint32_t>());
  } else if (kind == enum_change::changed) {
    MapElementDrawable* d = e->type == 1 ? static_cast<MapElementDrawable*>(linkOfElement(id))
                                         : static_cast<MapElementDrawable*>(nodeOfElement(id));
    if (!d) {
      cout << "NetMapDrawer: no such element\n";
      return;
    }
    redrawBounds(d->bounds());
    if (d->kind() == map_kind::node) {
      MapNodeDrawable* node = static_cast<MapNodeDrawable*>(d);
      Point at = node->elementPosition();
      Point held = node->position();
      if (itemPressed_ && moving_ && (at.x != held.x || at.y != held.y)) {
        // The drag in progress wins over the server's value.
        e->itemX = uint32_t(int64_t(held.x) * 100 / zoom_);
        e->itemY = uint32_t(int64_t(held.y) * 100 / zoom_);
      } else {
        node->placeFromElement();
      }
      // The changed element may name another item, so the device, submap and type are looked up
      // again before the reset.
      bindNode(node);
      node->reset();
      for (MapLinkDrawable* link : node->links())
        link->reset();
    } else {
      bindLink(static_cast<MapLinkDrawable*>(d));
      d->reset();
    }
  } else if (kind == enum_change::removed) {
    removeElement(id);
  }
  invalidateAll();
}

// Server objects

void NetMapDrawer::resetAll() {
  // Nodes are put back to their elements' positions before the links and dependencies that end at
  // them are reset.
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    static_cast<MapNodeDrawable*>(d.get())->placeFromElement();
    d->reset();
  }
  for (ref_ptr<MapElementDrawable> const& d : links_)
    d->reset();
  for (ref_ptr<MapElementDrawable> const& d : dependencies_)
    d->reset();
}

void NetMapDrawer::forgetExtents() {
  mapExtent_ = viewExtent_ = Point{-1, -1};
}

void NetMapDrawer::onConfigChanged(unsigned kind, BaseObject* object) {
  if (loading_)
    return;
  resetAll();
  forgetExtents();
  invalidateAll();
}

void NetMapDrawer::onProbeChanged(unsigned kind, BaseObject* object) {
  if (loading_)
    return;
  // Which probe changed is not looked at: the labels of all device nodes are refreshed.
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    if (static_cast<MapNodeDrawable*>(d.get())->itemType() == item_type::device)
      d->updateLabel();
  }
}

void NetMapDrawer::onDeviceTypeChanged(unsigned kind, BaseObject* object) {
  if (loading_ || !object || kind == enum_change::reset)
    return;
  DeviceType* type = dynamic_cast<DeviceType*>(object);
  uint32_t id = object->getId();
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    MapNodeDrawable* node = static_cast<MapNodeDrawable*>(d.get());
    if (node->deviceTypeId != id)
      continue;
    // deviceTypeId stays as it is on removal, so a type added again under the same id is bound
    // here once more.
    node->deviceType = kind == enum_change::removed ? nullptr : type;
    node->reset();
    invalidateItem(node, false);
  }
}

void NetMapDrawer::onDeviceChanged(unsigned kind, BaseObject* object) {
  if (loading_ || kind == enum_change::reset)
    return;
  Device* device = dynamic_cast<Device*>(object);
  if (!device)
    return;
  unsigned n = device->netMapIDs.size() < device->netMapElementIDs.size() ? device->netMapIDs.size()
                                                                          : device->netMapElementIDs.size();
  // A device may stand on this map more than once, so the loop goes through all its pairs.
  for (unsigned i = 0; i < n; ++i) {
    if (device->netMapIDs[i] != mapId_)
      continue;
    MapNodeDrawable* node = nodeOfElement(device->netMapElementIDs[i]);
    if (!node)
      continue;
    if (kind == enum_change::removed) {
      // The node stays, as it goes only with its element; its arrows go, and its children wait for
      // the device again.
      dropDependenciesOf(node);
      continue;
    }
    node->device = device;
    if (device->typeID != node->deviceTypeId) {
      node->deviceTypeId = device->typeID;
      node->deviceType = findIn<DeviceType>(deviceTypes_, device->typeID);
    }
    node->updateLabel();
    node->reset();
    invalidateItem(node, true);
    vector<uint32_t> const& now = device->parentIDs;
    // Compares the ids in order. A mere reordering also counts as a change, but
    // updateDependencies() then finds nothing to add or remove.
    bool same = now.size() == node->parentIds.size();
    for (unsigned k = 0; same && k < now.size(); ++k)
      same = now[k] == node->parentIds[k];
    if (!same) {
      // Passed as a copy, because updateDependencies() takes the list by reference and overwrites
      // node->parentIds.
      vector<uint32_t> previous = node->parentIds;
      updateDependencies(node, previous);
    }
    // A child added while this device did not yet name this map in netMapIDs waits for it;
    // without this the arrow came only when the map was opened again.
    resolveWaiters(node);
  }
}

void NetMapDrawer::onNetworkChanged(unsigned kind, BaseObject* object) {
  if (loading_ || kind != enum_change::changed)
    return;
  Network* network = dynamic_cast<Network*>(object);
  if (!network || network->netMapID != mapId_)
    return;
  if (MapNodeDrawable* node = nodeOfElement(network->netMapElementID))
    node->updateLabel();
}

void NetMapDrawer::onLinkTypeChanged(unsigned kind, BaseObject* object) {
  if (loading_ || !object || (kind != enum_change::changed && kind != enum_change::removed))
    return;
  LinkType* type = dynamic_cast<LinkType*>(object);
  uint32_t id = object->getId();
  for (ref_ptr<MapElementDrawable> const& d : links_) {
    MapLinkDrawable* link = static_cast<MapLinkDrawable*>(d.get());
    if (link->linkTypeId != id)
      continue;
    // The old area is repainted before the reset and the new one after it, as another type may
    // change how the link looks.
    redrawBounds(link->bounds());
    link->linkType = kind == enum_change::removed ? nullptr : type;
    link->reset();
    invalidateItem(link, false);
  }
}

void NetMapDrawer::onLinkChanged(unsigned kind, BaseObject* object) {
  if (loading_ || kind != enum_change::changed)
    return;
  Link* l = dynamic_cast<Link*>(object);
  if (!l || l->netMapID != mapId_)
    return;
  MapLinkDrawable* link = linkOfElement(l->netMapElementID);
  if (!link)
    return;
  link->link = l;
  // The type is looked up only when its id differs; otherwise the link keeps the type it has.
  if (l->typeID != link->linkTypeId) {
    link->linkTypeId = l->typeID;
    link->linkType = findIn<LinkType>(linkTypes_, l->typeID);
  }
  redrawBounds(link->bounds());
  link->reset();
  invalidateItem(link, false);
}

void NetMapDrawer::onDiscoverChanged(unsigned kind, BaseObject* object) {
  // The mirror still lists an entry while telling of its removal: the hook must not count it.
  discoverRemoving_ = kind == enum_change::removed ? object : nullptr;
  onDiscoverInfoChanged();
  // The pointer serves only the hook call above and must not outlast this callback.
  discoverRemoving_ = nullptr;
}

void NetMapDrawer::onMapChanged(unsigned kind, BaseObject* object) {
  if (!map_) {
    // The map was not there at loading: any change of the list may have brought it.
    if (!elementsQueued_)
      onMirrorsLoaded();
    return;
  }
  if (loading_ || kind == enum_change::reset)
    return;
  NetworkMap* changed = dynamic_cast<NetworkMap*>(object);
  if (!changed)
    return;
  uint32_t id = changed->getId();
  for (ref_ptr<MapElementDrawable> const& d : nodes_) {
    MapNodeDrawable* node = static_cast<MapNodeDrawable*>(d.get());
    // Submap nodes showing the changed map are refreshed first, whichever map it is; what follows
    // concerns only the map being drawn.
    if (node->itemType() != item_type::submap || node->element()->itemID != id)
      continue;
    node->submap = kind == enum_change::removed ? nullptr : changed;
    node->updateLabel();
    node->reset();
    invalidateItem(node, true);
  }
  if (id != mapId_ || kind != enum_change::changed)
    return;
  NetworkMap& copy = *mapCopy_;
  bool counters = changed->devicesCount != copy.devicesCount ||
                  changed->devicesUnknown != copy.devicesUnknown || changed->devicesUp != copy.devicesUp ||
                  changed->devicesPartiallyDown != copy.devicesPartiallyDown ||
                  changed->devicesDown != copy.devicesDown || changed->devicesAcked != copy.devicesAcked;
  if (counters) {
    // The counters change often and show nowhere on the map: nothing is repainted.
    copy.devicesCount = changed->devicesCount;
    copy.devicesUnknown = changed->devicesUnknown;
    copy.devicesUp = changed->devicesUp;
    copy.devicesPartiallyDown = changed->devicesPartiallyDown;
    copy.devicesDown = changed->devicesDown;
    copy.devicesAcked = changed->devicesAcked;
    return;
  }
  // Reached when no counter differs from the copy, so the change lies in the settings. Items can
  // take their looks from the map, so all are reset, and the background is requested again because
  // its picture or scale may be another.
  resetAll();
  forgetExtents();
  onMapSettingsChanged();
  loadBackground();
  invalidateAll();
}

// Selection

void NetMapDrawer::clearSelection(bool repaint) {
  for (ref_ptr<MapElementDrawable> const& d : selection_) {
    // The flag is off before the repaint is asked for, so the item shows unselected. With repaint
    // false, refreshing the window is left to the caller.
    d->selected = false;
    if (repaint)
      invalidateItem(d, false);
  }
  selection_.clear();
}

void NetMapDrawer::raise(MapElementDrawable* item) {
  // An item that is not listed has a listPos that points nowhere and must not reach the splice.
  if (!item || !item->listed)
    return;
  DrawableList& list = item->kind() == map_kind::node   ? nodes_
                       : item->kind() == map_kind::link ? links_
                                                        : dependencies_;
  DrawableList::iterator next = item->listPos;
  ++next;
  // Moves just this item to the end of its own list. A splice keeps iterators valid, so the stored
  // listPos still fits afterwards.
  list.splice(list.end(), item->listPos, next);
}

void NetMapDrawer::replaceSelection(vector<ref_ptr<MapElementDrawable>> const& items) {
  // The old flags are cleared before the new ones are set, so an item in both selections ends up
  // selected. items must not be selection_ itself, which is moved from before items is read.
  // Neither a repaint nor the selection hook follows here.
  vector<ref_ptr<MapElementDrawable>> old = std::move(selection_);
  for (ref_ptr<MapElementDrawable> const& d : old)
    d->selected = false;
  selection_ = items;
  for (ref_ptr<MapElementDrawable> const& d : selection_)
    d->selected = true;
}

// Serves both halves of a click, with release telling them apart. Without toggle, pressing an item
// of a selected group keeps the group, so that it can be dragged, and the release narrows the
// selection to that item. With toggle, the press adds an unselected item and the release removes
// one that was selected before the press.
void NetMapDrawer::selectAt(Point p, bool toggle, bool release) {
  ref_ptr<MapElementDrawable> item = itemAt(p);
  // A toggling click does not mix kinds with a single selected link or dependency: it is treated
  // as a click on nothing and leaves the selection alone.
  if (toggle && selection_.size() == 1 && selection_[0]->kind() != map_kind::node)
    item = nullptr;
  if (!item) {
    if (!toggle) {
      clearSelection(true);
      snapshot_.clear();
    } else {
      // A toggling click on nothing keeps the selection and remembers it as it stands.
      snapshot_ = selection_;
    }
    itemPressed_ = false;
    onSelectionChanged();
    return;
  }
  if (!toggle) {
    if (release || !item->selected) {
      clearSelection(true);
      item->selected = true;
      selection_.push_back(item);
      invalidateItem(item, false);
      raise(item);
    }
  } else {
    if (item->selected) {
      // Without justAdded_, the release would take out the item that the press of the same click
      // has just put in.
      if (release && !justAdded_)
        unselect(item);
      justAdded_ = false;
    } else if (!release) {
      raise(item);
      item->selected = true;
      selection_.push_back(item);
      justAdded_ = true;
    }
    invalidateItem(item, false);
  }
  itemPressed_ = true;
  onSelectionChanged();
}
