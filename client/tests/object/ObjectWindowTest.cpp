// The object window against the test server: merged values and titles, what Ok and Apply send
// (the exact commands the server logs), a new object added and then set, error replies, removal
// asked and declined, the server changing and removing edited objects, Cancel and the frame's
// close (Alt+F4) asking before unsaved edits go, the validation poll, the notes window, and
// nothing reaching a closed window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/object/NotesWindows.h"
#include "client/object/ObjectWindow.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/CheckBox.h"
#include "gui/control/Edit.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditView.h"
#include "gui/view/EditViews.h"
#include "platform/headless/Headless.h"
#include "support/ClientPeer.h"
#include "support/FocusWalk.h"

namespace objectwindowtest {

using clientpeer::ClientPeer;
using clientpeer::Edit;
using testing_transport::runUntil;
namespace hl = platform::headless;

// A settings window of devices as the object views make them: "Name" (not empty), "Comment" and
// "Probe" bound to the edit object.
class DeviceSettings final : public ObjectWindow {
 public:
  DeviceSettings(Session* session, AMirror* mirror, ObjectArray* objects)
      : ObjectWindow(nullptr, session, mirror, objects, false, true, true, true) {
    auto* device = static_cast<Device*>(editObject());
    name = createTextView("Name", static_cast<string*>(BaseObject::nameMember(device)), 1, 64);
    comment = createTextView("Comment", &device->customField1, 0, 200);
    probe = createCheckView("Probe", &device->probeEnabled);
    if (Form* f = form()) {
      f->addView(name);
      f->addView(comment);
      f->addView(probe);
    }
    loadForm();
  }
  std::string shown(EditView* view) const {
    return view->getEdit() ? view->getEdit()->getText().c_str() : "?";
  }
  std::string title() const { return topWindow() ? topWindow()->getWindow()->getText().c_str() : "?"; }

  ref_ptr<EditView> name;
  ref_ptr<EditView> comment;
  ref_ptr<CheckView> probe;
};

// A settings window of a field the sample's devices do not hold: "Name" and "Custom Field 2".
class NoteSettings final : public ObjectWindow {
 public:
  NoteSettings(Session* session, AMirror* mirror, ObjectArray* objects)
      : ObjectWindow(nullptr, session, mirror, objects, false, false, false, false) {
    auto* device = static_cast<Device*>(editObject());
    name = createTextView("Name", static_cast<string*>(BaseObject::nameMember(device)), 1, 64);
    note = createTextView("Custom Field 2", &device->customField2, 0, 200);
    if (Form* f = form()) {
      f->addView(name);
      f->addView(note);
    }
    loadForm();
  }
  std::string shown(EditView* view) const {
    return view->getEdit() ? view->getEdit()->getText().c_str() : "?";
  }

