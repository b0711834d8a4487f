// Notes: the length limit counted in characters (5,000 Cyrillic letters pass, 5,001 are refused by
// the form), the window's title and its one window per object, "Add" binding a new note to the
// window's object, and notes of other objects kept out, against the test server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/object/NotesWindows.h"
#include "client/views/NoteTextConvertor.h"
#include "client/views/NotesViews.h"
#include "client/views/Registrations.h"
#include "common/object/gen/TypeClasses.h"
#include "common/types/Config.h"
#include "gui/control/Edit.h"
#include "gui/form/Form.h"
#include "gui/table/Table.h"
#include "gui/view/EditView.h"
#include "gui/view/ViewGroup.h"
#include "support/ClientPeer.h"

namespace notesviewstest {

using clientpeer::ClientPeer;
using testing_transport::runUntil;

// Tests notes on three levels: the character counter and its convertor alone, the settings form
// that applies them, and the list window of one object. The form and window tests share a fixture
// that starts a test server with a client session and waits until the Note mirror is fresh, so
// they can build objects from that mirror at once. Text goes in through the dialog's edit
// controls, apply(true) moves it into the dialog's edit object, and the tests read the result
// there. The helper below builds the long texts by plain repetition; a count of zero or less gives
// an empty string.
std::string repeat(std::string const& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += piece;
  return out;
}

TEST(NoteTextTest, LengthCountsCharacters) {
  struct Case {
    std::string text;
    uint32_t codePoints;
  } const cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xd0\xb6", 1},                      // a Cyrillic letter, two bytes
      {"\xe2\x82\xac\xf0\x9f\x98\x80", 2},  // three bytes and four bytes
      {"a\xe2\x82z", 3},                    // a cut sequence is one replacement
      {repeat("\xd0\xb6", 5000), 5000},
  };
  // The explicit size keeps the bytes as they stand. On failure the byte length is printed instead
  // of the text, 10000 for the last case.
  for (Case const& c : cases)
    EXPECT_EQ(countCodePoints(string(c.text.c_str(), c.text.size())), c.codePoints) << c.text.size();
  // Both bounds are inclusive. 5000 Cyrillic letters take 10000 bytes, so a limit counted in bytes
  // would refuse them; the "x" pair shows the same border where bytes and characters agree.
  ref_ptr<IConvertor> limit = newCodePointTextConvertor(0, 5000);
  EXPECT_TRUE(limit->isValid(string(repeat("\xd0\xb6", 5000).c_str())));
  EXPECT_FALSE(limit->isValid(string(repeat("\xd0\xb6", 5001).c_str())));
  EXPECT_TRUE(limit->isValid(string(repeat("x", 5000).c_str())));
  EXPECT_FALSE(limit->isValid(string(repeat("x", 5001).c_str())));
}

class NotesViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests use the
    // session and notes_ without checking them again.
    ASSERT_TRUE(p.start());
    registerClientViews();
    notes_ = p.session->getMirror<Note>();
    ASSERT_TRUE(notes_);
    ASSERT_TRUE(runUntil([this] { return notes_->isFresh(); }));
  }
  // The dialog's edits: "Time Added", then "Note".
  std::vector<EditView*> edits(ObjectWindow* dialog) {
    // Looks at the views directly in the form's groups and does not descend into the cases of
    // sections. Callers pick fields by index, so they first assert that there are exactly two.
    std::vector<EditView*> out;
    for (ref_ptr<ViewGroup> const& g : dialog->form()->viewGroups()) {
      for (ref_ptr<IView> const& v : g->views()) {
        if (auto* edit = dynamic_cast<EditView*>(v.get()))
          out.push_back(edit);
      }
    }
    return out;
  }

  ClientPeer p;
  AMirror* notes_ = nullptr;
};

TEST_F(NotesViewsTest, TheFormRefusesMoreThan5000Characters) {
  ref_ptr<ObjectArray> objects = new ObjectArray(notes_->createObject());
  ref_ptr<NoteSettingsDialog> dialog = new NoteSettingsDialog(nullptr, p.session, notes_, objects);
  std::vector<EditView*> views = edits(dialog);
  ASSERT_EQ(views.size(), 2u);
  EditView* view = views[1];
  ASSERT_TRUE(view->getEdit());
  struct Case {
    int letters;
    bool accepted;
  } const cases[] = {{5000, true}, {5001, false}, {1, true}};
  // One dialog takes all the cases in turn. The single letter after the refused 5001 shows that a
  // refusal does not stick to the form.
  for (Case const& c : cases) {
    view->getEdit()->setText(string(repeat("\xd0\xb6", c.letters).c_str()));
    platform::pumpUntilIdle();
    EXPECT_EQ(dialog->form()->apply(true), c.accepted) << c.letters;
  }
  dialog->close();
}

