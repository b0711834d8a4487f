// The service view, dialog and marks.
#include "client/views/ServiceViews.h"

#include "base/MemberListener.h"
#include "base/Time.h"
#include "client/field/ObjectRefField.h"
#include "client/tools/DeviceTools.h"
#include "client/views/OutageEnum.h"
#include "client/views/OutagesPanel.h"
#include "client/views/ServiceListPanel.h"
#include "client/views/StatusMarks.h"
#include "common/convert/text/TimeText.h"
#include "common/object/ArrayEnum.h"
#include "common/object/ObjectConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/types/ClientService.h"
#include "common/types/Config.h"
#include "common/types/Device.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/HeadingRow.h"
#include "gui/view/InfoViews.h"

namespace {

// A duration as "1d 02:03:04", or empty when it is not known.
InfoView* serviceAgeInfoView(string const& name, ServiceSettingsDialog::Age const* age) {
  // The view gets the address of an Age, not a copy, so the Age has to live as long as the view.
  // The dialog passes its own timeUp_ and timeDown_, which recomputeTimes rewrites in place.
  return createInfoView(name, age, newFunctionConvertor([](void const* value) -> string {
                          auto const* a = static_cast<ServiceSettingsDialog::Age const*>(value);
                          // For example, 93784 known seconds are 86400 + 7200 + 180 + 4, one day,
                          // two hours, three minutes and four seconds.
                          return a->known ? formatTimeInterval(a->seconds, 1) : string();
                        }),
                        11, 0);
}

// The entry with the null name closes the table; its 0 is not a second status. The numbers have to
// agree with the constants below.
constexpr MapEntry serviceStatusNames[] = {{0, "unknown"}, {1, "up"},       {2, "down"},
                                           {3, "acked"},   {4, "unstable"}, {0, nullptr}};

constexpr uint32_t statusUnknown = 0;
constexpr uint32_t statusUp = 1;
constexpr uint32_t statusDown = 2;
constexpr uint32_t statusAcked = 3;
// The highest status, used as the upper bound in serviceStatusMark. A new status needs a name
// above, a card in the dialog and a new bound there.
constexpr uint32_t statusUnstable = 4;

// Lets the fields be built without a mirror: they get an enum with no entries instead of null.
IEnum* orEmptyEnum(AMirror* mirror) {
  return mirror ? static_cast<IEnum*>(mirror) : emptyEnum();
}

}  // namespace

AMirror* serviceMirror(Session* session) {
  if (!session)
    return nullptr;
  // Whoever looked the list up first chose its class; the plain class still reads it.
  if (AMirror* services = session->getMirror<ClientService>())
    return services;
  return session->getMirror<Service>();
}

FlagLetter* serviceStatusMark(uint32_t status) {
  // Status 4 still gets its flag, while 5 and above give null, so callers have to expect null.
  return status <= statusUnstable ? serviceStatusFlag(status) : nullptr;
}

// ---- the tabbed view ----

ServiceListView::ServiceListView(Session* session, IBase* parent, ObjectList*) : TabbedObjectView(parent) {
  // The order of the tabs matters: services() and outages() fetch their panels as child 0 and
  // child 1, and after a swap their casts would give null.
  IBase* host = tabHost();
  addTab("Services", new ServiceListPanel(session, host, false, 0));
  // "Remove Resolved" sends the id the panel shows: all outages are -1, not 0.
  addTab("Outages", new OutagesPanel(session, host, nullptr, AllOutages, BaseObject::noId));
}

ServiceListPanel* ServiceListView::services() const {
  return dynamic_cast<ServiceListPanel*>(child(0));
}

OutagesPanel* ServiceListView::outages() const {
  return dynamic_cast<OutagesPanel*>(child(1));
}

// ---- the dialog ----