  ref_ptr<EditView> name;
  ref_ptr<EditView> note;
};

class ObjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.start()); }

  // Opens the window over copies of the devices (a new device for id -1), registered with the
  // window manager, which shows it.
  ref_ptr<DeviceSettings> open(std::vector<uint32_t> const& ids) {
    ref_ptr<ObjectArray> objects = new ObjectArray;
    for (uint32_t id : ids)
      objects->append(id == BaseObject::noId ? ref_ptr<BaseObject>(p.devices->createObject()) : p.copyOf(id));
    ref_ptr<DeviceSettings> w = new DeviceSettings(p.session, p.devices, objects);
    p.manager->add(w, "Device", objects->at(0)->getId(), nullptr);
    platform::pumpUntilIdle();
    return w;
  }
  void typeOver(EditView* view, std::u16string const& text) {
    ::Edit* edit = view->getEdit();
    ASSERT_TRUE(edit);
    edit->getWindow()->setFocus();
    edit->setSelection(0, -1);
    platform::pumpUntilIdle();
    if (text.empty())
      hl::pressKey(VK_BACK);
    else
      hl::typeChars(text);
    platform::pumpUntilIdle();
  }
  void click(IWindow* window) {
    Rect r = window->getClientRect();
    Point at = window->clientToScreen(Point{r.width() / 2, r.height() / 2});
    hl::moveMouse(at.x, at.y);
    hl::mouseButton(0, true);
    platform::pumpUntilIdle();
    hl::mouseButton(0, false);
    platform::pumpUntilIdle();
  }
  // Presses the item and waits for what the user waits for: the window closed, or Ok, Cancel
  // and Apply enabled again once the window has handled the server's last reply. Waiting for an
  // answer to a request of our own is not enough: several objects go in a transaction whose
  // operations and end are sent only as the server answers each step. The settle after it lets
  // the change notifications the server sent with that reply arrive too.
  void press(ObjectWindow* w, int item) {
    ToolbarItem const* pressed = w->toolbar()->getItem(item);
    ASSERT_TRUE(pressed && pressed->enabled) << "item " << item << " is disabled";
    w->toolbar()->click(item);
    ASSERT_TRUE(runUntil([&] { return w->isClosed() || idle(w); }));
    ASSERT_TRUE(p.settle());
    platform::pumpUntilIdle();
  }
  static bool idle(ObjectWindow* w) {
    for (int item : {ObjectWindow::OkItem, ObjectWindow::CancelItem, ObjectWindow::ApplyItem}) {
      ToolbarItem const* button = w->toolbar()->getItem(item);
      if (!button || !button->enabled)
        return false;
    }
    return true;
  }
  bool present(ObjectWindow* w, int item) { return !w->toolbar()->itemRect(item).isEmpty(); }

  ClientPeer p;
};

TEST_F(ObjectWindowTest, SeveralObjectsShowCommonValuesAndApplyLeavesWhatWasNotTouched) {
  ASSERT_TRUE(p.set(1105, "{\"fields\": {\"customField1\": \"rack 2\"}}"));
  ASSERT_TRUE(p.set(1104, "{\"fields\": {\"customField1\": \"rack 2\"}}"));
  ASSERT_TRUE(p.set(1106, "{\"fields\": {\"customField1\": \"rack 2\"}}"));
  ASSERT_TRUE(
      runUntil([&] { return static_cast<Device*>(p.devices->find(1106))->customField1 == "rack 2"; }));
  ref_ptr<DeviceSettings> w = open({1104, 1105, 1106});
  EXPECT_EQ(w->title(), "srv-1, srv-2, srv-3 - 3 Devices");
  EXPECT_EQ(w->shown(w->name), "");
  EXPECT_EQ(w->shown(w->comment), "rack 2");
  // Remove for several; Notes and Copy only for one.
  EXPECT_TRUE(present(w, ObjectWindow::RemoveItem));
  EXPECT_FALSE(present(w, ObjectWindow::NotesItem));
  EXPECT_FALSE(present(w, ObjectWindow::CopyItem));

  // Untouched, Apply sends nothing.
  p.mark();
  press(w, ObjectWindow::ApplyItem);
  EXPECT_TRUE(p.edits().empty());
  EXPECT_EQ(p.field(1104, "name"), "srv-1");
  EXPECT_EQ(p.field(1105, "name"), "srv-2");
  EXPECT_EQ(p.field(1106, "name"), "srv-3");
  EXPECT_FALSE(w->isClosed());

  // One changed field reaches both objects; their other values stay their own.
  p.mark();
  typeOver(w->comment, u"rack 9");
  press(w, ObjectWindow::OkItem);
  EXPECT_EQ(p.edits().size(), 3u);
  for (uint32_t id : {1104u, 1105u, 1106u})
    EXPECT_EQ(p.field(id, "customField1"), "rack 9") << id;
  EXPECT_EQ(p.field(1105, "name"), "srv-2");
  // The window closes when the last reply arrives, which may come after the server settled.
  EXPECT_TRUE(runUntil([&] { return w->isClosed(); }));
}

