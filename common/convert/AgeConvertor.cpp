// The age kind: how long ago a UTC time was, refreshed once a second on the base timers for as
// long as anybody listens to its change event.
#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "base/Time.h"
#include "base/Timer.h"
#include "common/convert/TimeConvertors.h"
#include "common/convert/ValueCells.h"
#include "common/convert/text/TimeText.h"

namespace {

using convert_cells::u32;

// Idle (no timer) or ticking (one timer pending). Asking for the change event starts the ticking
// at once (a 0 ms timer); each tick fires the event and queues the next second only while the
// event still has listeners, so the timer stops by itself after the last view has gone.
// Destroying the convertor drops the timer, which cancels it.
class AgeConvertor final : public Convertor {
 public:
  explicit AgeConvertor(IServerSettings* config) : changes_(new Dependee), config_(config) {}
  string toString(void const* value) const override {
    uint32_t v = u32(value);
    if (v == 0xFFFFFFFFu)
      return string();
    uint32_t now = config_ ? config_->getServerTime() : getTimeSec();
    return formatAge(now > v ? now - v : v - now);
  }
  bool isSet(void const* value) const override { return u32(value) != 0xFFFFFFFFu; }
  string typeName() const override { return string("age"); }
  IDependee* changeEvent() const override {
    if (!timer_)
      start(0);
    return changes_.get();
  }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }

 private:
  void start(uint32_t ms) const {
    timer_ = new Timer(ms, [this] { tick(); });
  }
  void tick() const {
    // The timer is unlinked before its callback runs; dropping it here only frees it.
    // A listener may drop the last reference to this convertor while it is told.
    ref_ptr<IConvertor> self(const_cast<AgeConvertor*>(this));
    timer_ = nullptr;
    changes_->fire(nullptr);
    if (!changes_->empty() && !timer_)
      start(1000);
  }

  ref_ptr<Dependee> changes_;
  mutable ref_ptr<Timer> timer_;
  ref_ptr<IServerSettings> config_;
};

}  // namespace

IConvertor* newAgeConvertor(IServerSettings* config) {
  return new AgeConvertor(config);
}
