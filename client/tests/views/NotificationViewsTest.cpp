// The notification views against the test server: the list, the type cards (unknown types show
// none and keep their value), "Test" with an ok and an error reply, saving nothing and dropping a
// reply that comes after the dialog closed, an edit sent once by Ok whatever came before it, and the mail
// password kept out of the server's traffic log, the dump, the CSV export, the clipboard and the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/field/ExpressionField.h"
#include "client/object/ObjectTable.h"
#include "client/panel/ViewRegistry.h"
#include "client/tests/views/FormRowTyping.h"
#include "client/views/NotificationViews.h"
#include "client/views/Registrations.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/ObjectInterface.h"
#include "common/object/gen/TypeClasses.h"
#include "common/template/TemplateVariables.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/form/FormSection.h"
#include "gui/table/Table.h"
#include "gui/window/TopWindow.h"
#include "gui/window/TopWindowFrame.h"
#include "platform/headless/Headless.h"
#include "runtime/StringBuf.h"
#include "support/ClientPeer.h"

namespace notificationviewstest {

using clientpeer::ClientPeer;

// Drives the notification list and settings dialog against a test server, from the type cards to
// what Ok sends. The fixture adds one e-mail notification on the server and keeps its id; dialogs
// work on copies of the mirrored object, so the mirror changes only through what the server
// accepts. Input goes through typed keys, toolbar clicks or direct calls, and results are read
// from the status text, the mirror, the peer's record of edits and its traffic log. Replies arrive
// asynchronously, so a test has to wait for a condition or let the traffic settle before it reads.
// The password below is stored in that notification and later searched for in the outputs.
constexpr char password[] = "pw-Zq81-mail";

// Gives the tests a running peer, a shown frame for list views and one mirrored notification, with
// helpers that open dialogs on copies of it.
class NotificationViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.start());
    registerClientViews();
    frame_ = createTopWindow(nullptr, "notifications", nullptr, 0, 0, true, Point(700, 500));
    ASSERT_TRUE(frame_);
    frame_->getWindow()->setRect(nullptr, Rect(20, 20, 720, 520), 0);
    frame_->getWindow()->show(true);
    // The object is added on the server's side, not through the client, so it does not appear
    // among the client's edits.
    std::string answer = p.peer->controlAnswer(
        std::string(R"({"op": "add", "object": {"type": "Notification", "name": "mail alert", "fields": )") +
        R"({"typeID": 1, "mailPort": 25, "mailUser": "ops", "mailPassword": ")" + password + R"("}}})");
    size_t at = answer.find("\"id\": ");
    ASSERT_NE(at, std::string::npos) << answer;
    // Skips the six characters of the key with its colon and space; stoul then stops at the first
    // character that is no digit, so the rest of the answer does no harm.
    id_ = uint32_t(std::stoul(answer.substr(at + 6)));
    notifications_ = p.session->getMirror<Notification>();
    ASSERT_TRUE(notifications_);
    // copies() passes the result of find() straight on, so the object has to be in the mirror
    // before a test begins.
    ASSERT_TRUE(testing_transport::runUntil([this] { return notifications_->find(id_) != nullptr; }));
  }
  void TearDown() override {
    // gtest calls TearDown even after a fatal failure in SetUp, when the frame may not have been
    // made.
    if (frame_ && frame_->getWindow())
      frame_->getWindow()->destroy();
    platform::pumpUntilIdle();
    frame_ = nullptr;
  }
  // Makes one separate copy per id, in order; a repeated id gives two copies of the same object.
  // The ids must already be in the mirror.
  ref_ptr<ObjectArray> copies(std::vector<uint32_t> const& ids) {
    ref_ptr<ObjectArray> objects = new ObjectArray;
    for (uint32_t id : ids) {
      ref_ptr<BaseObject> copy = notifications_->createObject();
      notifications_->copyObject(copy, notifications_->find(id));
      objects->append(copy);
    }
    return objects;
  }
  ref_ptr<NotificationSettingsDialog> dialog(std::vector<uint32_t> const& ids) {
    return new NotificationSettingsDialog(nullptr, p.session, notifications_, copies(ids));
  }
  // The dialog of a copy of the notification made to be of another type.
  ref_ptr<NotificationSettingsDialog> dialogOfType(uint32_t type) {
    // The type is changed on the copy before the dialog is built, so the dialog loads it as if it
    // were stored. The mirrored notification keeps type 1.
    ref_ptr<ObjectArray> objects = copies({id_});
    static_cast<Notification*>(objects->at(0))->typeID = type;
    return new NotificationSettingsDialog(nullptr, p.session, notifications_, objects);
  }

  // What reached the server, for a failure's message.
  std::string traffic() {
    std::ifstream in(p.peer->trafficFile());
    std::string line, out;
    while (std::getline(in, line)) {
      if (line.find(" in ") != std::string::npos)
        out += line.substr(0, 300) + "\n";
    }
    return out;
  }

  // Declared first and so destroyed last: the frame's reference is released while the peer still
  // exists.
  ClientPeer p;
  ref_ptr<TopWindow> frame_;
  AMirror* notifications_ = nullptr;
  uint32_t id_ = 0;
};

