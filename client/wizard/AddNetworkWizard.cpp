// The add-network wizard.
#include "client/wizard/AddNetworkWizard.h"

#include "common/convert/AddressConvertors.h"
#include "common/convert/ListConvertors.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/view/EditViews.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/MultiView.h"
#include "message/Ids.h"

// Collects a name and subnets for a new network on one page, then stores the network and its map
// item in a chain of requests. onPageChanged starts the chain when Finish moves past the page, and
// onReply continues it. The network goes first since the item needs its id, and it is sent again
// at the end with the item's id.
AddNetworkWizard::AddNetworkWizard(Session* session, AMirror* elements, Point point, NetworkMap* map)
    : AddWizard(session, "Add Network"),
      elements_(elements),
      networks_(session ? session->getMirror<Network>() : nullptr),
      point_(point),
      map_(map),
      network_(new Network),
      element_(new NetworkMapElement) {
  if (Toolbar* bar = toolbar())
    bar->setItemVisible(BackItem, false);
  if (Form* f = addPage(network_, "network")) {
    f->addView(
        createNoteRow("Subnet info can be extracted from managed links connected to this subnet "
                      "automatically when discovering"));
    f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(network_)), 0, 0xFFFFFFFF));
    f->addView(createMultiEditView("Subnets", &network_->subnets, newU32PairListAdapter(),
                                   newNetworkAddressConvertor(false, true), 0, 30));
    f->load();
  }
  showPage(currentIndex(), false);
}

void AddNetworkWizard::onPageChanged() {
  // Index 1 is one past the only page, reached through Finish; a cancel gives -1.
  if (currentIndex() != 1)
    return;
  network_->netMapID = map_ ? map_->getId() : BaseObject::noId;
  send(networks_, ob::CMD_ADDOBJ, network_, false, NetworkReply);
}

void AddNetworkWizard::onReply(int kind, ob::message const& reply) {
  // A second NetworkReply is ignored, so one network gets one item.
  if (kind == NetworkReply && !networkAdded_) {
    networkAdded_ = true;
    network_->setId(replyId(reply, network_->getId()));
    NetworkMapElement* e = element_;
    e->mapID = map_ ? map_->getId() : BaseObject::noId;
    e->itemX = uint32_t(point_.x);
    e->itemY = uint32_t(point_.y);
    if (map_) {
      e->label = map_->networkLabel;
      e->itemUpColor = map_->networkColor;
      e->itemShape = map_->networkShape;
      e->itemFont = map_->networkFont;
    }
    // Needs the id taken from the reply above; before that the network has only its local one.
    e->itemID = network_->getId();
    e->type = 0;
    // 1 marks a network, as against 0 for a device and 2 for a submap in the link wizard's end
    // filter.
    e->itemType = 1;
    send(elements_, ob::CMD_ADDOBJ, e, true, ElementReply);
    return;
  }
  if (kind == ElementReply) {
    element_->setId(replyId(reply, element_->getId()));
    network_->netMapElementID = element_->getId();
    // No reply is asked for, so the wizard can be released straight after this.
    send(networks_, ob::CMD_SETOBJ, network_, false, noReply);
  }
}
