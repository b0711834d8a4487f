// SnmpWalker: walks a device's MIB through the monitoring server, one get or get-next per
// request, checking that each reply moves forward and handing every accepted binding to a
// subclass. Event-loop thread only.
#pragma once

#include <cstdint>

#include "base/IBase.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/snmp/Oid.h"
#include "message/Message.h"
#include "runtime/String.h"

class AMirror;
class Session;
class StatusBar;
class Toolbar;

// The walk request: the server's SNMP service, its command, and the fields the walker adds to the
// profile's parameters (the address, whether to take the next OID, the variables).
inline constexpr uint32_t SNMP_WALK_SERVICE = 34;
inline constexpr uint32_t SNMP_WALK_COMMAND = 2;
inline constexpr uint32_t SNMP_WALK_FIELD_ADDRESS = 101;
inline constexpr uint32_t SNMP_WALK_FIELD_NEXT = 103;
inline constexpr uint32_t SNMP_WALK_FIELD_BINDINGS = 104;
// A binding's fields: its OID and its BER tag (read with the default counter).
inline constexpr uint32_t SNMP_BINDING_OID = 1;
inline constexpr uint32_t SNMP_BINDING_TAG = 2;
inline constexpr uint32_t SNMP_BINDING_DEFAULT_TAG = 65;

class SnmpWalker : public RefCountedAs<IBase> {
 public:
  static constexpr uint32_t noAgent = 0xFFFFFFFF;
  static constexpr uint32_t defaultProfile = 0xFFFFFFFF;
  static constexpr uint32_t defaultTimeoutMs = 3000;
  static constexpr uint32_t defaultTries = 3;
  // The most bindings one walk takes: an agent (or a server) whose OIDs go on rising for ever
  // ends there instead of filling memory.
  static constexpr uint32_t maxResults = 1000000;

  explicit SnmpWalker(Session* ss);

  void* getInterface(uint32_t) override { return nullptr; }

  // Restarts the walk from the current OID (the base OID of a subtree is taken from it).
  void start();
  // Abandons the request in flight and reports the stop; nothing while idle.
  void stop();
  // The Stop button: "stopped" on the status bar, then stop().
  void stopAction();
  // Takes the SNMP profile's id and its request parameters (none when there is no such profile,
  // so that no built-in community goes out).
  void useProfile(uint32_t id);
  // The next request, built from the parameters and the current OID; exposed for tests.
  void buildRequest(ob::message& request) const;

  bool walking() const { return walking_; }
  Session* session() const { return session_.get(); }
  AMirror* mibMirror() const { return mib_.get(); }
  // The last status text (also shown on the status bar when there is one).
  string const& statusText() const { return status_; }
  // The bindings taken since the walk started.
  uint32_t resultCount() const { return results_; }

  Oid baseOid;
  uint32_t walkType = 0;
  Oid currentOid;
  // IPv4 address of the agent asked (network byte order); 0 for none.
  uint32_t address = 0;
  // The agent device the server asks through; noAgent (or 0) for the server itself.
  uint32_t agentId = noAgent;
  uint32_t profileId = defaultProfile;
  uint32_t timeoutMs = defaultTimeoutMs;
  uint32_t tries = defaultTries;
  uint32_t resultLimit = maxResults;
  // The SNMP profile's parameters (SnmpProfile::writeParams), copied into every request.
  ob::message params;
  ref_ptr<Toolbar> stateToolbar;
  ref_ptr<StatusBar> statusBar;

 protected:
  ~SnmpWalker() override;

  // Every accepted binding.
  virtual void onResult(ob::message const& binding) = 0;
  // After every stop, whatever its cause.
  virtual void onFinished() {}

  void setStatus(string const& text);
  // Marks the walk as under way without a request, for a driver that feeds replies itself.
  void markWalking() { walking_ = true; }
  // The reply to the request in flight: the next request, or the end of the walk.
  void onReply(ob::message const& reply);

 private:
  void sendRequest();
  void showState(int item);

  bool walking_ = false;
  // The bindings taken since the walk started.
  uint32_t results_ = 0;
  ref_ptr<IBase> pending_;
  ref_ptr<Session> session_;
  ref_ptr<AMirror> mib_;
  string status_;
};

// True when a is after b in OID order: larger at the first differing part, or longer with b as
// its prefix.
bool snmpOidAfter(vector<uint32_t> const& a, vector<uint32_t> const& b);
