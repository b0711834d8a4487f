// AddNetworkWizard: a new network and its item at a point of a map. "Finish" adds the network;
// its reply brings the element on the map, whose reply gives the network its element.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "client/wizard/AddWizard.h"
#include "common/object/gen/TypeClasses.h"

class AddNetworkWizard final : public AddWizard {
 public:
  enum Reply : int { NetworkReply, ElementReply };

  AddNetworkWizard(Session* session, AMirror* elements, Point point, NetworkMap* map);

  void onPageChanged() override;
  Network* network() const { return network_; }
  NetworkMapElement* element() const { return element_; }

 protected:
  void onReply(int kind, ob::message const& reply) override;

 private:
  ref_ptr<AMirror> elements_;
  ref_ptr<AMirror> networks_;
  Point point_;
  ref_ptr<NetworkMap> map_;
  ref_ptr<Network> network_;
  ref_ptr<NetworkMapElement> element_;
  bool networkAdded_ = false;
};
