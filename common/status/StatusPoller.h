// StatusPoller: one per GUI session. It keeps the server configuration's computed fields (those
// with flag 2: clock, traffic counters, addresses) current by re-reading them 3 s after each
// answer, and reduces the statuses of the network maps to one worst status. Listeners hear a
// StatusEvent after every poll answer and whenever the worst status changes. Event-loop thread
// only.
#pragma once

#include <cstdint>

#include "base/Dependee.h"
#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "common/mirror/AMirror.h"
#include "common/mirror/MirrorRefresher.h"
#include "message/Message.h"
#include "message/ZorvMessenger.h"

class Session;

// The map statuses, in the "status" field of "Network Map" objects.
namespace map_status {
inline constexpr uint32_t unknown = 0;
inline constexpr uint32_t up = 1;
inline constexpr uint32_t partiallyDown = 2;
inline constexpr uint32_t down = 3;
inline constexpr uint32_t acked = 4;
}  // namespace map_status

class StatusPoller final : public RefCounted {
 public:
  static constexpr uint32_t pollIntervalMs = 3000;
  // A poll answer that does not come within this gets a local time-out answer, so that one lost
  // reply does not end the polling for good.
  static constexpr uint32_t pollTimeoutMs = 30000;

  // Polls first from the event loop (a 0 ms timer).
  explicit StatusPoller(Session* session);

  // The source of the StatusEvents.
  virtual IDependee* changeEvents();

  uint32_t worstStatus() const { return worst_; }
  bool polling() const { return request_ != nullptr; }

 private:
  ~StatusPoller() override;
  void poll();
  void onPollReply(ob::message const& reply);
  // The worst status of the maps held, leaving out one that is being removed (or null).
  void recompute(BaseObject* leaving);
  void fire();

  ref_ptr<Session> session_;
  ref_ptr<AMirror> configMirror_;
  ref_ptr<AMirror> mapMirror_;
  ref_ptr<Timer> timer_;
  ref_ptr<MirrorRefresher> refresher_;
  ref_ptr<Dependee> events_;
  ref_ptr<ob::MessengerHandler> request_;
  uint32_t worst_ = map_status::unknown;
  bool started_ = false;
};

// The worst of the statuses: down, else partially down, else acked, else up, else unknown.
uint32_t worstMapStatus(uint32_t const* statuses, uint32_t count);
