// ServicesOfDevice: the index by device and the mapping of the list's changes onto the device's.
#include "client/views/ServicesOfDevice.h"

#include "common/object/gen/TypeClasses.h"

namespace {

// Files service ids by device in two maps that mirror each other, device to its ids and id back to
// its device. A walk through the source fills them; after that a change to one service passes
// through refile, whose returned old device lets onSourceChange restate the change for the chosen
// device. Reads take the ids from the chosen device's bucket and fetch the objects from the
// source.
uint32_t deviceOfService(BaseObject* object) {
  auto* service = dynamic_cast<Service*>(object);
  return service ? service->deviceID : BaseObject::noId;
}

}  // namespace

ServicesOfDevice::ServicesOfDevice(IEnum* services) : EnumProxy(services), device_(BaseObject::noId) {
  listeners_.create();
  subscription_ =
      inner_->subscribe([this](unsigned kind, BaseObject* object) { onSourceChange(kind, object); });
  rebuild();
}

ServicesOfDevice::~ServicesOfDevice() {
  // The callback holds a bare this, so it is dropped before the maps and listeners it works on are
  // destroyed.
  subscription_ = nullptr;
}

void ServicesOfDevice::rebuild() {
  byDevice_.clear();
  deviceOf_.clear();
  for (BaseObject* o = inner_->next(nullptr); o; o = inner_->next(o))
    (void)refile(o->getId(), deviceOfService(o));
}

uint32_t ServicesOfDevice::refile(uint32_t id, uint32_t device) {
  uint32_t before = BaseObject::noId;
  auto at = deviceOf_.find(id);
  if (at != deviceOf_.end()) {
    before = at->value;
    if (before == device)
      return before;
    auto bucket = byDevice_.find(before);
    if (bucket != byDevice_.end()) {
      bucket->value.erase(id);
      if (bucket->value.empty())
        byDevice_.erase(before);
    }
    deviceOf_.erase(id);
  }
  if (device != BaseObject::noId) {
    deviceOf_[id] = device;
    byDevice_[device].insert(id);
  }
  return before;
}

set<uint32_t> const* ServicesOfDevice::shown() const {
  if (device_ == BaseObject::noId)
    return nullptr;
  auto bucket = byDevice_.find(device_);
  return bucket == byDevice_.end() ? nullptr : &bucket->value;
}

void ServicesOfDevice::setDevice(uint32_t deviceId) {
  if (deviceId == device_)
    return;
  device_ = deviceId;
  listeners_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
}

uint32_t ServicesOfDevice::count() const {
  set<uint32_t> const* ids = shown();
  return ids ? ids->size() : 0;
}

BaseObject* ServicesOfDevice::next(BaseObject* entry) {
  set<uint32_t> const* ids = shown();
  if (!ids)
    return nullptr;
  // The entry need not be in the set any more: with ids 4, 9 and 12, the one after 9 is 12 even if
  // 9 has just left.
  auto at = entry ? ids->upper_bound(entry->getId()) : ids->begin();
  for (; at != ids->end(); ++at) {
    if (BaseObject* found = inner_->find(*at))
      return found;
  }
  return nullptr;
}

BaseObject* ServicesOfDevice::find(uint32_t id) {
  set<uint32_t> const* ids = shown();
  return ids && ids->contains(id) ? inner_->find(id) : nullptr;
}

IBase* ServicesOfDevice::subscribe(EnumCallback callback) {
  return listeners_.connect(callback);
}

void ServicesOfDevice::onSourceChange(unsigned kind, BaseObject* object) {
  if (!object) {
    if (kind == enum_change::reset) {
      // The index is rebuilt before the reset goes out, so listeners that walk at once see the new
      // services.
      rebuild();
      listeners_.fire(enum_change::reset, static_cast<BaseObject*>(nullptr));
    }
    return;
  }
  uint32_t now = kind == enum_change::removed ? BaseObject::noId : deviceOfService(object);
  uint32_t before = refile(object->getId(), now);
  // Service 7 moving from the shown device 3 to device 5 gives before 3 and now 5, so listeners
  // hear it as removed. The noId tests keep unfiled services from counting as shown while no
  // device is chosen.
  bool was = device_ != BaseObject::noId && before == device_;
  bool is = device_ != BaseObject::noId && now == device_;
  if (was && !is)
    listeners_.fire(enum_change::removed, object);
  else if (!was && is)
    listeners_.fire(enum_change::added, object);
  else if (was && is)
    listeners_.fire(kind, object);
}