// "Time Added" is edited as a whole date on the server's wall clock and read back to the same time.
TEST_F(NotesViewsTest, TimeAddedIsAnEditableServerDate) {
  Config* config = p.session->getConfig();
  ASSERT_TRUE(config);
  ref_ptr<IConvertor> date = newServerDateTimeEditConvertor(config);
  // In UTC these are Nov 14 2023 22:15:00, Jan 2 1970 00:00:00 and May 18 2033 03:33:20. The text
  // depends on the server's zone, so the round trip is compared and not the text.
  for (uint32_t t : {1700000100u, 86400u, 2000000000u}) {
    string text = date->toString(&t);
    EXPECT_TRUE(date->isValid(text)) << text.c_str();
    uint32_t back = 0;
    date->fromString(&back, text);
    EXPECT_EQ(back, t) << text.c_str();
  }
  // A refused text must leave the target as it was, and 1234 would show an overwrite. The last
  // text has a date but no time, so half a value is refused too.
  uint32_t kept = 1234;
  for (char const* bad : {"", "yesterday", "13/01/2024 00:00:00", "Nov/15/2023"}) {
    EXPECT_FALSE(date->isValid(bad)) << bad;
    date->fromString(&kept, bad);
    EXPECT_EQ(kept, 1234u) << bad;
  }
  ref_ptr<ObjectArray> objects = new ObjectArray(notes_->createObject());
  ref_ptr<NoteSettingsDialog> dialog = new NoteSettingsDialog(nullptr, p.session, notes_, objects);
  std::vector<EditView*> views = edits(dialog);
  ASSERT_EQ(views.size(), 2u);
  views[0]->getEdit()->setText("Jan/02/2024 03:04:05");
  platform::pumpUntilIdle();
  ASSERT_TRUE(dialog->form()->apply(true));
  auto* note = static_cast<Note*>(dialog->editObject());
  // Formatting with the same convertor undoes the zone shift, so the typed text can be compared
  // directly.
  EXPECT_EQ(std::string(date->toString(&note->timeAdded).c_str()), "Jan/02/2024 03:04:05");
  dialog->close();
}

TEST_F(NotesViewsTest, AnObjectsWindowListsAndAddsItsOwnNotes) {
  BaseObject* gw = nullptr;
  for (BaseObject* d = p.devices->next(nullptr); d; d = p.devices->next(d)) {
    if (d->name() == "gw")
      gw = d;
  }
  ASSERT_TRUE(gw);
  // A note of another device beside the sample's note of gw.
  ASSERT_TRUE(p.peer->control(R"({"op": "add", "object": {"type": "Note", "name": "other",)"
                              R"( "fields": {"objID": 1101}}})"));
  // Waits until both notes are in the mirror. Otherwise the list below could show one row merely
  // because the other device's note had not arrived yet.
  ASSERT_TRUE(runUntil([this] { return notes_->count() == 2; }));

  ASSERT_TRUE(openNotesWindow(p.session, p.manager, nullptr, gw));
  // The open window is registered under "notes" and the object's id, which is what ties it to one
  // object.
  EXPECT_TRUE(p.manager->raise("notes", gw->getId(), false));
  ASSERT_TRUE(openNotesWindow(p.session, p.manager, nullptr, gw)) << "the second request raises it";

  // Built directly, beside the window the manager holds, to get at the NotesWindow and its list.
  ref_ptr<IBase> made = createNotesWindow(p.session, nullptr, gw);
  auto* window = dynamic_cast<NotesWindow*>(made.get());
  ASSERT_TRUE(window);
  EXPECT_EQ(std::string(window->topWindow()->getWindow()->getText().c_str()), "gw Device Notes");

  NotesListView* list = window->list();
  Table* t = list->table();
  // Runs a pending reload now, so the row count below is that of the current contents.
  if (t->reloadNeeded())
    t->reload();
  ASSERT_EQ(t->displayedCount(), 1);
  EXPECT_EQ(static_cast<Note*>(t->displayedAt(0)->object.get())->objID, gw->getId());

  // "Add" makes a note already bound to gw.
  ref_ptr<ObjectArray> fresh = new ObjectArray(notes_->createObject());
  ref_ptr<IBase> dialog = list->createWindow(fresh);
  auto* noteDialog = dynamic_cast<NoteSettingsDialog*>(dialog.get());
  ASSERT_TRUE(noteDialog);
  EXPECT_EQ(static_cast<Note*>(noteDialog->editObject())->objID, gw->getId());
  noteDialog->close();
  window->topWindow()->getWindow()->destroy();
  platform::pumpUntilIdle();
}

}  // namespace notesviewstest
