// Notes: the window of one object's notes, the list of notes (of one object, or of all with the
// object id shown), and a note's settings dialog. The window is what "Notes" opens from lists,
// settings windows and maps; its factory is registered with the shell at start-up.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "client/object/ObjectWindow.h"
#include "client/panel/ListPanel.h"
#include "gui/window/TopWindow.h"

class IWindow;
class ObjectList;

class NotesListView final : public ListPanel {
 public:
  // The object whose notes are shown; noId lists every note.
  NotesListView(Session* session, IBase* parent, ObjectList* ignored, uint32_t objectId);
  string getTitle() override { return "Notes"; }
  // Activation and "Remove"; "Add" too when the notes belong to one object.
  uint32_t featureFlags() override { return objectId_ == BaseObject::noId ? 12 : 14; }
  // A new note is bound to the list's object before its dialog opens.
  IBase* createWindow(ObjectArray* objects) override;

  uint32_t objectId() const { return objectId_; }

 private:
  uint32_t objectId_;
};

class NotesWindow final : public RefCountedAs<IBase> {
 public:
  // The title reads "<name> <type> Notes".
  NotesWindow(Session* session, IWindow* parent, BaseObject* object);

  // Every interface is the top window's: interface 1 is its window.
  void* getInterface(uint32_t id) override;

  NotesListView* list() const { return list_; }
  TopWindow* topWindow() const { return top_; }

 protected:
  ~NotesWindow() override;

 private:
  void onFocus(IEvent* event);

  ref_ptr<TopWindow> top_;
  ref_ptr<NotesListView> list_;
  ref_ptr<Subscription> focusSubscription_;
};

// The factory the shell's notes opener calls.
[[nodiscard]] IBase* createNotesWindow(Session* session, IWindow* parent, BaseObject* object);

class NoteSettingsDialog final : public ObjectWindow {
 public:
  // Notes hold at most this many characters.
  static constexpr uint32_t maxNoteLength = 5000;

  NoteSettingsDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};
