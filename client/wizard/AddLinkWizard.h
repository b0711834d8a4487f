// AddLinkWizard: a new link between two items of a map. "Finish" adds the link; its reply brings
// the link's element on the map, whose reply gives the link its element. An error at the element
// removes the link again, so no link is left without its line.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "client/views/SwitchableEnum.h"
#include "client/wizard/AddWizard.h"
#include "common/object/gen/TypeClasses.h"

class EnumComboView;
class FormSection;
class IEvent;
class Subscription;

class AddLinkWizard final : public AddWizard {
 public:
  enum Reply : int { LinkReply, ElementReply };

  AddLinkWizard(Session* session, AMirror* elements, NetworkMap* map, NetworkMapElement* from,
                NetworkMapElement* to);

  void onPageChanged() override;
  Link* link() const { return link_; }
  NetworkMapElement* element() const { return element_; }
  bool linkAdded() const { return linkAdded_; }
  // The devices the "Device" field offers: those at the two ends.
  IEnum* deviceChoices() const { return deviceChoices_; }
  // The interfaces of the chosen device, and those the "Interface" field shows by mastering type.
  SwitchableEnum* snmpInterfaces() const { return snmpInterfaces_; }
  SwitchableEnum* qenInterfaces() const { return qenInterfaces_; }
  SwitchableEnum* shownInterfaces() const { return shownInterfaces_; }
  // The cards "Mastering Type" switches, one per type.
  FormSection* masteringCards() const { return cards_; }
  EnumComboView* masteringTypeView() const { return typeView_; }
  // Makes the interfaces follow the device and the mastering type (the fields call it on change).
  void chooseDevice(uint32_t deviceId);
  void chooseMasteringType(uint32_t type);

 protected:
  void onReply(int kind, ob::message const& reply) override;
  void onErrorReply(int kind) override;
  void onReleased() override;

 private:
  void onDeviceChanged(IEvent* event);
  void onTypeChanged(IEvent* event);

  ref_ptr<AMirror> elements_;
  ref_ptr<AMirror> links_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<NetworkMapElement> from_;
  ref_ptr<NetworkMapElement> to_;
  ref_ptr<Link> link_;
  ref_ptr<NetworkMapElement> element_;
  ref_ptr<IEnum> deviceChoices_;
  ref_ptr<SwitchableEnum> snmpInterfaces_;
  ref_ptr<SwitchableEnum> qenInterfaces_;
  ref_ptr<SwitchableEnum> shownInterfaces_;
  ref_ptr<IEnum> snmpSource_;
  ref_ptr<AMirror> qenMirror_;
  ref_ptr<EnumComboView> deviceView_;
  ref_ptr<EnumComboView> typeView_;
  ref_ptr<FormSection> cards_;
  ref_ptr<Subscription> deviceSubscription_;
  ref_ptr<Subscription> typeSubscription_;
  uint32_t chosenDevice_ = 0xFFFFFFFFu;
  bool linkAdded_ = false;
};
