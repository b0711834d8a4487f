// The add-submap wizard.
#include "client/wizard/SubmapWizard.h"

#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/EnumCombinators.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "message/Ids.h"
#include "runtime/Ostream.h"

namespace {

// The maps not named as the current one: linking a map to its namesake makes no sense.
class NameIsNot final : public RefCountedAs<IObjectFilter> {
 public:
  // Links two maps by putting an item on each that shows the other. Seven pages are made but three
  // are used: onPageChanged turns the wizard from the unused indexes to the right page, so the
  // base's plain counting by one gives a branching path. An existing map is linked at once, while
  // a new one is first sent to the server and linked in onReply, when its id is known. Both ways
  // meet in link, which closes the wizard.
  explicit NameIsNot(string const& name) : name_(name) {}
  // The comparison is by name and not by id, so other maps sharing the current map's name are left
  // out too. A null object never matches.
  bool matches(BaseObject const* object) override { return object && object->name() != name_; }

 private:
  string name_;
};

// Copies appearance only; the name, ids and probe values of the map are left alone. A look field
// added to both types has to be added here as well, or new maps will not take it from the
// configuration.
void copyLook(NetworkMap* map, Config const* c) {
  map->backgroundColor = c->mapBackgroundColor;
  map->upColor = c->mapUpColor;
  map->downPartialColor = c->mapDownPartialColor;
  map->downCompleteColor = c->mapDownCompleteColor;
  map->unknownColor = c->mapUnknownColor;
  map->ackedColor = c->mapAckedColor;
  map->networkColor = c->mapNetworkColor;
  map->submapColor = c->mapSubmapColor;
  map->submapUpColor = c->mapSubmapUpColor;
  map->submapDownPartialColor = c->mapSubmapDownPartialColor;
  map->submapDownCompleteColor = c->mapSubmapDownCompleteColor;
  map->submapAckedColor = c->mapSubmapAckedColor;
  map->staticColor = c->mapStaticColor;
  map->linkColor = c->mapLinkColor;
  map->linkLabelColor = c->mapLinkLabelColor;
  map->deviceLabel = c->mapDeviceLabel;
  map->deviceShape = c->mapDeviceShape;
  map->deviceFont = c->mapDeviceFont;
  map->networkLabel = c->mapNetworkLabel;
  map->networkShape = c->mapNetworkShape;
  map->networkFont = c->mapNetworkFont;
  map->submapLabel = c->mapSubmapLabel;
  map->submapShape = c->mapSubmapShape;
  map->submapFont = c->mapSubmapFont;
  map->staticShape = c->mapStaticShape;
  map->staticFont = c->mapStaticFont;
  map->linkLabel = c->mapLinkLabel;
  map->linkFont = c->mapLinkFont;
  map->linkThickness = c->mapLinkThickness;
}

}  // namespace

SubmapWizard::SubmapWizard(Session* session, AMirror* elements, Point point, NetworkMap* current)
    : AddWizard(session, "Add Submap"),
      elements_(elements),
      maps_(session ? session->getMirror<NetworkMap>() : nullptr),
      point_(point),
      current_(current),
      newMap_(new NetworkMap),
      choice_(new BaseObject),
      linkChoice_(new BaseObject) {
  if (Config* config = session ? session->getConfig() : nullptr)
    copyLook(newMap_, config);
  newMap_->probeInterval = 0;
  newMap_->probeTimeout = 0;
  newMap_->probeDownCount = 0;
  if (maps_) {
    ref_ptr<IObjectFilter> others = new NameIsNot(current_ ? current_->name() : string());
    choices_ = createEnumWithEntry(filterEnum(maps_, others), BaseObject::noId, "none");
  }
  // Page numbers are the order of the addPage calls, so the unused pages 1, 2, 4 and 5 must be
  // made too, or linkPage and newMapPage would no longer match their forms.
  for (int i = 0; i <= newMapPage; ++i) {
    BaseObject* object = i == linkPage ? linkChoice_.get() : i == newMapPage ? newMap_.get() : choice_.get();
    Form* f = addPage(object, string(("page " + std::to_string(i)).c_str()));
    if (!f)
      continue;
    if (i == choicePage) {
      f->addView(createNoteRow("Create new network map or link to existing"));
      f->addView(createCheckView("New Map", &makeNewMap_));
    } else if (i == linkPage) {
      f->addView(createNoteRow("Choose network map you are willing to link to"));
      // Without a session there is no map mirror and choices_ is null, so the field gets an empty
      // list instead.
      f->addView(createEnumComboView("Map", &linkMap_, choices_ ? choices_.get() : emptyEnum(), true));
    } else if (i == newMapPage) {
      f->addView(createNoteRow("Enter properties of new network map"));
      f->addView(
          createTextView("Name", static_cast<string*>(BaseObject::nameMember(newMap_)), 1, 0xFFFFFFFF));
    }
    f->load();
  }
  showPage(currentIndex(), false);
}

