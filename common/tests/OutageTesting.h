// Helpers of the outage table tests: packed rows, and an outage list that records its events.
#pragma once

#include <initializer_list>
#include <vector>

#include "common/db/DBRecordEnum.h"
#include "runtime/ByteOrder.h"

namespace testing_outage {

struct Row {
  uint32_t c[6];
};

inline ob::bytes rows(std::initializer_list<Row> list) {
  ob::bytes out;
  for (Row const& r : list) {
    for (uint32_t v : r.c) {
      uint8_t b[4];
      storeBe32(b, v);
      for (uint8_t x : b)
        out.push_back(x);
    }
  }
  return out;
}

struct Event {
  unsigned kind;
  uint32_t id;
  bool operator==(Event const& o) const { return kind == o.kind && id == o.id; }
};

inline std::ostream& operator<<(std::ostream& os, Event const& e) {
  return os << "{" << e.kind << "," << e.id << "}";
}

// The outage list of the tests: query "outages", fetched from the number of rows held on, and
// every event and completion recorded (a completion as kind 9).
class OutageList final : public DBRecordEnum {
 public:
  OutageList()
      : sub_(subscribe([this](unsigned kind, BaseObject* o) {
          events.push_back({kind, o ? o->getId() : 0xFFFFFFFFu});
        })) {}

  string queryText() override { return query; }
  vector<uint32_t> subscribeArgs() override { return subscribe_; }
  vector<uint32_t> fetchArgs() override { return vector<uint32_t>{count()}; }
  void onFetchComplete() override {
    ++completions;
    events.push_back({9, 0});
  }

  std::vector<uint32_t> column(unsigned i) {
    std::vector<uint32_t> out;
    for (BaseObject* o = next(nullptr); o; o = next(o))
      out.push_back(static_cast<OutageRecord*>(o)->columns[i]);
    return out;
  }
  std::vector<uint32_t> ids() {
    std::vector<uint32_t> out;
    for (BaseObject* o = next(nullptr); o; o = next(o))
      out.push_back(o->getId());
    return out;
  }

  string query = string("outages");
  vector<uint32_t> subscribe_{7};
  std::vector<Event> events;
  int completions = 0;

 private:
  ~OutageList() override { sub_ = nullptr; }
  ref_ptr<IBase> sub_;
};

}  // namespace testing_outage
