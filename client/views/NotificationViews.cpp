// The notification list and dialog.
#include "client/views/NotificationViews.h"

#include "base/MemberListener.h"
#include "base/RefCountedAs.h"
#include "client/field/AddressField.h"
#include "client/field/ExpressionField.h"
#include "client/files/SoundFileField.h"
#include "common/convert/ListConvertors.h"
#include "common/convert/NumberConvertors.h"
#include "common/filter/FilteredEnum.h"
#include "common/filter/ObjectFilter.h"
#include "common/object/ArrayEnum.h"
#include "common/object/TextConvertors.h"
#include "common/object/gen/TypeClasses.h"
#include "common/session/Session.h"
#include "common/template/TemplateVariables.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/ColumnFactories.h"
#include "gui/table/Table.h"
#include "gui/value/TrackSelectComposites.h"
#include "gui/view/CheckView.h"
#include "gui/view/CheckedEditView.h"
#include "gui/view/CheckedListField.h"
#include "gui/view/ColorField.h"
#include "gui/view/EditViews.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/MultiView.h"
#include "gui/view/OptView.h"
#include "gui/view/ScheduleField.h"
#include "message/ReplyStatus.h"

namespace {

// Builds the notification list and the settings dialog whose fields change with the chosen type.
// TypeChoiceView wraps the type combo box and reports the value that the section of type cards
// follows; each addCase() opens the card of one type, numbered as in the table below, and the
// views added after it belong to that card. The views are bound to the object from editObject(). A
// test applies the form, sends an edited copy through the mirror and puts the outcome in the
// status bar.
constexpr MapEntry notificationTypes[] = {{1, "email"},
                                          {2, "syslog"},
                                          {3, "popup"},
                                          {4, "flash"},
                                          {5, "beep"},
                                          {6, "sound"},
                                          {7, "execute on server"},
                                          {8, "execute locally"},
                                          {9, "group"},
                                          {10, "log"},
                                          {11, "speak"},
                                          {0, nullptr}};

// The first and last entries both have the value 0; the null name is what marks the last as the
// end of the table.
constexpr MapEntry tlsModes[] = {{0, "no"}, {1, "tls-only"}, {2, "yes"}, {0, nullptr}};

// Old status times 65536 plus new status.
constexpr MapEntry statusTransitions[] = {{1, "unknown -> up"},
                                          {4, "unknown -> unstable"},
                                          {2, "unknown -> down"},
                                          {65536, "up -> unknown"},
                                          {65540, "up -> unstable"},
                                          {65538, "up -> down"},
                                          {262144, "unstable -> unknown"},
                                          {262145, "unstable -> up"},
                                          {262146, "unstable -> down"},
                                          {262147, "unstable -> acked"},
                                          {131072, "down -> unknown"},
                                          {131073, "down -> up"},
                                          {131075, "down -> acked"},
                                          {196609, "acked -> up"},
                                          {196608, "acked -> unstable"},
                                          {196610, "acked -> down"},
                                          {0, nullptr}};

// The greatest u32, passed as the upper length limit of text fields that have no limit of their
// own.
constexpr uint32_t anyLength = 0xFFFFFFFF;

// The notification texts name the service that changed, its device and its probe.
IView* templateView(char const* name, string* variable, Session* session) {
  return createExpressionField(
      name, variable, sessionTemplateVariables(session, TemplateVariableSet::serviceWithDeviceAndProbe),
      session, BaseObject::noId);
}

// A slider over 0 .. maximum whose two ends are named.
IView* namedSlider(char const* name, uint32_t* variable, Session* session, uint32_t maximum, char const* low,
                   char const* high) {
  // The two lists run in parallel, one name for each preset, so stops between the ends get an
  // empty name rather than none.
  vector<uint32_t> presets;
  vector<string> names;
  // A maximum of 20 gives steps of 1 and one of 100 gives steps of 5, 21 stops either way. The
  // maximum must be at least 20, as a step of 0 would never end the loop, and the step must divide
  // it, or no stop would equal the maximum and carry the high name.
  for (uint32_t v = 0; v <= maximum; v += maximum / 20) {
    presets.push_back(v);
    names.push_back(v == 0 ? string(low) : v == maximum ? string(high) : string());
  }
  return new TrackSelectComboField(name, variable, session, presets, names,
                                   newIntegerConvertor(10, 0, maximum, uint32_t(-1)), 0, maximum, false);
}

// The "Type" row: the combo box, whose value the type cards follow, except that a type of no
// known value shows no card until the user picks a type (the combo box would show its first).
class TypeChoiceView final : public RefCountedAs<IView>, public IChoiceView {
 public:
  TypeChoiceView(uint32_t* variable, IEnum* types)
      : inner_(createEnumComboView("Type", variable, types, false)), variable_(variable), types_(types) {}
  void* getInterface(uint32_t id) override {
    // Answers for the choice interface itself, so that whoever follows the choice gets this
    // class's getValue() and not the combo box's; other interfaces come from the inner view.
    if (id == IChoiceView::id)
      return static_cast<IChoiceView*>(this);
    return inner_->getInterface(id);
  }
  bool isValid() override { return inner_->isValid(); }
  void describeError(string& title, string& text, bool focus) override {
    inner_->describeError(title, text, focus);
  }
  IBase* createLabel(IBase* parent) override { return inner_->createLabel(parent); }
  IBase* createWidget(IBase* parent, IBase* label) override { return inner_->createWidget(parent, label); }
  void load() override {
    // getValue() may be asked while the inner view is still loading, when loaded_ holds the result
    // of the load before. The flag makes it return the stored value for an unknown type during
    // that time.
    loading_ = true;
    inner_->load();
    // The baseline for telling a user's pick from what the combo box shows by itself: for an
    // unknown type this differs from the variable.
    loaded_ = inner_->getValue();
    loading_ = false;
  }
  void store() override { inner_->store(); }
  void refresh() override {
    // An unchanged choice is loaded anew, so that loaded_ keeps up with the variable; once the
    // user has changed it, just the inner view is refreshed and the baseline stays.
    if (!inner_->isChanged() || loading_)
      return load();
    inner_->refresh();
  }
  bool isChanged() override { return inner_->isChanged(); }
  void enable() override { inner_->enable(); }
  void disable() override { inner_->disable(); }
  bool isEnabled() override { return inner_->isEnabled(); }
  uint32_t getValue() override {
    // Suppose 42 is stored and the combo box settles on 1: loaded_ is 1, so 42 is returned and
    // matches no card. When the user picks 2, the inner value no longer equals loaded_ and 2 is
    // returned. A stored type found in the table skips all this and follows the combo box.
    bool known = types_->find(*variable_) != nullptr;
    if (!known && (loading_ || inner_->getValue() == loaded_))
      return *variable_;
    return inner_->getValue();
  }
  IDependee* changeEvent() override { return inner_->changeEvent(); }

