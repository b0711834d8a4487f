// The interval, date and server-date kinds; the age kind is in AgeConvertor.cpp.
#include "common/convert/TimeConvertors.h"

#include "base/RefPtr.h"
#include "base/Text.h"
#include "common/convert/ValueCells.h"
#include "common/convert/text/TimeText.h"

namespace {

using convert_cells::u32;

// Converts u32 time cells to text and back in three forms: lengths of time in fractions of a
// second, UTC dates, and dates on the server's wall clock. The time-text functions do the reading
// and writing; the classes decide what is stored on a refused text and which clock is used. All
// three treat 0 as not set and order by the stored number. The interval and date kinds leave the
// cell alone on a refused text, while the server-date kind overwrites it.
class TimeIntervalConvertor : public Convertor {
 public:
  TimeIntervalConvertor(uint32_t min, uint32_t max, uint32_t unitsPerSecond)
      : min_(min), max_(max), units_(unitsPerSecond) {}
  string toString(void const* value) const override { return formatTimeInterval(u32(value), units_); }
  // A refused text leaves the value unchanged.
  void fromString(void* value, string const& text) const override {
    uint32_t v = 0;
    // The limits are not applied here; a length outside them is stored if it parses, so isValid
    // has to be asked first.
    if (parseTimeInterval(text, units_, v))
      *static_cast<uint32_t*>(value) = v;
  }
  bool isValid(string const& text) const override {
    uint32_t v = 0;
    // v is meaningful once the parse has succeeded, so the limits are tested after it. They are in
    // the same units as the stored value, not in seconds.
    return parseTimeInterval(text, units_, v) && v >= min_ && v <= max_;
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override {
    // The two texts are kept in named locals so that the c_str pointers stay valid during the
    // formatString call.
    string lo = formatTimeInterval(min_, units_);
    string hi = formatTimeInterval(max_, units_);
    return formatString("%s [%s;%s]", "time interval in range", lo.c_str(), hi.c_str());
  }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }

 private:
  uint32_t min_;
  uint32_t max_;
  uint32_t units_;
};

// A class of its own, with the same behaviour.
class TimeInterval64Convertor final : public TimeIntervalConvertor {
 public:
  using TimeIntervalConvertor::TimeIntervalConvertor;
};

class DateConvertor final : public Convertor {
 public:
  // The 0 stands where ServerDateConvertor passes the present time, and is what that class passes
  // for absolute dates.
  string toString(void const* value) const override { return formatDateTime(u32(value), 0); }
  void fromString(void* value, string const& text) const override {
    uint32_t t = 0;
    if (parseDateTime(text, t))
      *static_cast<uint32_t*>(value) = t;
  }
  bool isValid(string const& text) const override {
    uint32_t t = 0;
    return parseDateTime(text, t);
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("date"); }
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }
};

// Shows UTC times on the server's wall clock; today's times (unless absolute) as the clock only.
// Its isValid refuses every text, so forms never offer it for editing.
class ServerDateConvertor final : public Convertor {
 public:
  ServerDateConvertor(IServerSettings* config, bool absolute) : config_(config), absolute_(absolute) {}
  string toString(void const* value) const override {
    uint32_t local = config_->toServerLocalTime(u32(value));
    // Both times are on the server's wall clock, so whether a time is today's is judged by the
    // server's day and not by UTC or the local machine.
    return formatDateTime(local, absolute_ ? 0 : config_->getServerLocalTime());
  }
  // A text that does not parse is taken as 0 before the conversion.
  void fromString(void* value, string const& text) const override {
    uint32_t t = 0;
    if (!parseDateTime(text, t))
      t = 0;
    *static_cast<uint32_t*>(value) = config_->fromServerLocalTime(t);
  }
  bool isSet(void const* value) const override { return u32(value) != 0; }
  void setDefault(void* value) const override { *static_cast<uint32_t*>(value) = 0; }
  string typeName() const override { return string("date"); }
  // Compares the stored UTC values and not the shown ones, so a shift of the wall clock does not
  // reorder entries.
  bool compare(void const* a, void const* b) const override { return u32(a) < u32(b); }

 private:
  // The counted reference keeps the settings object alive as long as the convertor. It is used
  // without a null test.
  ref_ptr<IServerSettings> config_;
  bool absolute_;
};

}  // namespace

IConvertor* newTimeIntervalConvertor(uint32_t min, uint32_t max, uint32_t unitsPerSecond) {
  return new TimeIntervalConvertor(min, max, unitsPerSecond);
}
// Despite the 64 in the name, the cell is read and written as u32, since the class inherits all
// its behaviour.
IConvertor* newTimeInterval64Convertor(uint32_t min, uint32_t max, uint32_t unitsPerSecond) {
  return new TimeInterval64Convertor(min, max, unitsPerSecond);
}
IConvertor* newDateConvertor() {
  return new DateConvertor;
}
IConvertor* newServerDateConvertor(IServerSettings* config, bool absolute) {
  return new ServerDateConvertor(config, absolute);
}
