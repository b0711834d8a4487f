// SubmapWizard: an item on the current map that shows another map, and on that map an item that
// shows the current one. Page 0 chooses between linking to an existing map (page 3) and making a
// new one (page 6); the pages between them are never shown: they are where the page hook turns
// the wizard to the right page. "Finish" links the maps, after the new map's reply for a new one.
#pragma once

#include <cstdint>

#include "base/Point.h"
#include "client/wizard/AddWizard.h"
#include "common/object/gen/TypeClasses.h"

class SubmapWizard final : public AddWizard {
 public:
  enum Reply : int { MapReply };
  static constexpr int choicePage = 0;
  static constexpr int linkPage = 3;
  static constexpr int newMapPage = 6;

  SubmapWizard(Session* session, AMirror* elements, Point point, NetworkMap* current);

  void onPageChanged() override;
  NetworkMap* newMap() const { return newMap_; }
  bool& makeNewMap() { return makeNewMap_; }
  uint32_t& linkMap() { return linkMap_; }
  // The maps the "Map" choice offers: all but those named as the current map.
  IEnum* mapChoices() const { return choices_; }

 protected:
  void onReply(int kind, ob::message const& reply) override;

 private:
  // The item on map `on` showing map `shows`, through the mirror.
  void addSubmapItem(AMirror* elements, NetworkMap* on, NetworkMap* shows);
  void link(NetworkMap* other);

  ref_ptr<AMirror> elements_;
  ref_ptr<AMirror> maps_;
  ref_ptr<IEnum> choices_;
  Point point_;
  ref_ptr<NetworkMap> current_;
  ref_ptr<NetworkMap> newMap_;
  ref_ptr<BaseObject> choice_;
  ref_ptr<BaseObject> linkChoice_;
  bool makeNewMap_ = false;
  uint32_t linkMap_ = BaseObject::noId;
  bool newMapAdded_ = false;
  bool cancelled_ = false;
};
