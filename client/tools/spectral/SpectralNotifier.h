// SpectralNotifier: a change notifier whose bursts of changes reach listeners once, 30 ms after
// the first, so that the spectral drawers redraw at most once per burst of scans.
#pragma once

#include "base/DelayedNotifier.h"
#include "base/Dependee.h"
#include "base/RefPtr.h"

namespace spectral {

inline constexpr uint32_t notifyDelayMs = 30;

class SpectralNotifier {
 public:
  SpectralNotifier() : target_(new Dependee), source_(new Dependee) {
    notifier_ = createDelayedNotifier(target_.get(), notifyDelayMs);
    source_->addListener(notifier_.get());
  }
  ~SpectralNotifier() { source_->removeListener(notifier_.get()); }
  SpectralNotifier(SpectralNotifier const&) = delete;
  SpectralNotifier& operator=(SpectralNotifier const&) = delete;

  // What listeners subscribe to.
  Dependee* target() const { return target_.get(); }
  void fire() { source_->fire(nullptr); }

 private:
  ref_ptr<Dependee> target_;
  ref_ptr<Dependee> source_;
  ref_ptr<DelayedNotifier> notifier_;
};

}  // namespace spectral
