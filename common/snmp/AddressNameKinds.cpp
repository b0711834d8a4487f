// The three address name questions: the server's resolver, the server's object for the address
// and the SNMP system name of a device the server knows.
#include <utility>

#include "common/mirror/AMirror.h"
#include "common/snmp/AddressNameConvertor.h"
#include "common/snmp/AddressNameLookup.h"
#include "common/snmp/SnmpProfiles.h"
#include "common/snmp/SnmpQuery.h"
#include "common/snmp/SnmpValue.h"
#include "common/types/AgentPath.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "common/types/SnmpProfile.h"
#include "message/ReplyStatus.h"

namespace {

// Sends one question per address to the server and turns the reply into the text that
// AddressNameLookup caches. The base class calls ask when an address has no cached entry, and each
// kind answers with sent, answered or notNow. A reply goes to onReply, which stores a text if it
// has one, ends the question with finish and then fires. The SNMP kind has a step before that: it
// waits until the device mirror is fresh, then queries the address only if one of those devices
// holds it.
constexpr uint32_t resolverService = 14;
constexpr uint32_t resolverCommand = 4;
constexpr uint32_t resolverAddressField = 4;
constexpr uint32_t resolverNamesField = 5;
constexpr uint32_t resolverAddressesField = 6;
constexpr uint32_t resolverTimeoutMs = 10000;
constexpr uint32_t objectNameService = 104;
constexpr uint32_t objectNameCommand = 3;
constexpr uint32_t objectNameAddressField = 3;
constexpr uint32_t noSub = 0xFFFFFFFF;
constexpr uint32_t snmpStringField = 5;
// sysName.0 (RFC 3418).
constexpr uint32_t sysNameOid[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};

class ResolverNameConvertor final : public AddressNameLookup {
 public:
  using AddressNameLookup::AddressNameLookup;

 private:
  // The callback captures a plain this, so the request handle has to reach pending_: the
  // destructor releases the handles there, which withdraws a reply still out.
  Asked ask(uint32_t address, ref_ptr<IBase>& request) override {
    ob::ZorvMessenger* messenger = session_ ? session_->messenger() : nullptr;
    if (!messenger)
      return Asked::notNow;
    ob::message msg;
    msg.set<ob::U32Array>(ob::SYS_TO, makeAgentPath(agentId_, resolverService, noSub));
    msg.set<ob::U32>(ob::SYS_CMD, resolverCommand);
    msg.set<ob::U32>(resolverAddressField, address);
    request = messenger
                  ->send(
                      msg, [this, address](ob::message const& reply) { onReply(address, reply); },
                      resolverTimeoutMs)
                  .get();
    return Asked::sent;
  }

  // The names are joined once and stored under each address the reply lists. If either field is
  // missing, or asked is not in the list, asked keeps the text it has, and the change event fires
  // all the same.
  void onReply(uint32_t asked, ob::message const& reply) {
    vector<string> names;
    vector<uint32_t> addresses;
    if (reply.tryGet<ob::StringArray>(resolverNamesField, names) &&
        reply.tryGet<ob::U32Array>(resolverAddressesField, addresses)) {
      string joined;
      for (string const& name : names) {
        if (!joined.empty())
          joined.append(", ");
        joined.append(name);
      }
      for (uint32_t a : addresses)
        store(a, joined);
    }
    finish(asked);
    fire();
  }
};

class AddressObjectNameConvertor final : public AddressNameLookup {
 public:
  using AddressNameLookup::AddressNameLookup;

 private:
  Asked ask(uint32_t address, ref_ptr<IBase>& request) override {
    if (!session_ || !session_->messenger())
      return Asked::notNow;
    ob::message msg;
    msg.set<ob::U32Array>(ob::SYS_TO, makeAgentPath(agentId_, objectNameService, noSub));
    msg.set<ob::U32>(ob::SYS_CMD, objectNameCommand);
    msg.set<ob::U32>(objectNameAddressField, address);
    request = session_->request(msg, [this, address](ob::message const& reply) { onReply(address, reply); });
    // A null handle means nothing went out; notNow makes toString drop its entry, so that the next
    // text asks again.
    return request ? Asked::sent : Asked::notNow;
  }

