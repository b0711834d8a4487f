// The per-device answers of "Services Down" and their column.
#include "client/device/ServicesDown.h"

#include <algorithm>

#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"

namespace {

// Finds the down services of a device from two maps that are filled on the first question and then
// patched by each service change. One map holds a device's down service ids with a cached text,
// the other leads from a service back to the device it was counted under. Events change only the
// maps and validity marks, then fire; a text is joined again when a cell next asks for it.
constexpr uint32_t servicesDownStatus = 2;

class ServicesDownColumn final : public ColumnValue {
 public:
  explicit ServicesDownColumn(ServicesDownIndex* index) : ColumnValue(true), index_(index) {}
  string text(BaseObject* row) override { return index_->text(row->getId()); }
  bool less(BaseObject* a, BaseObject* b) override {
    // Both references hold during the comparison, because text() looks devices up with get and
    // adds no entry once the maps are built.
    return index_->text(a->getId()) < index_->text(b->getId());
  }
  IDependee* changeEvent() override { return index_->changeEvent(); }

 private:
  ~ServicesDownColumn() override = default;
  ref_ptr<ServicesDownIndex> index_;
};

}  // namespace

ServicesDownIndex::ServicesDownIndex(IEnum* services, IEnum* probes)
    : services_(services), probes_(probes), changed_(new Dependee) {
  if (services_)
    servicesWatch_ =
        services_->subscribe([this](unsigned kind, BaseObject* entry) { onService(kind, entry); });
  if (probes_)
    probesWatch_ = probes_->subscribe([this](unsigned kind, BaseObject* entry) { onProbe(kind, entry); });
}

// The subscriptions call into this object through a bare pointer, so they are released before the
// maps they write to are destroyed.
ServicesDownIndex::~ServicesDownIndex() {
  servicesWatch_ = nullptr;
  probesWatch_ = nullptr;
}

void ServicesDownIndex::build() {
  devices_.clear();
  downOn_.clear();
  built_ = true;
  if (!services_)
    return;
  ++fullWalks_;
  for (BaseObject* o = services_->next(nullptr); o; o = services_->next(o)) {
    auto* service = static_cast<Service*>(o);
    if (service->status == servicesDownStatus)
      note(o->getId(), service->deviceID);
  }
}

// The old device comes from downOn_, since the changed entry may already carry a new deviceID:
// when service 7 moves from device 3 to 4, it must leave 3.
void ServicesDownIndex::forget(uint32_t serviceId) {
  uint32_t const* device = downOn_.get(serviceId);
  if (!device)
    return;
  if (DeviceDown* d = devices_.get(*device)) {
    auto at = std::find(d->services.begin(), d->services.end(), serviceId);
    if (at != d->services.end())
      d->services.erase(at);
    d->textValid = false;
  }
  downOn_.erase(serviceId);
}

// Expects an id that is not listed yet, as a second insert would duplicate it. Adding 5 to 2, 9
// gives 2, 5, 9.
void ServicesDownIndex::note(uint32_t serviceId, uint32_t deviceId) {
  DeviceDown& d = devices_[deviceId];
  d.services.insert(std::lower_bound(d.services.begin(), d.services.end(), serviceId), serviceId);
  d.textValid = false;
  downOn_[serviceId] = deviceId;
}

void ServicesDownIndex::onService(unsigned kind, BaseObject* entry) {
  if (built_) {
    if (kind == enum_change::reset || !entry) {
      // A reset only drops the built mark; the next text() clears the maps and walks the list
      // again.
      built_ = false;
    } else {
      forget(entry->getId());
      auto* service = static_cast<Service*>(entry);
      if (kind != enum_change::removed && service->status == servicesDownStatus)
        note(entry->getId(), service->deviceID);
    }
  }
  // Fired after the maps are patched, so a listener that asks at once gets the new answer.
  changed_->fire(nullptr);
}

void ServicesDownIndex::onProbe(unsigned, BaseObject*) {
  // A probe's new name shows in every text that names it: the texts are made again.
  for (auto& entry : devices_)
    entry.value.textValid = false;
  changed_->fire(nullptr);
}

string const& ServicesDownIndex::text(uint32_t deviceId) {
  if (!built_)
    build();
  DeviceDown* d = devices_.get(deviceId);
  if (!d)
    return empty_;
  if (!d->textValid) {
    d->text = string();
    for (uint32_t id : d->services) {
      BaseObject* service = services_->find(id);
      BaseObject* probe =
          service && probes_ ? probes_->find(static_cast<Service*>(service)->probeID) : nullptr;
      // Skipping before the separator is added means a missing probe between A and B still gives
      // "A, B".
      if (!probe)
        continue;
      if (!d->text.empty())
        d->text += ", ";
      d->text += probe->name();
    }
    d->textValid = true;
  }
  return d->text;
}

ServicesDownIndex* createServicesDownIndex(Session* session) {
  return new ServicesDownIndex(session ? session->getMirror<Service>() : nullptr,
                               session ? session->getMirror<Probe>() : nullptr);
}

string servicesDownText(Session* session, uint32_t deviceId) {
  ref_ptr<ServicesDownIndex> index = createServicesDownIndex(session);
  return index->text(deviceId);
}

ColumnValue* createServicesDownColumn(ServicesDownIndex* index) {
  return new ServicesDownColumn(index);
}
