// MirrorRefresher: the queue of mirrors a login or a service waits for.
#include "common/mirror/MirrorRefresher.h"

#include <utility>

#include "base/Assert.h"

MirrorRefresher::~MirrorRefresher() {
  done_ = function<void()>();
  queue_.clear();
  current_ = nullptr;
  finished_.clear();
}

void MirrorRefresher::add(AMirror* mirror, EnumCallback const& callback) {
  ZORV_ASSERT(mirror);
  queue_.push_back(ref_ptr<Entry>(new Entry(mirror, callback)));
}

void MirrorRefresher::start(function<void()> const& done) {
  done_ = done;
  // A mirror that could not read its whole list (a page failed twice, or the list kept changing
  // under every read) is read again now; nothing else would repair it.
  for (auto const& entry : finished_) {
    if (entry->mirror->isStale() && !entry->mirror->isRefreshing())
      entry->mirror->refresh(entry->mirror->filter());
  }
  // While a mirror's first read is on its way, its fresh callback takes the next step: the
  // mirror it waits for is not fresh yet.
  if (current_)
    return;
  next();
}

void MirrorRefresher::next() {
  // The done callback may let go of the refresher's owner, and with it the refresher.
  ref_ptr<MirrorRefresher> keep(this);
  for (;;) {
    if (current_) {
      ref_ptr<Entry> entry = std::move(current_);
      current_ = nullptr;
      if (entry->callback)
        entry->changeSubscription = entry->mirror->subscribe(entry->callback);
      finished_.push_back(entry);
    }
    if (queue_.empty()) {
      if (done_) {
        function<void()> done = done_;
        done();
      }
      return;
    }
    current_ = queue_.front();
    queue_.pop_front();
    AMirror* mirror = current_->mirror;
    // A stale mirror is read whole again, and waited for like one not fresh yet.
    if (mirror->isFresh() && mirror->isStale() && !mirror->isRefreshing())
      mirror->refresh(mirror->filter());
    if (mirror->isFresh() && mirror->isRefreshing() && mirror->isStale()) {
      current_->freshSubscription = mirror->whenRead([this] { next(); });
      return;
    }
    // A mirror that is fresh already is done at once: the loop takes the next one here rather
    // than recursing through the fresh callback once per mirror.
    if (mirror->isFresh())
      continue;
    // The callback does not count the refresher: the entry keeps the subscription, and letting
    // go of the refresher lets go of the entry and so withdraws the callback.
    current_->freshSubscription = current_->mirror->addFreshCb([this] { next(); });
    return;
  }
}
