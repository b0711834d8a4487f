// MirrorRefresher: waits for a queue of mirrors one after another until each has read its list,
// connecting each one's change listener only once that mirror is fresh (so the listener hears
// the changes after the first read, not the read itself), then calls its done callback.
#pragma once

#include "base/CallbackList.h"
#include "base/Function.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "common/mirror/AMirror.h"
#include "runtime/List.h"

class MirrorRefresher final : public RefCounted {
 public:
  class Entry final : public RefCounted {
   public:
    Entry(AMirror* mirror, EnumCallback const& callback) : mirror(mirror), callback(callback) {}

    ref_ptr<AMirror> mirror;
    EnumCallback callback;
    ref_ptr<IBase> freshSubscription;
    ref_ptr<IBase> changeSubscription;

   private:
    ~Entry() override = default;
  };

  MirrorRefresher() = default;

  // Queues the mirror (not null); nothing happens until start.
  void add(AMirror* mirror, EnumCallback const& callback);
  // Replaces the done callback and takes the next step, unless it waits for a mirror already
  // (then that mirror's read takes it). A queue of mirrors that are fresh already is handled
  // inside this call.
  void start(function<void()> const& done);

  bool waiting() const { return current_ != nullptr; }

 private:
  ~MirrorRefresher() override;
  void next();

  list<ref_ptr<Entry>> finished_;
  ref_ptr<Entry> current_;
  list<ref_ptr<Entry>> queue_;
  function<void()> done_;
};
