// The map and map element settings windows.
#include "client/map/MapSettingsDialogs.h"

#include "client/files/ImageFileField.h"
#include "client/map/MapListViews.h"
#include "client/views/ImageChoiceEnum.h"
#include "client/views/OutageEnum.h"
#include "client/views/OutagesPanel.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TextConvertors.h"
#include "common/session/Session.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ColorField.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/FontField.h"
#include "gui/view/InfoViews.h"

namespace {

// Builds two settings forms whose rows are bound to the fields of one edited object. Both
// constructors take the same path: fetch the object with editObject(), wrap the form in
// MapFormRows, add pages and rows that receive the addresses of the object's members, and finish
// with loadForm(). The map form picks its rows by whether a single stored map is open, the element
// form by running allOf over the selection. The helpers ahead of the constructors hold the value
// lists and limits the rows share.
constexpr MapEntry zoomChoices[] = {{10, "10%"},          {25, "25%"},   {33, "33%"},   {50, "50%"},
                                    {75, "75%"},          {100, "100%"}, {200, "200%"}, {400, "400%"},
                                    {0xFFFFFFFFu, "Fit"}, {0, nullptr}};
// The null name marks the end of a table, not the zero beside it: 0 is a real value here,
// "unknown", and likewise "item" and "device" in the two tables below.
constexpr MapEntry mapStatusNames[] = {{0, "unknown"}, {1, "up"},    {2, "partially down"},
                                       {3, "down"},    {4, "acked"}, {0, nullptr}};
constexpr MapEntry elementTypes[] = {{0, "item"}, {1, "link"}, {2, "dependency"}, {0, nullptr}};
constexpr MapEntry itemTypes[] = {{0, "device"}, {1, "network"}, {2, "submap"}, {3, "static"}, {0, nullptr}};

// Without a mirror the list field still gets a valid, empty enumeration, so a form opened without
// a session can be built.
IEnum* mirrorOrEmptyList(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

// The limits run from one second to 86400, which is one day; zero is outside the range.
IView* secondsField(Session* session, char const* name, uint32_t* variable) {
  return createTrackSelectComboField(name, variable, session, 1, 86400, false);
}

IView* countField(Session* session, char const* name, uint32_t* variable, uint32_t min, uint32_t max) {
  return createTrackSelectComboListField(name, variable, session, min, max, false, {});
}

IView* percentField(char const* name, uint32_t* variable) {
  return createIntegerView(name, variable, 10, 1, 1000);
}

// Whether every object is of the element type (and, for items, of the item type).
bool allOf(ObjectArray* objects, uint32_t type, uint32_t itemType, bool anyItemType) {
  // An empty array passes, since no object fails the test. An object that is not a map element
  // fails it, and itemType is ignored when anyItemType is true, so callers then pass 0 as a
  // filler.
  for (uint32_t i = 0; i < objects->size(); ++i) {
    auto const* e = dynamic_cast<NetworkMapElement const*>(objects->at(i));
    if (!e || e->type != type || (!anyItemType && e->itemType != itemType))
      return false;
  }
  return true;
}

}  // namespace

// ---- map ----

MapSettingsDialog::MapSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, true, false) {
  // The rows below keep pointers into this object's members, so it has to outlive the views. The
  // cast gives null for an object of another type, and the form is then loaded without rows.
  auto* m = dynamic_cast<NetworkMap*>(editObject());
  Form* f = form();
  rows_ = MapFormRows(f);
  if (!m) {
    loadForm();
    return;
  }
  // A map not stored yet has noId, and several maps have no common status, so the status, pie,
  // auto scan and outages parts need exactly one stored map. The next line reads at(0) even for a
  // multiple selection, so the array must hold at least one object.
  bool const oneExisting = !objects->isMultiple() && objects->at(0)->getId() != BaseObject::noId;
  uint32_t const mapId = objects->at(0)->getId();
  Config* config = session ? session->getConfig() : nullptr;

  rows_.page("General");
  rows_.row("Name", createTextView("Name", static_cast<string*>(BaseObject::nameMember(m)), 0, 0xFFFFFFFF));
  rows_.row("Default Zoom",
            createEnumComboView("Default Zoom", &m->defaultZoom, getMapEntryEnum(zoomChoices), false));
  if (oneExisting) {
    rows_.row("Status", createEnumInfoView("Status", &m->status, getMapEntryEnum(mapStatusNames)));
    FormPane* page = f ? f->getFormPane() : nullptr;
    if (page) {
      pie_ = new PiePane(session, page);
      struct Slice {
        uint32_t const* value;
        char const* name;
        uint32_t color;
      };
      // The colours come from the configuration, with fixed fallbacks when there is no session or
      // no configuration. The array is a local, which works because addItem gets the counter's own
      // address inside the map object, not the address of the slice.
      Slice const slices[] = {
          {&m->devicesUnknown, "Unknown", config ? config->mapUnknownColor : 0x808080},
          {&m->devicesUp, "Up", config ? config->mapUpColor : 0x00C000},
          {&m->devicesPartiallyDown, "Partially Down", config ? config->mapDownPartialColor : 0xFFA000},
          {&m->devicesDown, "Down", config ? config->mapDownCompleteColor : 0xE00000},
          {&m->devicesAcked, "Acked", config ? config->mapAckedColor : 0x3060E0}};
      for (Slice const& s : slices)
        pie_->drawer()->addItem(s.value, s.name, s.color);
    }
    // The inner cast to Control settles which IBase is handed over. Without a form pane there is
    // no pie, and the row is added with null.
    rows_.wide("Devices", pie_ ? static_cast<IBase*>(static_cast<Control*>(pie_.get())) : nullptr);
  }
  rows_.row("Report Scan Status", createCheckView("Report Scan Status", &m->reportScanning));
  if (oneExisting) {
    FormPane* page = f ? f->getFormPane() : nullptr;
    if (page)
      autoScan_ = new DiscoverInfoListView(session, page, mapId);
    rows_.wide("Auto Scan", autoScan_.get());
  }

  rows_.page("Polling");
  rows_.row("Enabled", createCheckView("Enabled", &m->probeEnabled));
  rows_.row("Probe Interval", secondsField(session, "Probe Interval", &m->probeInterval));
  rows_.row("Probe Timeout", secondsField(session, "Probe Timeout", &m->probeTimeout));
  rows_.row("Probe Down Count", countField(session, "Probe Down Count", &m->probeDownCount, 1, 100));
  rows_.row("Use Notifications", createCheckView("Use Notifications", &m->notifyUse));
  rows_.row("Notifications",
            createCheckedListField("Notifications", &m->notifyIDs,
                                   mirrorOrEmptyList(session ? session->getMirror<Notification>() : nullptr),
                                   10, session, -1));

  // The whole page is left out for a new map or a multiple selection, unlike the General page,
  // which just loses some rows.
  if (oneExisting) {
    rows_.page("Outages");
    FormPane* page = f ? f->getFormPane() : nullptr;
    if (page)
      outages_ = new OutagesPanel(session, page, nullptr, OutagesOfMap, mapId);
    // The row is entered with a null view, and the panel itself is handed directly to the form two
    // lines further down.
    rows_.wide("Outages", nullptr);
    if (f && outages_)
      f->addWideRow(outages_);
  }

  IEnum* shapes = getShapeChoices();
  rows_.page("Appearance");
  rows_.row("Label Refresh Interval",
            secondsField(session, "Label Refresh Interval", &m->labelRefreshInterval));
  rows_.note(
      "Global values of following settings are used for this map if not specified here or in items specific "
      "appearance settings");
  // This helper and the three after it pair a value with its own "use" flag, the flag that says
  // whether the map overrides the global setting. They capture by reference and are called within
  // this constructor, so the captured locals are still alive.
  auto color = [&](char const* label, bool* use, uint32_t* value) {
    rows_.optional(label, use, createColorField(label, value, session));
  };
  auto text = [&](char const* label, bool* use, string* value) {
    rows_.optional(label, use, createTextView(label, value, 0, 0xFFFFFFFF));
  };
  auto shape = [&](char const* label, bool* use, uint32_t* value) {
    rows_.optional(label, use, createEnumComboView(label, value, shapes, false));
  };
  auto font = [&](char const* label, bool* use, vector<uint8_t>* value) {
    rows_.optional(label, use, createFontField(label, value, session));
  };
  color("Background", &m->useBackgroundColor, &m->backgroundColor);
  rows_.section("Device");
  color("Unknown", &m->useUnknownColor, &m->unknownColor);
  color("Up", &m->useUpColor, &m->upColor);
  color("Down Partial", &m->useDownPartialColor, &m->downPartialColor);
  color("Down Complete", &m->useDownCompleteColor, &m->downCompleteColor);
  color("Acked", &m->useAckedColor, &m->ackedColor);
  text("Label", &m->useDeviceLabel, &m->deviceLabel);
  shape("Shape", &m->useDeviceShape, &m->deviceShape);
  font("Font", &m->useDeviceFont, &m->deviceFont);
  rows_.section("Network");
  color("Color", &m->useNetworkColor, &m->networkColor);
  text("Label", &m->useNetworkLabel, &m->networkLabel);
  shape("Shape", &m->useNetworkShape, &m->networkShape);
  font("Font", &m->useNetworkFont, &m->networkFont);
  // The same five states as for devices, worded for a group of them. The unknown state is kept in
  // submapColor, the field without a state in its name.
  rows_.section("Submap");
  color("All Unknown", &m->useSubmapColor, &m->submapColor);
  color("All Up", &m->useSubmapUpColor, &m->submapUpColor);
  color("Some Partially Down", &m->useSubmapDownPartialColor, &m->submapDownPartialColor);
  color("Some Completely Down", &m->useSubmapDownCompleteColor, &m->submapDownCompleteColor);
  color("Some Acknowledged", &m->useSubmapAckedColor, &m->submapAckedColor);
  text("Label", &m->useSubmapLabel, &m->submapLabel);
  shape("Shape", &m->useSubmapShape, &m->submapShape);
  font("Font", &m->useSubmapFont, &m->submapFont);
  // There is no "Label" row here, because a static item shows its own text and takes no label from
  // the map.
  rows_.section("Static");
  color("Color", &m->useStaticColor, &m->staticColor);
  shape("Shape", &m->useStaticShape, &m->staticShape);
  font("Font", &m->useStaticFont, &m->staticFont);
  rows_.section("Link");
  color("Link", &m->useLinkColor, &m->linkColor);
  color("Link Label", &m->useLinkLabelColor, &m->linkLabelColor);
  color("Link Full", &m->useLinkFullColor, &m->linkFullColor);
  text("Label", &m->useLinkLabel, &m->linkLabel);
  font("Font", &m->useLinkFont, &m->linkFont);
  // Calls optional() directly, as the four helpers cover colours, texts, shapes and fonts but not
  // numbers.
  rows_.optional("Thickness", &m->useLinkThickness,
                 countField(session, "Thickness", &m->linkThickness, 1, 10));

  rows_.page("Background");
  rows_.row("Image", createImageFileField(session, "Image", &m->imageID));
  rows_.row("Scale", percentField("Scale", &m->imageScale), "%");
  rows_.row("Tile", createCheckView("Tile", &m->imageTile));
  // Runs after the last row is added, as on the early return above, so that loading finds the
  // complete form.
  loadForm();
}