ServiceSettingsDialog::ServiceSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                             ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, true, true, true),
      commandSubscriptions_(createSubscriptionList()) {
  // The fields below are bound to the addresses of this edit object's members, and recomputeTimes
  // reads the same object.
  auto* service = static_cast<Service*>(editObject());
  // Several services edited together get no command buttons, device, probe, status or outages, as
  // those belong to one service. The objects are read without a test, so the array must not be
  // null or empty; ServiceListPanel::createWindow returns early for both.
  bool single = !objects->isMultiple();
  // The edit object's id is a placeholder; the objects carry the real ones.
  uint32_t id = objects->at(0)->getId();
  bool isNew = id == BaseObject::noId;
  // Done before the views are made, so both ages are already set when loadForm runs.
  recomputeTimes();
  if (single) {
    if (Toolbar* bar = toolbar()) {
      bar->addSpacer(commandSeparator);
      struct Item {
        int id;
        char const* text;
      } const items[] = {{reprobeItem, "Reprobe"}, {ackItem, "Ack"}, {unackItem, "Unack"}};
      for (Item const& item : items) {
        bar->addItem(item.id, item.text, nullptr, nullptr, "");
        commandSubscriptions_->add(bar->itemEvent(item.id),
                                   makeListener(this, &ServiceSettingsDialog::onCommandItem));
      }
    }
  }
  Form* f = form();
  // Both ways out of the constructor call loadForm: here without any views, at the end with all of
  // them.
  if (!f) {
    loadForm();
    return;
  }
  AMirror* devices = session ? session->getMirror<Device>() : nullptr;
  AMirror* probes = session ? session->getMirror<Probe>() : nullptr;
  AMirror* notifications = session ? session->getMirror<Notification>() : nullptr;

  f->addPage("General", single ? 2 : 1);
  if (single) {
    IEnum* deviceList = orEmptyEnum(devices);
    // The device can be chosen only for a new service that has none yet. One added from a limited
    // list arrives with its device preset and, like an existing service, just shows it.
    if (isNew && service->deviceID == BaseObject::noId)
      f->addView(createObjectRefField("Device", &service->deviceID, session, deviceList, deviceList));
    else
      f->addView(createObjectRefInfoField("Device", &service->deviceID, session, deviceList, deviceList));
    IEnum* probeList = orEmptyEnum(probes);
    // Unlike the device, the probe has no preset to respect: it can be chosen for any new service
    // and is fixed afterwards.
    if (isNew)
      f->addView(createObjectRefField("Probe", &service->probeID, session, probeList, probeList));
    else
      f->addView(createObjectRefInfoField("Probe", &service->probeID, session, probeList, probeList));
  }
  f->addView(createEnumComboView("Agent", &service->agentID, tools::createAgentChoices(session, false, true),
                                 false));
  f->addView(createCheckView("Enabled", &service->enabled));
  f->addView(createCheckedIntegerView("Probe Port", &service->probePort, 10, 0, 65535));
  f->addView(createTrackSelectComboField("Probe Interval", &service->probeInterval, session, 1, 86400, true));
  f->addView(createTrackSelectComboField("Probe Timeout", &service->probeTimeout, session, 1, 86400, true));
  f->addView(createTrackSelectComboListField("Probe Down Count", &service->probeDownCount, session, 1, 100,
                                             true, {}));
  if (single) {
    f->nextColumn();
    f->addView(createEnumInfoView("Status", &service->status, getMapEntryEnum(serviceStatusNames)));
    f->addView(createTextInfoView("Problem", &service->problemDescription));
    f->addView(createIntegerInfoView("Probes Down", &service->probesDown, 10));
    // A time of 0 is "never" (a service that was never up or down): shown empty, not as the
    // first second of 1970 in the server's time zone.
    f->addView(createOptionalServerTimeInfoView("Time Last Up", &service->timeLastUp, session));
    f->addView(createOptionalServerTimeInfoView("Time Last Down", &service->timeLastDown, session));
    // The section follows the status field by its address and picks the card by its value.
    statusCards_ = f->addSection(&service->status);
    if (statusCards_) {
      // Up or unstable: up since the last change; down or acked: down since then. The other
      // side, and both for an unknown status, is the time of its previous change.
      struct Card {
        uint32_t status;
        bool upIsAge;
        bool downIsAge;
      } const cards[] = {{statusUnknown, false, false},
                         {statusUp, true, false},
                         {statusDown, false, true},
                         {statusAcked, false, true},
                         {statusUnstable, true, false}};
      for (Card const& card : cards) {
        // The case is opened before its two views are added, so they belong to it. For status 2
        // (down), "Time Up" shows the stored timePrevUp and "Time Down" the age in timeDown_.
        statusCards_->addCase(card.status);
        statusCards_->addView(
            card.upIsAge ? serviceAgeInfoView("Time Up", &timeUp_)
                         : createOptionalServerTimeInfoView("Time Up", &service->timePrevUp, session));
        statusCards_->addView(
            card.downIsAge ? serviceAgeInfoView("Time Down", &timeDown_)
                           : createOptionalServerTimeInfoView("Time Down", &service->timePrevDown, session));
      }
    }
  }

  f->addPage("Notifications", 1);
  ref_ptr<IView> use = createCheckView("Use Notifications", &service->notifyUse);
  f->addView(use);
  // The list of notifications depends on the check box above. Clearing the box does not empty
  // notifyIDs here.
  EnableGroup* whileUsed = f->newEnableGroup();
  whileUsed->addBoolCondition(use, true);
  f->addDependentView(createCheckedListField("Notifications", &service->notifyIDs, orEmptyEnum(notifications),
                                             10, session, -1),
                      whileUsed, "");

  // Outages are looked up by one real service id, which neither a new service nor a group of
  // services has.
  if (single && !isNew) {
    f->addPage("Outages", 1);
    f->addView(createHeadingRow("", nullptr));
    if (FormPane* rows = f->getFormPane()) {
      outages_ = new OutagesPanel(session, rows, nullptr, OutagesOfService, id);
      if (outages_->pane())
        f->addWideRow(outages_->pane());
    }
  }

  f->addPage("History", 1);
  f->addView(createCheckView("Graph Poll Times", &service->history));
  // The chart receives the value of dataSourceID as it is now, not its address, unlike the bound
  // fields.
  history_ = new SourceChart(session, f, vector<uint32_t>{service->dataSourceID});
  loadForm();
}