TEST_F(NotificationViewsTest, ListAndTypeCards) {
  // The collection carries just a type name, and the registry must find the notification list from
  // that.
  ref_ptr<ObjectList> collection = new ObjectList;
  collection->type = "Notification";
  ref_ptr<IPanel> view = ViewRegistry::instance()->createView(p.session, frame_, collection);
  auto* list = dynamic_cast<NotificationListView*>(view.get());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->getTitle(), "Notifications");
  EXPECT_EQ(list->featureFlags(), 238u);
  std::vector<std::string> titles;
  LocalEnum<ObjectTableColumn>* columns = list->objectTable()->columns();
  for (BaseObject* c = columns->next(nullptr); c; c = columns->next(c))
    titles.push_back(c->name().c_str());
  EXPECT_EQ(titles, (std::vector<std::string>{"Flag", "Name", "Type", "Notes"}));
  EXPECT_EQ(list->table()->preferredWidth(), 250) << "the list's size hint";

  // One card per type (flash and beep have no fields); any other value shows none and is kept.
  struct Case {
    uint32_t type;
    bool card;
    size_t views;
  } const cases[] = {{1, true, 11}, {2, true, 3},  {3, true, 2},   {4, true, 0},          {5, true, 0},
                     {6, true, 1},  {7, true, 1},  {8, true, 1},   {9, true, 1},          {10, true, 2},
                     {11, true, 3}, {0, false, 0}, {12, false, 0}, {0xFFFFFFFF, false, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    ref_ptr<NotificationSettingsDialog> d = dialogOfType(c.type);
    FormSection* cards = d->typeCards();
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->cases().size(), 11u);
    // A type without fields still has a current case, with an empty group (4 and 5), while an
    // unknown value such as 12 has no current case at all.
    EXPECT_EQ(cards->currentCase() != nullptr, c.card);
    // EXPECT does not stop the test, so the pointer is checked again before it is used.
    if (c.card && cards->currentCase()) {
      EXPECT_EQ(cards->currentCase()->group->views().size(), c.views);
    }
    // Storing an untouched form must write the type back unchanged, even a value like 0xFFFFFFFF
    // that no card stands for.
    d->form()->store();
    EXPECT_EQ(static_cast<Notification*>(d->editObject())->typeID, c.type) << "stored as loaded";
    d->close();
  }

  // A group offers every notification but itself.
  std::string other =
      p.peer->controlAnswer(R"({"op": "add", "object": {"type": "Notification", "name": "beep"}})");
  uint32_t otherId = uint32_t(std::stoul(other.substr(other.find("\"id\": ") + 6)));
  // The second notification must be mirrored before the dialog is opened, so that it can be among
  // the choices.
  ASSERT_TRUE(testing_transport::runUntil([&] { return notifications_->find(otherId) != nullptr; }));
  ref_ptr<NotificationSettingsDialog> group = dialog({id_});
  IEnum* offered = group->groupChoices();
  ASSERT_TRUE(offered);
  EXPECT_FALSE(offered->find(id_));
  EXPECT_TRUE(offered->find(otherId));
  group->close();
}