TEST_F(ObjectWindowTest, AFlagTheObjectsDisagreeOnCanBeSetToItsDefault) {
  ASSERT_TRUE(p.set(1105, "{\"fields\": {\"probeEnabled\": false}}"));
  ASSERT_TRUE(runUntil([&] { return !static_cast<Device*>(p.devices->find(1105))->probeEnabled; }));
  ref_ptr<DeviceSettings> w = open({1104, 1105});
  ASSERT_TRUE(w->probe->getBox());
  // The objects disagree: the box shows the default, on.
  EXPECT_TRUE(w->probe->getBox()->isChecked());
  // Untouched, Apply leaves each its own.
  press(w, ObjectWindow::ApplyItem);
  EXPECT_EQ(p.field(1104, "probeEnabled", "true"), "true");
  EXPECT_EQ(p.field(1105, "probeEnabled", "true"), "false");
  // Off and on again: the user set it, to the value shown.
  click(w->probe->getBox()->getWindow());
  click(w->probe->getBox()->getWindow());
  EXPECT_TRUE(w->probe->getBox()->isChecked());
  p.mark();
  press(w, ObjectWindow::ApplyItem);
  EXPECT_EQ(p.edits().size(), 2u);
  EXPECT_EQ(p.field(1104, "probeEnabled", "true"), "true");
  EXPECT_EQ(p.field(1105, "probeEnabled", "true"), "true");
}

TEST_F(ObjectWindowTest, SeveralObjectsAreValidatedBeforeAnythingIsSent) {
  ref_ptr<DeviceSettings> w = open({1104, 1105});
  typeOver(w->name, u"x");
  typeOver(w->name, u"");
  p.mark();
  press(w, ObjectWindow::OkItem);
  EXPECT_TRUE(p.edits().empty());
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_FALSE(p.dialogs()[0]->question);
  EXPECT_FALSE(w->isClosed());
}

TEST_F(ObjectWindowTest, ANewObjectIsAddedThenSet) {
  uint32_t before = 0;
  for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o))
    ++before;
  ref_ptr<DeviceSettings> w = open({BaseObject::noId});
  EXPECT_EQ(w->title(), "New Device");
  EXPECT_EQ(w->shown(w->name), "Device");
  p.mark();
  typeOver(w->name, u"edge-9");
  press(w, ObjectWindow::ApplyItem);
  std::vector<Edit> sent = p.edits();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cmd, "ADDOBJ");
  ASSERT_TRUE(runUntil([&] { return w->objects()->at(0)->getId() != BaseObject::noId; }));
  uint32_t id = w->objects()->at(0)->getId();
  EXPECT_EQ(p.field(id, "name"), "edge-9");
  EXPECT_EQ(w->title(), "edge-9 - Device");
  ASSERT_TRUE(runUntil([&] {
    uint32_t n = 0;
    for (BaseObject* o = p.devices->next(nullptr); o; o = p.devices->next(o))
      ++n;
    return n == before + 1;
  }));
  // The second Apply sets the object the server made.
  p.mark();
  typeOver(w->comment, u"new rack");
  press(w, ObjectWindow::ApplyItem);
  EXPECT_EQ(p.edits(), (std::vector<Edit>{{"SETOBJ", long(id), -1, false}}));
  EXPECT_EQ(p.field(id, "customField1"), "new rack");
}

TEST_F(ObjectWindowTest, AnErrorReplyKeepsTheWindowOpenWithItsButtons) {
  ref_ptr<DeviceSettings> w = open({1106});
  ASSERT_TRUE(
      p.peer->control("{\"op\": \"error\", \"cmd\": \"CMD_SETOBJ\", \"errstr\": \"device is locked\"}"));
  typeOver(w->comment, u"first");
  p.mark();
  press(w, ObjectWindow::OkItem);
  ASSERT_TRUE(runUntil([&] { return !w->statusText().empty(); }));
  EXPECT_FALSE(w->isClosed());
  EXPECT_NE(w->statusText().find("device is locked"), std::string::npos) << w->statusText().c_str();
  EXPECT_EQ(p.field(1106, "customField1"), "rack 2");
  // Ok, Cancel and Apply work again: the retry goes through.
  press(w, ObjectWindow::OkItem);
  EXPECT_EQ(p.edits(), (std::vector<Edit>{{"SETOBJ", 1106, -1, false}, {"SETOBJ", 1106, -1, false}}));
  EXPECT_EQ(p.field(1106, "customField1"), "first");
  // The window closes when the last reply arrives, which may come after the server settled.
  EXPECT_TRUE(runUntil([&] { return w->isClosed(); }));
}

