// PingWindow: pings an IPv4 address through the server (or a router-system device acting as
// agent) once per interval, one row per answer, with a running summary in the status bar.
// Registered with the session's window manager as "ping" under the target address. GUI thread
// only.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Timer.h"
#include "client/tools/ToolFrame.h"
#include "common/mirror/LocalEnum.h"
#include "common/session/Session.h"
#include "message/Message.h"
#include "runtime/Vector.h"

// One answer: the address that answered, the time text, the reply's size and TTL, a status text.
class PingReply final : public BaseObject {
 public:
  PingReply() = default;
  PingReply(uint32_t address, string const& time, uint32_t size, uint32_t ttl, string const& status)
      : address(address), time(time), size(size), ttl(ttl), status(status) {}
  uint32_t address = 0;
  string time;
  uint32_t size = 0;
  uint32_t ttl = 0;
  string status;
};

class PingWindow final : public RefCountedAs<IBase>, public IPersistent {
 public:
  static constexpr uint32_t noMinimum = 0x40000000;

  // Builds the window (hidden until registered) and starts pinging unless the address is 0.
  PingWindow(Session* session, uint32_t target);

  void* getInterface(uint32_t id) override;
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  void start();
  void stop();
  void close();
  // The interval's work: a probe while running, then the summary.
  void tick();
  // A reply as it reaches the window (public for the benchmark and tests).
  void onReply(ob::message const& reply);
  // "4 transmitted, 3 received, 25% packet loss, round trip min/avg/max = 1/2.0/3 ms"; the status
  // bar shows it from the loop's next pass after a probe or a reply.
  string summary() const;

  ToolFrame& frame() { return frame_; }
  LocalEnum<PingReply>* replies() const { return replies_; }
  bool running() const { return running_; }
  uint32_t pendingCount() const { return pending_.size(); }
  uint64_t transmitted() const { return transmitted_; }
  uint64_t received() const { return received_; }
  // The "From" and "Interval" values, as if chosen in the form.
  void setAgent(uint32_t agent);
  void setInterval(uint32_t ms);

 protected:
  ~PingWindow() override;

 private:
  struct Pending {
    uint32_t serial;
    ref_ptr<IBase> request;
  };
  void sendProbe();
  void onProbeReply(ob::message const& reply, uint32_t serial, uint32_t run);
  void refreshSummary();
  void onToolbar(int item);

  ref_ptr<Session> session_;
  ref_ptr<Form> leftForm_;
  ref_ptr<Form> rightForm_;
  ToolFrame frame_;
  ref_ptr<LocalEnum<PingReply>> replies_ = new LocalEnum<PingReply>;
  ref_ptr<Timer> timer_;
  // The summary's refresh, pending until the loop's next pass.
  ref_ptr<Timer> summaryTimer_;
  bool running_ = false;
  uint32_t agent_ = 0xFFFFFFFF;
  uint32_t target_;
  uint32_t ttl_ = 128;
  uint32_t packetSize_ = 56;
  uint32_t interval_ = 1000;
  // Requests sent and not answered yet: an answer takes its own out, so the list holds only what
  // is still outstanding (it used to grow by one every interval for as long as the window ran).
  vector<Pending> pending_;
  uint32_t serial_ = 0;
  // Moves on with every Start and Stop: a reply to an earlier run adds no row.
  uint32_t run_ = 0;
  // 64 bits: a u32 sum of round-trip times wrapped after a long run and the average went wrong.
  uint64_t transmitted_ = 0;
  uint64_t received_ = 0;
  uint32_t minimum_ = noMinimum;
  uint64_t sum_ = 0;
  uint32_t maximum_ = 0;
};

// Raises the session's "ping" window of the address, else opens and registers a new one.
void openPing(Session* session, uint32_t address);