// The texts of every type are expression fields over the session's variables, with the session's
// buttons; "Subject" takes a variable after a typed "\u00e9" and the server gets both intact.
TEST_F(NotificationViewsTest, TextsAreExpressionFields) {
  // The texts are the labels of the rows that hold an expression field, in the order the form
  // shows them.
  struct Case {
    uint32_t type;
    std::vector<std::string> texts;
  } const cases[] = {{1, {"Subject", "Body"}}, {2, {"Text"}},  {3, {"Message"}}, {7, {"Command"}},
                     {8, {"Command"}},         {10, {"Text"}}, {11, {"Text"}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    ref_ptr<NotificationSettingsDialog> d = dialogOfType(c.type);
    // shownRows() skips controls that are not visible, so the dialog is handed to the window
    // manager and the message loop run before the rows are read.
    p.manager->add(static_cast<IBase*>(d.get()), "Notification", id_, nullptr);
    platform::pumpUntilIdle();
    std::vector<std::string> fields;
    for (formtyping::ShownRow const& row : formtyping::shownRows(d->form())) {
      ExpressionField* field = formtyping::expressionFieldOf(d->form(), row);
      // Rows with ordinary controls give null here and are left out, so the comparison below also
      // fails when a text row has lost its expression field.
      if (!field)
        continue;
      fields.push_back(row.name);
      for (int item : {ExpressionField::insertVariableItem, ExpressionField::insertOidItem,
                       ExpressionField::functionsItem}) {
        EXPECT_TRUE(field->toolbar()->getItem(item)) << row.name << " " << item;
      }
    }
    EXPECT_EQ(fields, c.texts);
    d->close();
    platform::pumpUntilIdle();
  }

  ref_ptr<NotificationSettingsDialog> d = dialog({id_});
  p.manager->add(static_cast<IBase*>(d.get()), "Notification", id_, nullptr);
  platform::pumpUntilIdle();
  ASSERT_TRUE(formtyping::typeIntoRow(d->form(), "Subject", "\u00e9"));
  ExpressionField* subject = nullptr;
  for (formtyping::ShownRow const& row : formtyping::shownRows(d->form())) {
    if (row.name == "Subject")
      subject = formtyping::expressionFieldOf(d->form(), row);
  }
  ASSERT_TRUE(subject);
  IEnum* variables = sessionTemplateVariables(p.session, TemplateVariableSet::serviceWithDeviceAndProbe);
  // The variable's id is looked up by its name; noId marks "not found" and is asserted against
  // before the insert.
  uint32_t deviceName = BaseObject::noId;
  for (BaseObject* v = variables->next(nullptr); v; v = variables->next(v)) {
    if (variables->entryName(v) == "Device.Name")
      deviceName = v->getId();
  }
  ASSERT_NE(deviceName, BaseObject::noId);
  // Goes in where typing left the caret, so the field then holds the typed letter followed by
  // [Device.Name].
  subject->insertVariable(deviceName);
  d->onOk();
  // Reads the mirror's object and not the dialog's copy, so the text has made the way to the
  // server and back.
  ASSERT_TRUE(testing_transport::runUntil([&] {
    auto* stored = static_cast<Notification*>(notifications_->find(id_));
    return stored && stored->mailSubject == "\u00e9[Device.Name]";
  })) << static_cast<Notification*>(notifications_->find(id_))->mailSubject.c_str();
}

TEST_F(NotificationViewsTest, TheWindowOpensNoWiderThanItsRows) {
  // The "Advanced" page's rows hold sliders, and other rows widgets without a width of their own:
  // the window took the screen's whole width.
  ref_ptr<NotificationSettingsDialog> d = dialog({id_});
  p.manager->add(static_cast<IBase*>(d.get()), "Notification", id_, nullptr);
  platform::pumpUntilIdle();
  IWindow* frame = d->topWindow()->getWindow();
  // One pixel at the origin is enough to pick a monitor; its work area is the width the window is
  // compared with.
  RECT corner{0, 0, 1, 1};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&corner, MONITOR_DEFAULTTONEAREST), &monitor));
  int screenWidth = monitor.rcWork.right - monitor.rcWork.left;
  Rect r = frame->getRect();
  // Both the width the window asks for and the width it got are checked, since a too wide request
  // could be hidden by a frame that was cut to fit.
  EXPECT_LT(frame->getPreferredSize(-1, -1).x, screenWidth);
  EXPECT_LT(r.width(), screenWidth);
  EXPECT_GE(r.width(), frame->getPreferredSize(0, 0).x) << "wide enough for its controls";
}

