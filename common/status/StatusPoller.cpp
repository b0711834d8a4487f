// StatusPoller: the configuration poll and the worst map status.
#include "common/status/StatusPoller.h"

#include "common/session/Session.h"
#include "common/status/StatusEvent.h"
#include "common/types/Config.h"
#include "message/ReplyStatus.h"
#include "runtime/Ostream.h"

// Runs two activities that share one worst status: a configuration poll that cycles through timer,
// request and reply, and a watch on the network maps. The constructor only sets a timer; the first
// poll opens the mirrors, and each answer sets the timer for the next poll. Both activities report
// through fire().
uint32_t worstMapStatus(uint32_t const* statuses, uint32_t count) {
  bool seen[5] = {};
  for (uint32_t i = 0; i < count; ++i) {
    // Values of 5 and above would index past the array; they are skipped and count as unknown.
    if (statuses[i] < 5)
      seen[statuses[i]] = true;
  }
  // Severity does not follow the numbers: statuses 1, 4 and 2 give 2, because acked ranks below
  // partially down.
  for (uint32_t status : {map_status::down, map_status::partiallyDown, map_status::acked, map_status::up}) {
    if (seen[status])
      return status;
  }
  return map_status::unknown;
}

StatusPoller::StatusPoller(Session* session) : session_(session), events_(new Dependee) {
  timer_ = new Timer(0, [this] { poll(); });
}

StatusPoller::~StatusPoller() {
  // The request, refresher and timer callbacks hold a bare this, so they are released before the
  // mirrors and session they use.
  request_ = nullptr;
  events_ = nullptr;
  refresher_ = nullptr;
  timer_ = nullptr;
  mapMirror_ = nullptr;
  configMirror_ = nullptr;
  session_ = nullptr;
}

IDependee* StatusPoller::changeEvents() {
  return events_;
}

void StatusPoller::poll() {
  timer_ = nullptr;
  if (!started_) {
    started_ = true;
    configMirror_ = session_->getMirror<Config>();
    mapMirror_ = session_->getMirror<NetworkMap>();
    if (mapMirror_) {
      refresher_ = new MirrorRefresher;
      refresher_->add(mapMirror_, [this](unsigned kind, BaseObject* object) {
        recompute(kind == enum_change::removed ? object : nullptr);
      });
      refresher_->start([this] { recompute(nullptr); });
    }
  }
  ob::ZorvMessenger* messenger = session_->messenger();
  Config* config = session_->getConfig();
  // The path needs two elements because its second goes into the address below.
  if (!messenger || !configMirror_ || configMirror_->path().size() < 2 || !config)
    return;  // disconnected: polling stops
  ob::message msg;
  msg.set<ob::U32>(ob::SYS_CMD, ob::CMD_GETOBJ);
  msg.set<ob::U32Array>(ob::SYS_TO, vector<uint32_t>{103, configMirror_->path()[1]});
  msg.set<ob::U32>(ob::STD_ID, config->getId());
  msg.set<ob::U32>(ob::STD_FILTER, 2);
  request_ = messenger->send(
      msg, [this](ob::message const& reply) { onPollReply(reply); }, pollTimeoutMs);
}

void StatusPoller::onPollReply(ob::message const& reply) {
  // Clearing the request or firing to listeners may drop the last outside reference; this one
  // keeps the object alive until the return.
  ref_ptr<StatusPoller> keep(this);
  request_ = nullptr;
  // An error answer carries no configuration: it changes nothing but still counts as an answer.
  if (!ob::isErrorReply(reply)) {
    if (Config* config = session_->getConfig())
      config->readFields(reply, 2);
  }
  timer_ = new Timer(pollIntervalMs, [this] { poll(); });
  fire();
}

// A removed map is announced while the mirror still holds it: it is left out here, or its status
// would count until some other map changed.
void StatusPoller::recompute(BaseObject* leaving) {
  vector<uint32_t> statuses;
  for (BaseObject* o = mapMirror_->next(nullptr); o; o = mapMirror_->next(o)) {
    if (o == leaving)
      continue;
    if (auto* map = dynamic_cast<NetworkMap*>(o))
      statuses.push_back(map->status);
  }
  uint32_t worst = worstMapStatus(statuses.data(), statuses.size());
  if (worst == worst_)
    return;
  worst_ = worst;
  fire();
}

void StatusPoller::fire() {
  // The local reference keeps the event source alive if a listener releases the poller during the
  // call; no member is touched afterwards.
  ref_ptr<Dependee> events = events_;
  StatusEvent event(worst_);
  events->fire(&event);
}
