// TracerouteWindow: traces the route from the server (or a router-system device acting as agent)
// to an IPv4 address, one probe per TTL from 1 on, one hop row per answer, until the target
// answers or TTL 255 was tried. Registered with the session's window manager as "traceroute"
// under the target address. GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "client/tools/ToolFrame.h"
#include "common/mirror/LocalEnum.h"
#include "common/session/Session.h"
#include "message/Message.h"

// One hop row: the probe's TTL, the address that answered and the time (or a status text).
class TracerouteHop final : public BaseObject {
 public:
  TracerouteHop() = default;
  TracerouteHop(uint32_t hop, uint32_t address, string const& time)
      : hop(hop), address(address), time(time) {}
  uint32_t hop = 0;
  uint32_t address = 0;
  string time;
};

class TracerouteWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  // Builds the window (hidden until registered) and starts a trace unless the address is 0.
  TracerouteWindow(Session* session, uint32_t target);

  // Answered by the top window (1 is its window).
  void* getInterface(uint32_t id) override;
  // The table's filter choices and columns.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  void start();
  void stop();
  // Stops, then closes the window.
  void close();

  ToolFrame& frame() { return frame_; }
  LocalEnum<TracerouteHop>* hops() const { return hops_; }
  Form* form() const { return form_; }
  int32_t ttl() const { return ttl_; }
  uint32_t agent() const { return agent_; }
  // The "From" value, as if chosen in the form.
  void setAgent(uint32_t agent);

 protected:
  ~TracerouteWindow() override;

 private:
  void sendProbe();
  void onReply(ob::message const& reply, uint32_t trace);
  void addHop(uint32_t address, string const& time);
  void finish();
  void onToolbar(int item);

  ref_ptr<Session> session_;
  uint32_t agent_ = 0xFFFFFFFF;
  uint32_t packetSize_ = 64;
  uint32_t target_;
  uint32_t timeout_ = 10000;
  ref_ptr<Form> form_;
  ToolFrame frame_;
  ref_ptr<LocalEnum<TracerouteHop>> hops_ = new LocalEnum<TracerouteHop>;
  int32_t ttl_ = -1;
  ref_ptr<IBase> request_;
  // Moves on with every Start and Stop: a reply to a probe of an earlier trace adds no row even
  // if its request could not be withdrawn in time.
  uint32_t trace_ = 0;
};

// Raises the session's "traceroute" window of the address, else opens and registers a new one.
void openTraceroute(Session* session, uint32_t address);
