// SpectralLineMap: the lines of one resolution of a spectral recording, ordered by time, read
// with a cursor; an observer hears of each line added or removed (the density counts them).
#pragma once

#include "base/RefPtr.h"
#include "client/tools/spectral/SpectralNotifier.h"
#include "client/tools/spectral/SpectrumLine.h"
#include "runtime/Map.h"

namespace spectral {

class LineMapObserver {
 public:
  virtual void lineAdded(double time, SpectrumLine* line) = 0;
  virtual void lineRemoved(double time, SpectrumLine* line) = 0;

 protected:
  ~LineMapObserver() = default;
};

class SpectralLineMap final : public RefCounted {
 public:
  using Lines = map<double, ref_ptr<SpectrumLine>>;
  struct Entry {
    double time;
    SpectrumLine* line;  // null at the end
  };

  IDependee* changed() { return notifier_.target(); }
  string getUnit() { return "s"; }
  // (first time, last time); (0, 0) when empty.
  ChartRange getTimeSpan() const;
  // The cursor goes to the first line at or after the time, or, with every line earlier, to the
  // first line.
  void find(double time);
  // The cursor goes to the latest line at or before the time, or the first line when none is.
  void seekAtOrBefore(double time);
  Entry next();

  // Adds the line unless one is held at the time (false then); the cursor moves to it and the
  // listeners hear of it.
  [[nodiscard]] bool insert(double time, SpectrumLine* line);
  // Removes the oldest line and answers it (null when empty); the cursor moves on first when it
  // pointed there.
  ref_ptr<SpectrumLine> dropOldest();
  unsigned size() const { return lines_.size(); }
  Lines const& lines() const { return lines_; }
  // Lines are placed on the local clock: time offset fixed by the first line.
  bool hasOffset() const { return hasOffset_; }
  double offset() const { return offset_; }
  void setOffset(double offset) {
    offset_ = offset;
    hasOffset_ = true;
  }
  void setObserver(LineMapObserver* observer) { observer_ = observer; }

 private:
  ~SpectralLineMap() override = default;

  Lines lines_;
  Lines::iterator cursor_ = lines_.end();
  SpectralNotifier notifier_;
  double offset_ = 0;
  bool hasOffset_ = false;
  LineMapObserver* observer_ = nullptr;
};

}  // namespace spectral
