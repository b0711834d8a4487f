// The server settings dialog's pages.
#include "client/views/ServerSettingsDialog.h"

#include "base/RefCountedAs.h"
#include "client/field/ExpressionField.h"
#include "client/map/DiscoveryRows.h"
#include "client/panel/ViewRegistry.h"
#include "client/tools/DeviceTools.h"
#include "client/views/ImageChoiceEnum.h"
#include "client/views/KeepTimeSettings.h"
#include "common/mirror/Mirror.h"
#include "common/object/ArrayEnum.h"
#include "common/object/EnumCombinators.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/template/TemplateVariables.h"
#include "common/types/Config.h"
#include "gui/form/Form.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ColorField.h"
#include "gui/view/ComboView.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/FontField.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"
#include "gui/view/MultiView.h"
#include "gui/view/RadioView.h"
#include "gui/window/TopWindow.h"

namespace {

constexpr MapEntry dependencyStyles[] = {{0, "straight"}, {1, "curved"}, {0, nullptr}};
// The row with the null name ends the table, so the valid values are 0 to 2; in dependencyStyles
// above they are 0 and 1.
constexpr MapEntry paneBehaviors[] = {
    {0, "single click open"}, {1, "double click open"}, {2, "double click insert top"}, {0, nullptr}};

constexpr uint32_t blackListPath[] = {20, 34};
// Id of the extra entry that joins the black list names. It has to differ from the ids of real
// lists; this is the highest 32-bit value.
constexpr uint32_t noEntry = 0xFFFFFFFF;

// Turns a list the server does not have into an empty enumeration, so a page can still be built,
// with no choices to offer.
IEnum* orEmpty(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

IView* sliderField(Session* session, char const* name, uint32_t* variable, uint32_t min, uint32_t max) {
  return createTrackSelectComboField(name, variable, session, min, max, false);
}

// Hands the session to each colour of the chart line list, whose element factory takes an IBase.
// The session is not counted: the dialog closes with the session's windows before it goes.
class LineColorArgument final : public RefCountedAs<IBase> {
 public:
  explicit LineColorArgument(Session* session) : session(session) {}
  Session* session;
};

// Makes the field for one colour of the list: cell is that colour's own 32-bit slot, which the
// field is bound to directly. The cast of argument is unchecked, so whoever passes this function
// must pass a LineColorArgument with it, or null for no session.
IView* lineColorElement(string const& name, void* cell, IBase* argument) {
  auto* holder = static_cast<LineColorArgument*>(argument);
  return createColorField(name, static_cast<uint32_t*>(cell), holder ? holder->session : nullptr);
}

IView* listField(Session* session, char const* name, uint32_t* variable, uint32_t min, uint32_t max) {
  return createTrackSelectComboListField(name, variable, session, min, max, false, {});
}

}  // namespace

// Builds the whole form from top to bottom: each addPage opens a page and the views added after it
// land there, so moving a line across an addPage moves its field to another page. Fields are bound
// to the addresses of c's members, which must therefore stay in place while the form lives.
ServerSettingsDialog::ServerSettingsDialog(Session* session, AMirror* mirror, ObjectArray* objects)
    : ObjectWindow(getTopWindow(), session, mirror, objects, true, false, false, false),
      subscriptions_(createSubscriptionList()) {
  auto* c = static_cast<Config*>(editObject());
  Form* f = form();
  // loadForm runs on this way out as well; the embedded lists, the keep times and the black lists
  // then stay null, which the destructor copes with.
  if (!f || !c) {
    loadForm();
    return;
  }

  f->addPage("SNMP", 1);
  f->addView(createNoteRow("Default options for Simple Network Management Protocol (SNMP)"));
  f->addView(
      createEnumComboView("Default", &c->snmpProfileID, orEmpty(session->getMirror<SnmpProfile>()), false));
  f->addView(createHeadingRow("Profiles", nullptr));
  // The list lands on the page now open, below the heading just added, so the call has to stay
  // between that heading and the next addPage.
  profiles_ = embedList(profileListType);

  f->addPage("Polling", 1);
  f->addView(createNoteRow("Service polling defaults"));
  f->addView(createCheckView("Enabled", &c->probeEnabled));
  f->addView(sliderField(session, "Probe Interval", &c->probeInterval, 1, 86400));
  f->addView(sliderField(session, "Probe Timeout", &c->probeTimeout, 1, 86400));
  f->addView(listField(session, "Probe Down Count", &c->probeDownCount, 1, 100));
  f->addView(
      createNoteRow("Notifications that are performed on service status changes if not specified on "
                    "lower level"));
  f->addView(createCheckedListField("Notifications", &c->notifyIDs,
                                    orEmpty(session->getMirror<Notification>()), 10, session, -1));

  f->addPage("Agents", 1);
  f->addView(createNoteRow(
      "Zorv agents are other zorv servers that can perform probing on behalf of this zorv server, allowing "
      "to reach parts of network that are not directly accessible from this server, or to simply offload "
      "some work to places closer to polling targets"));
  // "server", then the devices that may act as agents; the server's default has no "default".
  f->addView(
      createEnumComboView("Default", &c->agentID, tools::createAgentChoices(session, true, false), false));

  f->addPage("Syslog", 1);
  f->addView(createCheckView("Enable", &c->syslogEnabled));
  f->addView(createIntegerView("Port", &c->syslogPort, 10, 0, 65535));
  f->addView(createHeadingRow("Rules", nullptr));
  rules_ = embedList(ruleListType);

  // One enumeration serves the four shape boxes of this page: device, network, submap and static
  // items.
  IEnum* shapeChoices = getShapeChoices();
  f->addPage("Map", 1);
  f->addView(
      createNoteRow("These are the default values for settings for network maps, which are used in case "
                    "they are not overriden in map or maps items specific settings"));
  f->addView(createColorField("Background", &c->mapBackgroundColor, session));
  f->addView(createCheckView("Antialiased Geometry", &c->mapAntialiasedGeometry));
  f->addView(createCheckView("Gradients", &c->mapGradients));
  f->addView(sliderField(session, "Label Refresh Interval", &c->mapLabelRefreshInterval, 1, 86400));
  f->addView(createHeadingRow("Device Appearance", nullptr));
  f->addView(createColorField("Status Unknown", &c->mapUnknownColor, session));
  f->addView(createColorField("Up", &c->mapUpColor, session));
  f->addView(createColorField("Partially Down", &c->mapDownPartialColor, session));
  f->addView(createColorField("Completely Down", &c->mapDownCompleteColor, session));
  f->addView(createColorField("Acknowledged", &c->mapAckedColor, session));
  // The variable set decides which template names the expression is offered. A default belongs to
  // no particular device, hence noId as the last argument.
  f->addView(createExpressionField("Label", &c->mapDeviceLabel,
                                   sessionTemplateVariables(session, TemplateVariableSet::device), session,
                                   BaseObject::noId));
  f->addView(createExpressionField("Tooltip", &c->mapDeviceTooltip,
                                   sessionTemplateVariables(session, TemplateVariableSet::device), session,
                                   BaseObject::noId));
  f->addView(createEnumComboView("Shape", &c->mapDeviceShape, shapeChoices, false));
  f->addView(createFontField("Font", &c->mapDeviceFont, session));
  f->addView(createHeadingRow("Network Appearance", nullptr));
  f->addView(createColorField("Color", &c->mapNetworkColor, session));
  f->addView(createExpressionField("Label", &c->mapNetworkLabel,
                                   sessionTemplateVariables(session, TemplateVariableSet::network)));
  f->addView(createExpressionField("Tooltip", &c->mapNetworkTooltip,
                                   sessionTemplateVariables(session, TemplateVariableSet::network)));
  f->addView(createEnumComboView("Shape", &c->mapNetworkShape, shapeChoices, false));
  f->addView(createFontField("Font", &c->mapNetworkFont, session));
  f->addView(createHeadingRow("Submap Appearance", nullptr));
  f->addView(createColorField("All Unknown", &c->mapSubmapColor, session));
  f->addView(createColorField("All Up", &c->mapSubmapUpColor, session));
  f->addView(createColorField("Some Partially Down", &c->mapSubmapDownPartialColor, session));
  f->addView(createColorField("Some Completely Down", &c->mapSubmapDownCompleteColor, session));
  f->addView(createColorField("Some Acknowledged", &c->mapSubmapAckedColor, session));
  f->addView(createExpressionField("Label", &c->mapSubmapLabel,
                                   sessionTemplateVariables(session, TemplateVariableSet::netMap)));
  f->addView(createExpressionField("Tooltip", &c->mapSubmapTooltip,
                                   sessionTemplateVariables(session, TemplateVariableSet::netMap)));
  f->addView(createEnumComboView("Shape", &c->mapSubmapShape, shapeChoices, false));
  f->addView(createFontField("Font", &c->mapSubmapFont, session));
  f->addView(createHeadingRow("Static Appearance", nullptr));
  f->addView(createColorField("Color", &c->mapStaticColor, session));
  f->addView(createEnumComboView("Shape", &c->mapStaticShape, shapeChoices, false));
  f->addView(createFontField("Font", &c->mapStaticFont, session));
  f->addView(createHeadingRow("Link Appearance", nullptr));
  f->addView(createColorField("Link", &c->mapLinkColor, session));
  f->addView(createColorField("Link Label", &c->mapLinkLabelColor, session));
  f->addView(createColorField("Link Full", &c->mapLinkFullColor, session));
  // Link texts take the device variable set, not one of their own, so a name added to that set
  // reaches device and link expressions alike.
  f->addView(createExpressionField("Label", &c->mapLinkLabel,
                                   sessionTemplateVariables(session, TemplateVariableSet::device), session,
                                   BaseObject::noId));
  f->addView(createExpressionField("Tooltip", &c->mapLinkTooltip,
                                   sessionTemplateVariables(session, TemplateVariableSet::device), session,
                                   BaseObject::noId));
  f->addView(createFontField("Font", &c->mapLinkFont, session));
  f->addView(listField(session, "Thickness", &c->mapLinkThickness, 1, 10));
  f->addView(createHeadingRow("Dependency Appearance", nullptr));
  f->addView(createColorField("Color", &c->mapDepColor, session));
  f->addView(listField(session, "Thickness", &c->mapDepThickness, 1, 10));
  f->addView(createRadioView("Style", &c->mapDepStyle, getMapEntryEnum(dependencyStyles), true));

  f->addPage("Chart", 1);
  // This object works on four Config members at once and gets the form while the Chart page is
  // open, so it has to be made after that addPage. keepTimes_ holds it until the dialog is
  // destroyed.
  keepTimes_ = new KeepTimeSettings(session, f, &c->chartValueKeepTimeRaw, &c->chartValueKeepTime10min,
                                    &c->chartValueKeepTime2hour, &c->chartValueKeepTime1day, false);
  f->addView(createNoteRow("Default chart appearance settings"));
  f->addView(createColorField("Background", &c->chartBackgroundColor, session));
  f->addView(createColorField("Grid", &c->chartGridColor, session));
  f->addView(createColorField("Text", &c->chartTextColor, session));
  f->addView(createFontField("Font", &c->chartFont, session));
  // The adapter lets the multi view handle the list as separate 32-bit cells, and lineColorElement
  // makes a colour field for each. LineColorArgument travels along since the element factory has
  // no other way to reach the session. A list of three colours thus gives three fields.
  f->addView(createMultiView("Line Colors", &c->chartLineColors, newU32ListAdapter(), &lineColorElement,
                             new LineColorArgument(session), 1, 10));

  f->addPage("Report", 1);
  f->addView(createFontField("Font", &c->reportFont, session));

  f->addPage("Discover", 1);
  f->addView(
      createNoteRow("These are the default values for device discovery which are going to be used for "
                    "new discoveries"));
  {
    // The session's own mirrors are not used here: the dialog makes one for the black lists alone,
    // of plain BaseObject. The local reference keeps it alive through the set-up until blackLists_
    // takes over at the end of the block.
    ref_ptr<Mirror<BaseObject>> names = new Mirror<BaseObject>;
    // Messenger and name come before start: the mirror has to know whom to ask before it is
    // started on the path.
    names->setMessenger(session->messenger());
    names->setName("Black List");
    names->start(vector<uint32_t>(std::begin(blackListPath), std::end(blackListPath)), false);
    blackLists_ = names.get();
  }
  // Wraps the mirror with one more entry under the id noEntry, so the field offers a choice
  // besides the real lists.
  blackListChoices_ = createEnumWithEntry(blackLists_, noEntry, "");
  f->addView(createTextComboView("Black List", &c->discoverBlackList, blackListChoices_));
  f->addView(createEnumComboView("Name Preference", &c->discoverNamePreference,
                                 getMapEntryEnum(discoveryNamePreferences), false));
  f->addView(createRadioView("Mode", &c->discoverMode, getMapEntryEnum(discoveryModes), false));
  f->addView(listField(session, "Recursive Hops", &c->discoverHops, 0, 100));
  f->addView(
      createIntegerView("Biggest Network Size Allow Hop To", &c->discoverHopNetworkSizeLimit, 10, 1, 32));
  f->addView(createHeadingRow("Advanced", nullptr));
  f->addView(createCheckView("Identify Device Type", &c->discoverIdentification));
  f->addView(createCheckView("Add Networks", &c->discoverNetworks));
  f->addView(createCheckView("Add Links", &c->discoverLinks));
  f->addView(createCheckView("Layer 2 Structure", &c->discoverLayer2));
  f->addView(createCheckView("PPP Links", &c->discoverPpp));
  f->addView(createCheckView("Graph Service Poll Times", &c->discoverGraphServices));
  f->addView(createCheckView("Graph Link Bit Rate", &c->discoverGraphLinks));
  f->addView(createCheckView("Add Serviceless", &c->discoverServiceLess));
  f->addView(listField(session, "Max Simultaneous", &c->discoverSimultaneous, 1, 100));
  f->addView(createHeadingRow("Services", nullptr));
  // The variable lists what to skip while the label asks what to discover, so ticks and stored ids
  // are opposites: with probe ids 1, 2 and 3 on the server and 2 stored, 1 and 3 show as chosen. A
  // probe added later is not in the list and so counts as one to discover.
  f->addView(createExcludeListField("Services To Discover", &c->discoverSkipProbes,
                                    orEmpty(session->getMirror<Probe>()), 10, session, -1));
  f->addView(createHeadingRow("Device Types", nullptr));
  // The same reversal for device types: an empty discoverSkipTypes leaves out none of them.
  f->addView(createExcludeListField("Device Types To Discover", &c->discoverSkipTypes,
                                    orEmpty(session->getMirror<DeviceType>()), 10, session, -1));
  f->addView(createHeadingRow("Item Placement Settings", nullptr));
  // The upper bound of the six placement numbers is the top of the 32-bit range, so in effect the
  // variable's type is the only limit.
  f->addView(createIntegerView("Assumed Item Width", &c->discoverItemWidth, 10, 0, 0xFFFFFFFF));
  f->addView(createIntegerView("Assumed Item Height", &c->discoverItemHeight, 10, 0, 0xFFFFFFFF));
  f->addView(createIntegerView("Big Row Size", &c->discoverBigRow, 10, 0, 0xFFFFFFFF));
  f->addView(createIntegerView("Big Column Size", &c->discoverBigColumn, 10, 0, 0xFFFFFFFF));
  f->addView(createIntegerView("Large Row Size", &c->discoverWholeRow, 10, 0, 0xFFFFFFFF));
  f->addView(createIntegerView("Large Column Size", &c->discoverWholeColumn, 10, 0, 0xFFFFFFFF));

  f->addPage("Qendrova", 1);
  f->addView(sliderField(session, "Connection Interval", &c->qenConnInterval, 1, 0xFFFFFFFF));
  f->addView(sliderField(session, "Connection Interval Authentication Failed", &c->qenConnIntervalAuthFailed,
                         1, 0xFFFFFFFF));

  f->addPage("Misc", 1);
  f->addView(listField(session, "Undo Queue Size", &c->undoQueueSize, 0, 1000));
  f->addView(
      sliderField(session, "Mac Mapping Refresh Interval", &c->macMappingRefreshInterval, 60, 0xFFFFFFFF));
  f->addView(createCheckView("Ask Confirmation When Removing", &c->confirmRemove));
  f->addView(createCheckView("Resolve MAC Address Manufacturer", &c->resolveMACAddressManufacturer));
  f->addView(createRadioView("Contents Pane Behavior", &c->contentsPaneBehavior,
                             getMapEntryEnum(paneBehaviors), false));
  // Comes last so that the views of all pages are already in the form when the values are loaded.
  loadForm();
}

ServerSettingsDialog::~ServerSettingsDialog() {
  // The embedded lists and the black-list mirror go with the dialog.
  keepTimes_ = nullptr;
  rules_ = nullptr;
  profiles_ = nullptr;
  // The choices wrap the mirror, so they are dropped before it; clearing blackLists_ first would
  // leave the mirror to the wrapper for a while.
  blackListChoices_ = nullptr;
  blackLists_ = nullptr;
  subscriptions_ = nullptr;
}

// Embeds a list without being given its rows: the new ObjectList carries just a type name, the
// registry picks the view registered under it, and that view, as the syslog rule list does,
// fetches its rows from the session's mirror. The views therefore have to be registered before the
// dialog is opened.
ref_ptr<IPanel> ServerSettingsDialog::embedList(char const* elementType) {
  Form* f = form();
  FormPane* page = f ? f->getFormPane() : nullptr;
  if (!page)
    return nullptr;
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->type = elementType;
  ref_ptr<IPanel> list = ViewRegistry::instance()->createView(session(), page, collection);
  // A null view adds no row and is handed back as null, leaving the rest of the page intact.
  if (list)
    f->addWideRow(list);
  return list;
}

ref_ptr<IBase> createServerSettingsDialog(Session* session, AMirror* mirror, ObjectArray* objects) {
  // The tests run left to right: objects must exist and hold something before at(0) is read, and
  // the dynamic_cast then refuses a first object that is null or no Config. That check is what
  // lets the constructor use a static_cast. Only the first object is looked at.
  if (!session || !mirror || !objects || objects->empty() || !dynamic_cast<Config*>(objects->at(0)))
    return nullptr;
  return ref_ptr<IBase>(new ServerSettingsDialog(session, mirror, objects));
}