 private:
  ~TypeChoiceView() override = default;

  ref_ptr<EnumComboView> inner_;
  uint32_t* variable_;
  ref_ptr<IEnum> types_;
  uint32_t loaded_ = 0;
  bool loading_ = false;
};

}  // namespace

NotificationListView::NotificationListView(Session* session, IBase* parent, ObjectList*)
    : ListPanel(parent, session, session ? session->getMirror<Notification>() : nullptr, nullptr) {
  addStandardActions();
  // The list asks for a width of 250.
  if (Table* t = table())
    t->setPreferredWidth(250);
  addFilter("Type", memberAccess<&Notification::typeID>(), getMapEntryEnum(notificationTypes), false);
  addColumn(createTextColumn(&BaseObject::nameMember), "Name", 100, true, false);
  addColumn(createMapEntryColumn(memberAccess<&Notification::typeID>(), notificationTypes), "Type", 100, true,
            false);
  if (Table* t = table())
    t->setSortOrder(vector<uint32_t>{2, 1});
  addNotesColumn();
}

NotificationSettingsDialog::NotificationSettingsDialog(IBase* parent, Session* session, AMirror* mirror,
                                                       ObjectArray* objects)
    : ObjectWindow(parent, session, mirror, objects, true, true, true, true) {
  auto* n = static_cast<Notification*>(editObject());
  // A test sends one object, so the button is offered only when a single one is being edited.
  if (!objects->isMultiple()) {
    if (Toolbar* bar = toolbar()) {
      bar->addSpacer(testSeparator);
      // The item is added before itemEvent() is asked for it by the same id.
      bar->addItem(testItem, "Test", nullptr, nullptr, "");
      testSubscription_ =
          subscribe(bar->itemEvent(testItem), makeListener(this, &NotificationSettingsDialog::onTestItem));
    }
  }
  Form* f = form();
  if (!f) {
    // The early return loads too, so the constructor ends with loadForm() on both paths.
    loadForm();
    return;
  }
  f->addPage("General", 1);
  f->addView(createTextView("Name", static_cast<string*>(BaseObject::nameMember(n)), 0, anyLength));
  f->addView(createCheckView("Enabled", &n->enabled));
  // Held in a reference because it is used twice: as a row of the form and as the choice the
  // section follows.
  ref_ptr<IView> type = new TypeChoiceView(&n->typeID, getMapEntryEnum(notificationTypes));
  f->addView(type);
  typeCards_ = f->addSection(type);
  if (FormSection* s = typeCards_) {
    s->addCase(1);
    s->addView(createCheckedAddressView("Server IP", &n->mailServer, false));
    s->addView(createTextView("Server Dns Name", &n->mailServerDns, 0, anyLength));
    s->addView(createCheckedIntegerView("Server Port", &n->mailPort, 10, 1, 65535));
    s->addView(createTextView("User", &n->mailUser, 0, anyLength));
    // Shown masked; the copy keeps what the server sent, and the field is never logged or
    // exported (it is a secret field of the type).
    s->addView(createPasswordView("Password", &n->mailPassword));
    s->addView(createEnumComboView("Tls Mode", &n->mailTlsMode, getMapEntryEnum(tlsModes), false));
    s->addView(createTextView("From", &n->mailFrom, 0, anyLength));
    s->addView(createEmailView("To", &n->mailTo));
    s->addView(createMultiEditView("Cc", &n->mailCc, newStringListAdapter(), newEmailConvertor(), 0, 30));
    s->addView(templateView("Subject", &n->mailSubject, session));
    // textTemplate is shared: the mail body, the syslog, popup, log and spoken texts and both
    // commands edit this one field, so a change to its meaning touches all of those cards.
    s->addView(templateView("Body", &n->textTemplate, session));

    s->addCase(2);
    s->addView(createAddressField("Server", &n->syslogServer, session, false));
    s->addView(createIntegerView("Syslog Port", &n->syslogPort, 10, 1, 65535));
    s->addView(templateView("Text", &n->textTemplate, session));

    s->addCase(3);
    s->addView(templateView("Message", &n->textTemplate, session));
    // Two fields make up one row: logUseColor says whether a colour applies and logColor says
    // which. Despite their prefix, they are edited on the popup card and not on the log card.
    s->addView(createOptView(&n->logUseColor, "Color", createColorField("Color", &n->logColor, session), ""));

    // Flash and beep have no settings of their own, so their cards stay empty.
    s->addCase(4);
    s->addCase(5);

    s->addCase(6);
    s->addView(new SoundFileField(session, "Sound", &n->soundFileID, false));

    // Running on the server and running locally take the same single command, so one loop builds
    // both cards.
    for (uint32_t execute : {7u, 8u}) {
      s->addCase(execute);
      s->addView(templateView("Command", &n->textTemplate, session));
    }

    s->addCase(9);
    // Null without a session; the group's list of choices is then an empty enum, so the field
    // still has something to draw on.
    AMirror* notifications = session ? session->getMirror<Notification>() : nullptr;
    // A group never lists itself (the edit object's id is a placeholder: the object's is taken).
    groupChoices_ =
        notifications
            ? ref_ptr<IEnum>(filterEnum(
                  notifications, filterNot(filterEquals(&BaseObject::idMember, objects->at(0)->getId()))))
            : ref_ptr<IEnum>(emptyEnum());
    s->addView(createCheckedListField("Notifications", &n->groupNotifyIDs, groupChoices_, 10, session, -1));

    s->addCase(10);
    s->addView(createTextView("Log Prefix", &n->logPrefix, 0, anyLength));
    s->addView(templateView("Text", &n->textTemplate, session));

    s->addCase(11);
    s->addView(templateView("Text", &n->textTemplate, session));
    s->addView(namedSlider("Rate", &n->speakRate, session, 20, "slow", "fast"));
    s->addView(namedSlider("Volume", &n->speakVolume, session, 100, "low", "high"));
  }

  f->addPage("Schedule", 1);
  f->addView(createScheduleField("Activity", &n->activity));

  f->addPage("Advanced", 1);
  f->addView(createTrackSelectComboField("Delay", &n->delayInterval, session, 0, 86400, false));
  f->addView(createTrackSelectComboField("Repeat Interval", &n->repeatInterval, session, 0, 86400, false));
  f->addView(createTrackSelectComboListField("Repeat Count", &n->repeatCount, session, 0, 100, false, {}));
  // Each entry is one code for a pair of statuses: 262146 is 4 * 65536 + 2, from unstable (4) to
  // down (2), and 1 is 0 * 65536 + 1, from unknown (0) to up (1).
  f->addView(createCheckedListField("On Status", &n->statusList, getMapEntryEnum(statusTransitions), 10,
                                    session, -1));
  // Comes after the last page, so that the views of every page and card exist when values are
  // loaded.
  loadForm();
}

