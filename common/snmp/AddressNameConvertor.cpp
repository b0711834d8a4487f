// AddressNameConvertor: the three address name kinds as one text, with one change event.
#include "common/snmp/AddressNameConvertor.h"

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

namespace {

class AddressNameConvertor final : public Convertor {
 public:
  AddressNameConvertor(Session* session, uint32_t agentId)
      : changes_(new Dependee),
        listener_(makeListener(this, &AddressNameConvertor::onPartChanged)),
        resolver_(newResolverNameConvertor(session, agentId)),
        objectName_(newAddressObjectNameConvertor(session, agentId)),
        snmpName_(newSnmpSysNameConvertor(session, agentId)) {
    // The listener does not count this convertor: the subscriptions end with it.
    resolverSubscription_ = subscribe(resolver_->changeEvent(), listener_.get());
    objectNameSubscription_ = subscribe(objectName_->changeEvent(), listener_.get());
    snmpNameSubscription_ = subscribe(snmpName_->changeEvent(), listener_.get());
  }

  // A name that more than one kind answers shows once: a device's own name is often its SNMP
  // system name too, and the column read "gw.example.lan, gw, gw".
  string toString(void const* value) const override {
    vector<string> names;
    for (IConvertor* part : {resolver_.get(), objectName_.get(), snmpName_.get()}) {
      string answer = part->toString(value);
      unsigned start = 0;
      while (start < answer.size()) {
        unsigned end = answer.find(", ", start);
        if (end == string::npos)
          end = answer.size();
        string name = answer.substr(start, end - start);
        bool seen = name.empty();
        for (string const& shown : names)
          seen = seen || shown == name;
        if (!seen)
          names.push_back(name);
        start = end + 2;
      }
    }
    string text;
    for (string const& name : names) {
      if (!text.empty())
        text.append(", ");
      text.append(name);
    }
    return text;
  }
  IDependee* changeEvent() const override { return changes_.get(); }

 private:
  ~AddressNameConvertor() override {
    resolverSubscription_ = nullptr;
    objectNameSubscription_ = nullptr;
    snmpNameSubscription_ = nullptr;
  }
  void onPartChanged(IEvent* event) { changes_->fire(event); }

  ref_ptr<Dependee> changes_;
  ref_ptr<EventListener> listener_;
  ref_ptr<IConvertor> resolver_;
  ref_ptr<IConvertor> objectName_;
  ref_ptr<IConvertor> snmpName_;
  ref_ptr<Subscription> resolverSubscription_;
  ref_ptr<Subscription> objectNameSubscription_;
  ref_ptr<Subscription> snmpNameSubscription_;
};

}  // namespace

IConvertor* newAddressNameConvertor(Session* session, uint32_t agentId) {
  return new AddressNameConvertor(session, agentId);
}