TEST_F(NotificationViewsTest, TestShowsOkOrTheErrorAndSavesNothing) {
  // Two copies make a dialog for several objects, and such a dialog has no "Test" button.
  ref_ptr<NotificationSettingsDialog> several = dialog({id_, id_});
  EXPECT_FALSE(several->toolbar()->getItem(NotificationSettingsDialog::testItem));
  several->close();

  ref_ptr<NotificationSettingsDialog> d = dialog({id_});
  ASSERT_TRUE(d->toolbar()->getItem(NotificationSettingsDialog::testItem));
  // Edits are counted from here on, for the check below that there are none.
  p.mark();
  struct Case {
    char const* error;  // the server's scripted error, null for none
    std::string status;
  } const cases[] = {{nullptr, "Ok"}, {"relay refused", "relay refused"}, {nullptr, "Ok"}};
  // Each expected status differs from the one before it, so the wait cannot end on the old text,
  // and the last case shows that an error does not linger.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.status);
    // With an error the text is a quoted JSON string; without one it is a bare null, which takes
    // back the error scripted by the case before.
    std::string request = R"({"op": "test_error", "notification": )" + std::to_string(id_) + ", \"text\": " +
                          (c.error ? "\"" + std::string(c.error) + "\"" : std::string("null")) + "}";
    ASSERT_TRUE(p.peer->control(request));
    d->toolbar()->click(NotificationSettingsDialog::testItem);
    EXPECT_TRUE(testing_transport::runUntil([&] {
      return std::string(d->statusText().c_str()).find(c.status) != std::string::npos;
    })) << d->statusText().c_str();
  }
  // An empty list of edits means something only after the traffic has come to rest.
  EXPECT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty()) << "a test saves nothing";
  std::string journal = p.peer->controlAnswer(R"({"op": "object_commands", "since": 0})");
  std::string test = "\"list\": 24, \"cmd\": 1, \"id\": " + std::to_string(id_);
  // Counts the test commands for this id since the start of the journal: three clicks give three,
  // and the dialog for two objects added none.
  size_t tests = 0;
  for (size_t at = journal.find(test); at != std::string::npos; at = journal.find(test, at + 1))
    ++tests;
  EXPECT_EQ(tests, 3u) << journal;

  // A reply that comes after the dialog closed is dropped.
  ASSERT_TRUE(p.peer->control(R"({"op": "test_error", "notification": )" + std::to_string(id_) +
                              R"(, "text": "late"})"));
  // The server holds the reply back, which fixes the order: the request arrives, the dialog
  // closes, and only then is the reply let go.
  ASSERT_TRUE(p.peer->control(R"({"op": "hold", "cmd": 1, "path": [103, 24]})"));
  d->test();
  ASSERT_TRUE(p.peer->runUntilServerLogged("held reply"));
  d->close();
  ASSERT_TRUE(p.peer->control(R"({"op": "release"})"));
  EXPECT_TRUE(p.settle());
  platform::pumpUntilIdle();
  // The reference d keeps the dialog object readable after close. "Ok" is left from the third
  // case; a late reply that was taken would have replaced it with "late".
  EXPECT_EQ(std::string(d->statusText().c_str()), "Ok");
}