TEST_F(ObjectWindowTest, RemoveDeclinedKeepsTheWindowAndAcceptedClosesIt) {
  ASSERT_TRUE(p.confirmRemovals(true));
  ref_ptr<DeviceSettings> w = open({1107});
  p.mark();
  w->toolbar()->click(ObjectWindow::RemoveItem);
  ASSERT_EQ(p.dialogs().size(), 1u);
  p.dialogs()[0]->answer(0);
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());
  EXPECT_FALSE(w->isClosed());
  w->toolbar()->click(ObjectWindow::RemoveItem);
  ASSERT_EQ(p.dialogs().size(), 2u);
  p.dialogs()[1]->answer(1);
  EXPECT_TRUE(w->isClosed());
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.edits(), (std::vector<Edit>{{"REMOVEOBJ", 1107, -1, false}}));
  EXPECT_FALSE(p.exists(1107));
}

TEST_F(ObjectWindowTest, TheServersChangesReachTheWindow) {
  ref_ptr<DeviceSettings> w = open({1104, 1105});
  // A change of an edited object is taken over where the user changed nothing.
  typeOver(w->comment, u"mine");
  ASSERT_TRUE(p.set(1104, "{\"name\": \"srv-1b\", \"fields\": {\"customField1\": \"theirs\"}}"));
  ASSERT_TRUE(runUntil([&] { return w->title() == "srv-1b, srv-2 - 2 Devices"; }));
  EXPECT_EQ(w->shown(w->comment), "mine");
  // The server removes one of the two: the window goes on with the other.
  ASSERT_TRUE(p.peer->control("{\"op\": \"remove\", \"id\": 1104}"));
  ASSERT_TRUE(runUntil([&] { return w->title() == "srv-2 - Device"; }));
  EXPECT_EQ(w->objects()->size(), 1u);
  EXPECT_EQ(w->shown(w->name), "srv-2");
  // And removing the last closes the window without a word.
  ASSERT_TRUE(p.peer->control("{\"op\": \"remove\", \"id\": 1105}"));
  ASSERT_TRUE(runUntil([&] { return w->isClosed(); }));
  EXPECT_TRUE(p.dialogs().empty());
}

// A tool opened from the window takes the form's values into the edit object, which marks the
// rows unchanged: the next server change of the object then put the server's values in the
// rows, and Cancel let the typing go without asking.
TEST_F(ObjectWindowTest, EditsTakenFromTheFormSurviveTheServersChanges) {
  struct Case {
    char const* what;
    bool stored;         // the form's values taken as a tool takes them
    bool serverChanges;  // another field changes on the server meanwhile
  } const cases[] = {{"typed", false, true}, {"stored", true, false}, {"stored, then a change", true, true}};
  uint32_t id = 1112;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ref_ptr<DeviceSettings> w = open({id});
    typeOver(w->comment, u"mine");
    if (c.stored)
      w->form()->store();
    std::string renamed = std::string("srv-9-") + (c.stored ? "s" : "t") + (c.serverChanges ? "c" : "n");
    if (c.serverChanges) {
      ASSERT_TRUE(p.set(id, "{\"name\": \"" + renamed + "\"}"));
      ASSERT_TRUE(runUntil([&] { return w->title() == renamed + " - Device"; }));
      EXPECT_EQ(w->shown(w->name), renamed);
    }
    EXPECT_EQ(w->shown(w->comment), "mine");
    w->toolbar()->pressCancel();
    ASSERT_EQ(p.dialogs().size(), 1u);
    p.dialogs()[0]->answer(0);
    EXPECT_FALSE(w->isClosed());
    p.dialogs().clear();
    p.mark();
    press(w, ObjectWindow::OkItem);
    EXPECT_TRUE(runUntil([&] { return w->isClosed(); }));
    EXPECT_EQ(p.edits(), (std::vector<Edit>{{"SETOBJ", long(id), -1, false}}));
    EXPECT_EQ(p.field(id, "customField1"), "mine");
    if (c.serverChanges) {
      EXPECT_EQ(p.field(id, "name"), renamed) << "the server's change is kept";
    }
    ASSERT_TRUE(p.set(id, "{\"fields\": {\"customField1\": \"rack\"}}"));
    ASSERT_TRUE(p.settle());
  }
}