  void onReply(uint32_t asked, ob::message const& reply) {
    store(asked, reply.get<ob::String>(ob::STD_NAME));
    finish(asked);
    fire();
  }
};

class SnmpSysNameConvertor final : public AddressNameLookup {
 public:
  using AddressNameLookup::AddressNameLookup;

 private:
  Asked ask(uint32_t address, ref_ptr<IBase>& request) override {
    if (!session_ || !session_->snmpContext() || !session_->messenger())
      return Asked::notNow;
    AMirror* devices = session_->getMirror<Device>();
    if (!devices)
      return Asked::answered;
    if (!devices->isFresh()) {
      // The devices are still being read: the question waits for them.
      request = devices->addFreshCb([this, address] { askKnownDevice(address); });
      return Asked::sent;
    }
    return askKnownDevice(address, request);
  }

  void askKnownDevice(uint32_t address) {
    ref_ptr<IBase> request;
    Asked asked = askKnownDevice(address, request);
    // The order matters: pending_ has one handle per address, and at this point it is the one for
    // the wait on the mirror. Calling finish after keep would erase the new query's handle
    // instead.
    finish(address);
    if (asked == Asked::sent)
      keep(address, std::move(request));
  }

  // Runs either straight from ask or later from the fresh callback, so it fetches the context and
  // the devices anew instead of relying on what ask saw. The result answered leaves the empty text
  // in the cache, and the address is not asked again.
  Asked askKnownDevice(uint32_t address, ref_ptr<IBase>& request) {
    SessionSnmpContext* context = session_->snmpContext();
    AMirror* devices = session_->getMirror<Device>();
    Device* device = devices ? deviceWith(devices, address) : nullptr;
    if (!context || !device)
      return Asked::answered;
    SnmpProfile* profile =
        findSnmpProfile(session_->getConfig(), context->profiles.get(), device->snmpProfileID);
    if (!isUsableSnmpProfile(profile))
      return Asked::answered;
    // The end pointer comes from the array's size over that of one element: 36 / 4 = 9 parts.
    vector<uint32_t> oid(sysNameOid, sysNameOid + sizeof sysNameOid / sizeof sysNameOid[0]);
    vector<SnmpProfile*> profiles;
    profiles.push_back(profile);
    ref_ptr<SnmpQuery> query =
        querySnmpWith(context->messenger.get(), profiles, address, oid, agentId_,
                      [this, address](ob::message const& reply, uint32_t) { onReply(address, reply); });
    if (!query)
      return Asked::answered;
    request = query.get();
    return Asked::sent;
  }

  // Addresses are compared as plain numbers, so both sides must use the same byte order. If
  // several devices hold the address, the first in the mirror's order wins.
  static Device* deviceWith(AMirror* devices, uint32_t address) {
    for (BaseObject* e = devices->next(nullptr); e; e = devices->next(e)) {
      Device* d = dynamic_cast<Device*>(e);
      if (!d)
        continue;
      for (uint32_t a : d->addresses) {
        if (a == address)
          return d;
      }
    }
    return nullptr;
  }

  // Only the first variable is read, as the query asks for a single OID. Without a name nothing is
  // stored, so the text has not changed and no event is needed.
  void onReply(uint32_t asked, ob::message const& reply) {
    vector<ob::bytes> variables;
    bool named = false;
    if (reply.tryGet<ob::MessageArray>(SNMP_FIELD_VARIABLES, variables) && !variables.empty()) {
      ob::message first;
      // Only an octet string is a name: a variable the device lacks, a damaged one or one of
      // another kind leaves the address without one.
      named =
          first.parse(variables[0].data(), variables[0].size()) && first.get<ob::U32>(2) == ber::OCTET_STRING;
      if (named)
        store(asked, first.get<ob::String>(snmpStringField));
    }
    finish(asked);
    if (named)
      fire();
  }
};

}  // namespace

IConvertor* newResolverNameConvertor(Session* session, uint32_t agentId) {
  return new ResolverNameConvertor(session, agentId);
}
IConvertor* newAddressObjectNameConvertor(Session* session, uint32_t agentId) {
  return new AddressObjectNameConvertor(session, agentId);
}
IConvertor* newSnmpSysNameConvertor(Session* session, uint32_t agentId) {
  return new SnmpSysNameConvertor(session, agentId);
}