void SubmapWizard::onPageChanged() {
  switch (currentIndex()) {
    case 1:
      // Next on page 0 counts to 1, and from there the wizard goes to page 6 for a new map or page
      // 3 for an existing one.
      setCurrentIndex(makeNewMap_ ? newMapPage : linkPage);
      // Page 3 is not the last of the seven, so Finish has to be forced; page 6 would get it
      // anyway.
      showPage(currentIndex(), true);
      break;
    case 2:
    case 5:
      // Back counts from 3 to 2 or from 6 to 5, and both lead to the choice.
      setCurrentIndex(choicePage);
      showPage(choicePage, false);
      break;
    case 4: {
      // Finish on page 3 counts to 4. The map is looked up only now, so one that has left the
      // mirror since it was chosen is not linked.
      auto* other = maps_ ? dynamic_cast<NetworkMap*>(maps_->find(linkMap_)) : nullptr;
      if (other)
        link(other);
      // Nothing to link to any more: the wizard would stay on a page that is never shown.
      close();
      break;
    }
    case newMapPage + 1:
      // Finish on page 6 counts to 7, past the last page. onNext closes the window after this
      // hook, and the held request keeps the wizard alive until the reply.
      send(maps_, ob::CMD_ADDOBJ, newMap_, true, MapReply);
      break;
    case -1:
      // The base gives -1 when the window goes while the index is still on a page. Finish on page
      // 6 leaves 7, so it does not count as a cancel; closing from page 4 does set the flag, but
      // no map reply is pending then.
      cancelled_ = true;
      break;
    default:
      break;
  }
}

void SubmapWizard::onReply(int, ob::message const& reply) {
  newMapAdded_ = true;
  // Must come before the removal and the lookup below, which both go by this id.
  newMap_->setId(replyId(reply, newMap_->getId()));
  if (cancelled_) {
    send(maps_, ob::CMD_REMOVEOBJ, newMap_, false, noReply);
    return;
  }
  // Where the mirror already holds the new map, its object is used from here on in place of the
  // one the form filled.
  if (auto* held = maps_ ? dynamic_cast<NetworkMap*>(maps_->find(newMap_->getId())) : nullptr)
    newMap_ = held;
  link(newMap_);
}

void SubmapWizard::link(NetworkMap* other) {
  // With current map 4 and other map 9, this item has mapID 4 and itemID 9, and the second has
  // mapID 9 and itemID 4.
  addSubmapItem(elements_, current_, other);
  AMirror* all = session() ? session()->getMirror<NetworkMapElement>() : nullptr;
  if (!all) {
    cout << "SubmapWizard: very suspicios - no element map for new map\n";
  } else {
    // The item on the other map goes through the session's element mirror instead of elements_,
    // which the caller gave for the current map.
    addSubmapItem(all, other, current_);
  }
  close();
}

void SubmapWizard::addSubmapItem(AMirror* elements, NetworkMap* on, NetworkMap* shows) {
  // Without a current map neither item is made, since it is one of the two maps in both calls.
  if (!on || !shows)
    return;
  ref_ptr<NetworkMapElement> e = new NetworkMapElement;
  e->mapID = on->getId();
  // The label, colours, shape and font come from the map the item lies on, not from the one it
  // shows.
  e->label = on->submapLabel;
  e->type = 0;
  e->itemType = 2;
  e->itemID = shows->getId();
  e->itemX = uint32_t(point_.x);
  e->itemY = uint32_t(point_.y);
  e->itemUnknownColor = on->submapColor;
  e->itemUpColor = on->submapUpColor;
  e->itemDownPartialColor = on->submapDownPartialColor;
  e->itemDownCompleteColor = on->submapDownCompleteColor;
  e->itemAckedColor = on->submapAckedColor;
  e->itemShape = on->submapShape;
  e->itemFont = on->submapFont;
  send(elements, ob::CMD_ADDOBJ, e, false, noReply);
}