// An edit reaches the server once with Ok, whatever came between: a test copied the form into
// the window's objects, and Ok then found nothing changed and closed without sending. A window
// nobody typed in sends nothing, whatever was pressed.
TEST_F(NotificationViewsTest, AnEditReachesTheServerOnceWhateverCameBeforeOk) {
  // What is done between typing and the final Ok.
  enum class Before { nothing, test, apply, refusedApply, switchPages };
  struct Case {
    char const* what;
    Before before;
    char const* typed;  // null: the user types nothing
  } const cases[] = {
      {"nothing", Before::nothing, "ops-1"},
      {"test", Before::test, "ops-2"},
      {"apply", Before::apply, "ops-3"},
      {"refused apply", Before::refusedApply, "ops-4"},
      {"switching pages", Before::switchPages, "ops-5"},
      {"untouched, test", Before::test, nullptr},
      {"untouched, switching pages", Before::switchPages, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases edit the same stored notification, so each starts from the value the last one
    // left: "ops-3" for the refused apply, "ops-5" for the untouched ones. The typed texts all
    // differ, which makes every typed case a real change.
    std::string before = p.field(id_, "mailUser");
    ref_ptr<NotificationSettingsDialog> d = dialog({id_});
    p.manager->add(static_cast<IBase*>(d.get()), "Notification", id_, nullptr);
    platform::pumpUntilIdle();
    p.mark();
    if (c.typed) {
      ASSERT_TRUE(formtyping::typeIntoRow(d->form(), "User", c.typed));
    }
    // Tells that an apply has been answered: "Ok" is enabled again, or the dialog has closed.
    // Pressing Ok earlier would mix two requests.
    auto idle = [&] {
      ToolbarItem const* ok = d->toolbar()->getItem(ObjectWindow::OkItem);
      return d->isClosed() || (ok && ok->enabled);
    };
    switch (c.before) {
      case Before::nothing:
        break;
      case Before::test:
        d->toolbar()->click(NotificationSettingsDialog::testItem);
        ASSERT_TRUE(testing_transport::runUntil([&] { return d->statusText() == "Ok"; }))
            << d->statusText().c_str();
        break;
      case Before::apply:
        d->toolbar()->click(ObjectWindow::ApplyItem);
        ASSERT_TRUE(testing_transport::runUntil(idle));
        ASSERT_TRUE(p.settle());
        // The value is stored already, so the Ok that follows must find nothing to send; a second
        // SETOBJ would fail the comparison at the end of the loop.
        EXPECT_EQ(p.field(id_, "mailUser"), c.typed);
        break;
      case Before::refusedApply:
        // The scripted error meets the Apply and not the Ok after it, so the same typed text is
        // refused once and then taken.
        ASSERT_TRUE(p.peer->control(R"({"op": "error", "cmd": "CMD_SETOBJ", "errstr": "list is locked"})"));
        d->toolbar()->click(ObjectWindow::ApplyItem);
        ASSERT_TRUE(testing_transport::runUntil([&] { return !d->statusText().empty(); }));
        EXPECT_NE(d->statusText().find("list is locked"), std::string::npos) << d->statusText().c_str();
        ASSERT_TRUE(testing_transport::runUntil(idle));
        // A refusal leaves the server's value alone, while the dialog must still count the text as
        // unsent for Ok to send it again.
        EXPECT_EQ(p.field(id_, "mailUser"), before);
        break;
      case Before::switchPages:
        // Visits the other pages and ends on page 0.
        for (int page : {1, 2, 0})
          d->form()->selectPage(page);
        platform::pumpUntilIdle();
        break;
    }
    d->toolbar()->click(ObjectWindow::OkItem);
    ASSERT_TRUE(testing_transport::runUntil([&] { return d->isClosed(); }));
    ASSERT_TRUE(p.settle());
    // The edits expected since mark(): none when nothing was typed, one for a typed text, two when
    // the first was refused.
    std::vector<clientpeer::Edit> expected;
    if (c.typed)
      expected.push_back({"SETOBJ", long(id_), -1, false});
    // The refused set reached the server too; only the second one was taken.
    if (c.before == Before::refusedApply)
      expected.push_back({"SETOBJ", long(id_), -1, false});
    EXPECT_EQ(p.edits(), expected);
    // An untouched window must leave the old value, even after a test or a change of pages.
    EXPECT_EQ(p.field(id_, "mailUser"), c.typed ? c.typed : before);
    platform::pumpUntilIdle();
  }
}

// The mail password reaches none of: the server's traffic log (both ways), the object's dump, the
// list's CSV export (read back with Python's csv), the clipboard's XML and the dialog's title.
TEST_F(NotificationViewsTest, MailPasswordStaysSecret) {
  ref_ptr<NotificationSettingsDialog> d = dialog({id_});
  d->test();
  // Any status will do, as it shows that the test was answered and its traffic is part of the log
  // read at the end.
  ASSERT_TRUE(testing_transport::runUntil([&] { return !d->statusText().empty(); }));
  std::string title = d->topWindow()->getWindow()->getText().c_str();
  // Here and in the checks below, something that must be there is looked for first; otherwise an
  // empty text would pass the search for the password.
  EXPECT_NE(title.find("mail alert"), std::string::npos);
  EXPECT_EQ(title.find(password), std::string::npos);
  d->close();

  ref_ptr<NotificationListView> list = new NotificationListView(p.session, frame_, nullptr);
  frame_->setCenter(list);
  frame_->getWindow()->layout();
  platform::pumpUntilIdle();
  // The process id keeps test runs at the same time from writing to one file.
  std::string csv = "/tmp/zorv-notifications-" + std::to_string(::getpid()) + ".csv";
  list->objectTable()->writeCsv(csv.c_str());
  // The script joins the parsed cells of a row with "|", so the check sees the values as a CSV
  // reader does, without quotes, and "mail alert|email" means name and type in neighbouring
  // columns.
  std::string command =
      "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=''))); "
      "print('\\n'.join('|'.join(r) for r in rows))\" " +
      csv;
  std::string parsed;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char buf[4096];
  // The buffer has no terminating zero, so exactly the n bytes read are appended; fread gives 0 at
  // the end of the output.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
    parsed.append(buf, n);
  // pclose waits for the script, and zero means that it ran through; the file may be deleted only
  // after that.
  EXPECT_EQ(::pclose(pipe), 0);
  ::unlink(csv.c_str());
  EXPECT_NE(parsed.find("mail alert|email"), std::string::npos) << parsed;
  EXPECT_EQ(parsed.find(password), std::string::npos);

  // The copy works on the selection, so the row is selected first.
  list->table()->selectId(id_);
  list->onCopy();
  // The clipboard is polled until the name appears, since its text may not be there when onCopy()
  // returns.
  ASSERT_TRUE(testing_transport::runUntil(
      [] { return std::string(getClipboard()->getText().c_str()).find("mail alert") != std::string::npos; }));
  std::string clip = getClipboard()->getText().c_str();
  EXPECT_NE(clip.find("mail alert"), std::string::npos) << clip;
  EXPECT_EQ(clip.find(password), std::string::npos);

  ostringstream dumped;
  // The dump is taken from the mirrored object; "mailUser=ops" proves that the mail fields are
  // written at all.
  notifications_->find(id_)->getIface()->dump(notifications_->find(id_), dumped);
  std::string dump = dumped.str().c_str();
  EXPECT_NE(dump.find("mailUser=ops"), std::string::npos) << dump;
  EXPECT_EQ(dump.find(password), std::string::npos);

  // Lets outstanding traffic reach the log before it is read.
  EXPECT_TRUE(p.settle());
  std::ifstream traffic(p.peer->trafficFile());
  std::string line;
  bool masked = false;
  while (std::getline(traffic, line)) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    // One line with "***" is enough. It shows that a masked value was logged, so the missing
    // password is not just due to a log without such fields.
    masked = masked || line.find("***") != std::string::npos;
  }
  EXPECT_TRUE(masked);
}

}  // namespace notificationviewstest