TEST_F(ObjectWindowTest, CancelAsksBeforeUnsavedEditsGo) {
  std::string before = p.field(1108, "customField1");
  ref_ptr<DeviceSettings> w = open({1108});
  // Nothing changed: Cancel closes at once.
  ref_ptr<DeviceSettings> other = open({1109});
  other->toolbar()->pressCancel();
  EXPECT_TRUE(other->isClosed());
  EXPECT_TRUE(p.dialogs().empty());

  typeOver(w->comment, u"unsaved");
  w->toolbar()->pressCancel();
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_TRUE(p.dialogs()[0]->question);
  // A second Cancel while asking asks nothing more.
  w->toolbar()->pressCancel();
  EXPECT_EQ(p.dialogs().size(), 1u);
  p.dialogs()[0]->answer(0);
  EXPECT_FALSE(w->isClosed());
  w->toolbar()->pressCancel();
  ASSERT_EQ(p.dialogs().size(), 2u);
  p.dialogs()[1]->answer(1);
  EXPECT_TRUE(w->isClosed());
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.field(1108, "customField1"), before);

  // A window that goes while it asks withdraws the question.
  ref_ptr<DeviceSettings> third = open({1112});
  typeOver(third->comment, u"unsaved too");
  third->toolbar()->pressCancel();
  ASSERT_EQ(p.dialogs().size(), 3u);
  ref_ptr<toolkit_fakes::FakeDialog> question = p.dialogs()[2];
  third->topWindow()->getWindow()->destroy();
  platform::pumpUntilIdle();
  EXPECT_TRUE(third->isClosed());
  EXPECT_FALSE(question->open);
  third = nullptr;
  question->answer(1);
}

// Alt+F4 and the close box reach the frame as SC_CLOSE: the frame destroyed itself on the WM_CLOSE
// that follows, and unsaved edits went without the question Cancel asks.
TEST_F(ObjectWindowTest, ClosingTheFrameAsksBeforeUnsavedEditsGo) {
  std::string before = p.field(1108, "customField1");
  auto askToClose = [](ObjectWindow* w) {
    w->topWindow()->getWindow()->sendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    platform::pumpUntilIdle();
  };
  ref_ptr<DeviceSettings> unchanged = open({1109});
  askToClose(unchanged);
  EXPECT_TRUE(unchanged->isClosed());
  EXPECT_TRUE(p.dialogs().empty());

  ref_ptr<DeviceSettings> w = open({1108});
  typeOver(w->comment, u"unsaved");
  askToClose(w);
  ASSERT_EQ(p.dialogs().size(), 1u);
  EXPECT_TRUE(p.dialogs()[0]->question);
  EXPECT_FALSE(w->isClosed());
  p.dialogs()[0]->answer(0);
  EXPECT_FALSE(w->isClosed());
  askToClose(w);
  ASSERT_EQ(p.dialogs().size(), 2u);
  p.dialogs()[1]->answer(1);
  EXPECT_TRUE(w->isClosed());
  ASSERT_TRUE(p.settle());
  EXPECT_EQ(p.field(1108, "customField1"), before);
}

TEST_F(ObjectWindowTest, TheValidationPollShowsErrorsAndHoldsOkAndApply) {
  ref_ptr<DeviceSettings> w = open({1110});
  typeOver(w->name, u"");
  p.peer->loop.advance(ObjectWindow::validationPollMs);
  EXPECT_NE(w->lastValidationText().find("Name"), std::string::npos) << w->lastValidationText().c_str();
  p.mark();
  w->toolbar()->click(ObjectWindow::OkItem);
  w->toolbar()->click(ObjectWindow::ApplyItem);
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());
  typeOver(w->name, u"srv-7b");
  p.peer->loop.advance(ObjectWindow::validationPollMs);
  EXPECT_EQ(w->lastValidationText(), "");
  press(w, ObjectWindow::OkItem);
  EXPECT_EQ(p.edits(), (std::vector<Edit>{{"SETOBJ", 1110, -1, false}}));
  EXPECT_EQ(p.field(1110, "name"), "srv-7b");
}