MapSettingsDialog::~MapSettingsDialog() = default;

// ---- map elements ----

MapElementSettingsDialog::MapElementSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                   ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, false, false, true) {
  // The rows are bound to this one element even when several are selected; the allOf tests below
  // keep out rows that do not fit the whole selection.
  auto* e = dynamic_cast<NetworkMapElement*>(editObject());
  rows_ = MapFormRows(form());
  if (!e) {
    loadForm();
    return;
  }
  auto color = [&](char const* label, bool* use, uint32_t* value) {
    rows_.optional(label, use, createColorField(label, value, session));
  };
  auto refresh = [&] {
    rows_.row("Label Refresh Interval",
              secondsField(session, "Label Refresh Interval", &e->labelRefreshInterval));
  };
  auto optionalLabel = [&] {
    rows_.optional("Label", &e->itemUseLabel, createTextView("Label", &e->label, 0, 0xFFFFFFFF));
  };
  rows_.page("General");
  rows_.row("Type", createEnumInfoView("Type", &e->type, getMapEntryEnum(elementTypes)));
  // Two links give the link rows. A link together with a device fails this test and the next one,
  // leaving just the type, font and image rows; a dependency (type 2) ends up the same way.
  if (allOf(objects, 1, 0, true)) {
    optionalLabel();
    refresh();
    rows_.optional("Thickness", &e->linkUseWidth, countField(session, "Thickness", &e->linkWidth, 1, 10));
    // Links have no colour fields of their own and reuse the item ones: the plain colour sits in
    // the "up" field, the full colour in "down complete" and the label colour in "down partial".
    // Changing the meaning of those fields for items would therefore touch links too.
    color("Color", &e->itemUseUpColor, &e->itemUpColor);
    color("Full Color", &e->itemUseDownCompleteColor, &e->itemDownCompleteColor);
    color("Label Color", &e->itemUseDownPartialColor, &e->itemDownPartialColor);
  } else if (allOf(objects, 0, 0, true)) {
    rows_.row("Item Type", createEnumInfoView("Item Type", &e->itemType, getMapEntryEnum(itemTypes)));
    rows_.note("Map specific values of following settings are used for this item if not specified here");
    // The names must come in the order unknown, up, partially down, completely down, acked. A
    // shorter list would still compile and leave null labels at its end.
    auto statusColors = [&](char const* const(&names)[5]) {
      color(names[0], &e->itemUseUnknownColor, &e->itemUnknownColor);
      color(names[1], &e->itemUseUpColor, &e->itemUpColor);
      color(names[2], &e->itemUseDownPartialColor, &e->itemDownPartialColor);
      color(names[3], &e->itemUseDownCompleteColor, &e->itemDownCompleteColor);
      color(names[4], &e->itemUseAckedColor, &e->itemAckedColor);
    };
    // A device selected with a submap passes the outer test but none of these four, so the label,
    // refresh and colour rows are dropped while the shape row stays.
    if (allOf(objects, 0, 0, false)) {
      optionalLabel();
      refresh();
      statusColors({"Unknown", "Up", "Down Partial", "Down Complete", "Acked"});
    } else if (allOf(objects, 0, 1, false)) {
      optionalLabel();
      refresh();
      color("Color", &e->itemUseUpColor, &e->itemUpColor);
    } else if (allOf(objects, 0, 2, false)) {
      optionalLabel();
      refresh();
      statusColors(
          {"All Unknown", "All Up", "Some Partially Down", "Some Completely Down", "Some Acknowledged"});
    } else if (allOf(objects, 0, 3, false)) {
      // A static item's label is its own text: the map's labels never apply to it.
      rows_.row("Label",
                createEditView("Label", &e->label, newTextConvertor(0, 0xFFFFFFFF), 20, 3, false, nullptr));
      refresh();
      // Static items and networks have one colour, kept in the "up" field; openItemWizard fills
      // that same field from the map's static colour.
      color("Color", &e->itemUseUpColor, &e->itemUpColor);
    }
    rows_.optional("Shape", &e->itemUseShape,
                   createEnumComboView("Shape", &e->itemShape, getShapeChoices(), false));
  }
  rows_.optional("Font", &e->itemUseFont, createFontField("Font", &e->itemFont, session));
  rows_.page("Image");
  rows_.optional("Image", &e->itemUseImage, createImageFileField(session, "Image", &e->itemImage));
  rows_.optional("Scale", &e->itemUseImageScale, percentField("Scale", &e->itemImageScale), "%");
  loadForm();
}