ServiceSettingsDialog::~ServiceSettingsDialog() {
  // The subscriptions go first, so no button event reaches a dialog being taken down. The chart
  // and the outages panel are released while the base window still exists.
  commandSubscriptions_ = nullptr;
  history_ = nullptr;
  outages_ = nullptr;
}

void ServiceSettingsDialog::recomputeTimes() {
  auto* service = static_cast<Service*>(editObject());
  // The mirror may hold plain Service objects, so the edit object is not cast to ClientService. A
  // temporary one takes the four inputs and does the arithmetic, leaving the edit object
  // unchanged.
  ClientService times;
  times.status = service->status;
  times.timeSinceChanged = service->timeSinceChanged;
  times.timePrevUp = service->timePrevUp;
  times.timePrevDown = service->timePrevDown;
  // Counted on the server's clock, as the times were.
  Config* config = session() ? session()->getConfig() : nullptr;
  // Without a configuration there is no server clock to ask, and getTimeSec stands in for it.
  times.recomputeTimes(config ? config->getServerTime() : getTimeSec());
  // Counted from a time of 0 ("never"), the difference is the time since 1970: such an age is
  // not known and shows empty.
  timeUp_ = {times.timeUp, times.timePrevUp != 0};
  // The second value becomes the age's known flag: with timePrevDown at 0 it is false, and the
  // view prints an empty string whatever the seconds are.
  timeDown_ = {times.timeDown, times.timePrevDown != 0};
}

void ServiceSettingsDialog::objectChanged(BaseObject*) {
  // The ages are derived from the status and its times, so they would be out of date after a
  // change without this.
  recomputeTimes();
}

void ServiceSettingsDialog::onCommandItem(IEvent* event) {
  switch (static_cast<ToolbarEvent*>(event)->getItemId()) {
    case reprobeItem:
      // The item ids belong to this dialog, but the command numbers come from ServiceListPanel, so
      // a button and the list's row menu send the same command.
      sendCommand(ServiceListPanel::reprobeCommand);
      break;
    case ackItem:
      sendCommand(ServiceListPanel::ackCommand);
      break;
    case unackItem:
      sendCommand(ServiceListPanel::unackCommand);
      break;
    default:
      break;
  }
}

void ServiceSettingsDialog::sendCommand(uint32_t command) {
  AMirror* services = mirror();
  ObjectArray* edited = objects();
  // A button event that arrives after the window has closed sends nothing.
  if (!services || !edited || isClosed())
    return;
  // Sends the original objects, not the edit object, because only they carry the ids the server
  // knows.
  for (uint32_t i = 0; i < edited->size(); ++i)
    (void)services->sendCommand(command, AMirror::ReplyCallback(), edited->at(i), true);
}