IBase* makeNotes(Session*, IWindow* parent, BaseObject*) {
  return createTopWindow(nullptr, "notes", nullptr, 0, 0, true, Point(200, 100));
}

TEST_F(ObjectWindowTest, NotesOpenOnceAndNothingReachesAClosedWindow) {
  registerNotesWindow(&makeNotes);
  ref_ptr<DeviceSettings> w = open({1111});
  w->toolbar()->click(ObjectWindow::NotesItem);
  EXPECT_TRUE(p.manager->raise("notes", 1111, false));
  w->toolbar()->click(ObjectWindow::NotesItem);
  registerNotesWindow(nullptr);

  // Apply, then the window goes before the reply: the reply finds nothing to call.
  typeOver(w->comment, u"late");
  w->toolbar()->click(ObjectWindow::ApplyItem);
  w->close();
  EXPECT_TRUE(w->isClosed());
  ASSERT_TRUE(p.settle());
  p.peer->loop.advance(2 * ObjectWindow::validationPollMs);
  EXPECT_EQ(p.field(1111, "customField1"), "late");
  EXPECT_EQ(p.session->confirmer()->pendingCount(), 0u);
}

TEST_F(ObjectWindowTest, TabWalksEveryFieldAndButtonBothWays) {
  // Tab and Shift+Tab twice round a settings window: each row and toolbar button once a round,
  // no window taking the focus twice on one key.
  ref_ptr<DeviceSettings> w = open({1104});
  HWND frame = w->topWindow()->getWindow()->getHandle();
  HandleManager loop;
  loop.addFilter(dialogKeyFilter);
  focus_walk::Walker walker(loop);
  SetForegroundWindow(frame);
  walker.run();
  walker.check(frame, "device settings");
  // The three rows and at least Ok and Cancel.
  EXPECT_GE(walker.stops.size(), 5u);
}

TEST_F(ObjectWindowTest, AWindowWhoseFormIsUnchangedSendsNothing) {
  ref_ptr<DeviceSettings> w = open({1104});
  p.mark();
  press(w, ObjectWindow::ApplyItem);
  EXPECT_FALSE(w->isClosed());
  w->toolbar()->click(ObjectWindow::OkItem);
  EXPECT_TRUE(w->isClosed());
  ASSERT_TRUE(p.settle());
  EXPECT_TRUE(p.edits().empty());
}

TEST_F(ObjectWindowTest, AnUndoneFieldLeavesTheWindowAndIsNotSentAgain) {
  // The server holds every field of a device; this one empty.
  ASSERT_EQ(p.field(1108, "customField2", "absent"), "");
  ref_ptr<ObjectArray> objects = new ObjectArray;
  objects->append(p.copyOf(1108));
  ref_ptr<NoteSettings> w = new NoteSettings(p.session, p.devices, objects);
  p.manager->add(w, "Device", 1108, nullptr);
  platform::pumpUntilIdle();
  typeOver(w->note, u"edited");
  press(w, ObjectWindow::ApplyItem);
  ASSERT_EQ(p.field(1108, "customField2", "absent"), "edited");

  // The server takes the edit back: its notice carries the field empty again.
  p.session->confirmer()->undo();
  ASSERT_TRUE(runUntil([&] { return p.field(1108, "customField2", "absent") == ""; }));
  ASSERT_TRUE(p.settle());
  platform::pumpUntilIdle();
  EXPECT_EQ(static_cast<Device*>(p.devices->find(1108))->customField2, "");
  EXPECT_EQ(w->shown(w->note), "");

  // The next change of another field does not bring the undone value back.
  typeOver(w->name, u"renamed");
  press(w, ObjectWindow::OkItem);
  EXPECT_TRUE(runUntil([&] { return w->isClosed(); }));
  EXPECT_EQ(p.field(1108, "name"), "renamed");
  EXPECT_EQ(p.field(1108, "customField2", "absent"), "");
}

}  // namespace objectwindowtest
