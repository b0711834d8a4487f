// TimerPtr: the handle keeps the runner's record and the record points back at the handle, so a
// move re-targets the back-pointer.
#include "service/TimerPtr.h"

#include "service/ThinRunner.h"

namespace ob {

TimerPtr::TimerPtr(TimerRecord* record) : record_(record) {
  record_->owner = this;
}

TimerPtr::TimerPtr(TimerPtr&& other) noexcept : record_(other.record_) {
  other.record_ = nullptr;
  if (record_)
    record_->owner = this;
}

TimerPtr& TimerPtr::operator=(TimerPtr&& other) noexcept {
  if (&other != this) {
    reset();
    record_ = other.record_;
    other.record_ = nullptr;
    if (record_)
      record_->owner = this;
  }
  return *this;
}

void TimerPtr::reset() {
  TimerRecord* record = record_;
  if (!record)
    return;
  record_ = nullptr;
  record->owner = nullptr;
  record->runner->cancel(record);
}

}  // namespace ob
