// The demo service's one handler: a small table of named objects that the loader's clients can
// read, change, add and remove, with change notifications to subscribers.
#pragma once

#include "runtime/Map.h"
#include "service/Handler.h"

namespace demo {

// Object fields: the name and a counter.
inline constexpr uint32_t FIELD_NAME = 0x100001;
inline constexpr uint32_t FIELD_VALUE = 0x100002;

class DemoHandler : public ob::Handler {
 public:
  DemoHandler();

  ob::message cmdGetObj(uint32_t id, ob::message const& request) override;
  ob::message cmdSetObj(uint32_t id, ob::message const& request) override;
  ob::message cmdGetAll(uint32_t number, uint32_t fromId, ob::message const& request) override;
  ob::message cmdAddObj(ob::message const& request) override;
  ob::message cmdRemoveObj(uint32_t id, ob::message const& request) override;
  int objectCount() override { return int(objects_.size()); }

  // Adds one to every object's counter: a change of each, from no sender.
  void tick();

 private:
  void changed(uint32_t id, ob::message const& request);

  map<uint32_t, ob::message> objects_;
  uint32_t nextId_ = 1;
};

}  // namespace demo
