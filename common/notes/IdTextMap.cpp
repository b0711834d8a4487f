// IdTextMap: texts by id and their debounced change event.
#include "common/notes/IdTextMap.h"

// Setters edit the map and arm the timer through schedule; notify runs from that timer and fires
// the one Dependee.
IdTextMap::IdTextMap() : events_(new Dependee) {}

IdTextMap::~IdTextMap() {
  timer_ = nullptr;
  events_ = nullptr;
}

void IdTextMap::setText(uint32_t id, string const& text) {
  if (string const* held = texts_.get(id)) {
    if (*held == text)
      return;
  }
  texts_[id] = text;
  schedule();
}

void IdTextMap::removeText(uint32_t id) {
  if (texts_.erase(id))
    schedule();
}

string IdTextMap::firstText() const {
  return texts_.empty() ? string() : texts_.begin()->value;
}

void IdTextMap::schedule() {
  timer_ = new Timer(0, [this] { notify(); });
}

void IdTextMap::notify() {
  ref_ptr<IdTextMap> keep(this);
  // Cleared before firing, so that a change made by a listener arms a fresh timer for another
  // event.
  timer_ = nullptr;
  ref_ptr<Dependee> events = events_;
  events->fire(nullptr);
}