NotificationSettingsDialog::~NotificationSettingsDialog() {
  // The subscription and the request both lead back to methods of this object, so they are let go
  // before the rest of it is destroyed.
  testSubscription_ = nullptr;
  testRequest_ = nullptr;
}

void NotificationSettingsDialog::onTestItem(IEvent*) {
  test();
}

void NotificationSettingsDialog::test() {
  // Keeps the dialog alive to the end of the method, in case applying the form or sending the
  // command drops the last outside reference.
  ref_ptr<NotificationSettingsDialog> self = this;
  if (isClosed() || !mirror())
    return;
  // An invalid view stops the test; the form shows why.
  if (Form* f = form(); f && !f->apply(false))
    return;
  // The edit object stands for the objects (its id is a placeholder): a copy takes the form's
  // values and goes out under its own id. The window's objects stay as the server holds them,
  // so that Ok still finds the edits to send.
  ref_ptr<ObjectArray> edited = editedCopies();
  // The first copy is the whole set here, since the button exists for a single object only. The
  // handle is kept in testRequest_, where a second test replaces the one before it, and the reply
  // arrives in onTestReply().
  testRequest_ = mirror()->sendCommand(
      testCommand, bind_member(this, &NotificationSettingsDialog::onTestReply), edited->at(0), true);
}

void NotificationSettingsDialog::onTestReply(ob::message const& reply) {
  // The request stays held until the window goes: dropping it here would free the call running.
  if (isClosed())
    return;
  // Filled from an error reply; if it comes back empty, replyErrorText() words the error instead,
  // so the status bar does not show a blank failure.
  string text;
  if (ob::isErrorReply(reply, nullptr, &text))
    setStatus(text.empty() ? ob::replyErrorText(reply) : text, true);
  else
    setStatus("Ok", false);
}
