// AddressNameConvertor: the three address name kinds as one text, with one change event.
#include "common/snmp/AddressNameConvertor.h"

#include "base/Dependee.h"
#include "base/MemberListener.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"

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

  string toString(void const* value) const override {
    string text = resolver_->toString(value);
    for (IConvertor* part : {objectName_.get(), snmpName_.get()}) {
      string more = part->toString(value);
      if (more.empty())
        continue;
      if (!text.empty())
        text.append(", ");
      text.append(more);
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
