// ObjectWindow: the settings window of one server object, or of several objects of one type at
// once. Its form edits a single edit object merged from the objects; Ok and Apply send copies of
// the objects with what the user changed written in (an add command for a new object, set
// commands through the session's Confirmer for existing ones), while the window's objects stay
// as the server holds them. The window stays live: a server change of an edited object is taken
// over where the user changed nothing, a removal closes it. Per-type windows derive from it and
// add views bound to the edit object's fields to the form. GUI thread only.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/OldMessage.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "base/Timer.h"
#include "client/object/ObjectArray.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/mirror/AMirror.h"
#include "common/object/BaseObject.h"
#include "gui/control/StatusBar.h"
#include "gui/control/Toolbar.h"
#include "gui/window/Persistent.h"
#include "gui/window/TopWindowFrame.h"
#include "message/Message.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

class Confirmer;
class Form;
class ObjectProperty;
class Session;
class WindowManager;

class ObjectWindow : public RefCountedAs<IBase>, public IPersistent {
 public:
  // Toolbar item ids.
  enum Item : int {
    OkItem = 1,
    CancelItem = 2,
    ApplyItem = 3,
    SeparatorItem = 4,
    NotesItem = 5,
    CopyItem = 6,
    RemoveItem = 7
  };
  static constexpr uint32_t validationPollMs = 250;

  // Builds the window (hidden: whoever registers it with the window manager shows it there) over
  // the objects, which must be copies the caller made (never a mirror's own objects); at least
  // one. Tabbed makes the form's sections tabs; the three flags offer "Copy" and "Notes" (one
  // object only) and "Remove".
  ObjectWindow(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects, bool tabbed,
               bool withCopy, bool withNotes, bool withRemove);

  // Every interface is the top window's: interface 1 is its window.
  void* getInterface(uint32_t id) override;
  // A server change of an edited object reached the window; derived windows react here.
  virtual void objectChanged(BaseObject* object) {}
  // The form's saved state.
  void load(OldMessage const& message) override;
  void save(OldMessage& message) override;

  // Ends the window: no timer, mirror, reply or confirmer callback reaches it afterwards.
  void close();
  bool isClosed() const { return closed_; }
  // Whether the user changed something the server does not hold yet: a row changed since it was
  // loaded, or a value taken from the form (by Apply, a test, a tool) that was not sent or that
  // the server refused.
  bool hasUnsavedEdits();
  // Asks, as Cancel does, whether the unsaved edits may go, and closes the window on "Yes"; then
  // tells `then` whether the window went (at once, without a question, when there is nothing
  // unsaved). A question already open stays and answers the latest `then`; a window that goes
  // while it asks calls nothing.
  void askToDiscard(function<void(bool)> const& then);
  // The open windows of the program with unsaved edits, in the order they were opened.
  static vector<ref_ptr<ObjectWindow>> withUnsavedEdits();

  Form* form() const { return form_; }
  BaseObject* editObject() const { return edit_; }
  ObjectArray* objects() const { return objects_; }
  AMirror* mirror() const { return mirror_; }
  Session* session() const { return session_; }
  TopWindow* topWindow() const { return top_; }
  Toolbar* toolbar() const { return toolbar_; }
  StatusBar* statusBar() const { return statusBar_; }
  string const& lastValidationText() const { return lastValidation_; }
  // What the status bar's text item shows.
  string const& statusText() const { return statusText_; }

  // The actions of the toolbar's items, for the items and for tests.
  void onOk(IEvent* event = nullptr);
  void onCancel(IEvent* event = nullptr);
  void onApply(IEvent* event = nullptr);
  void onNotes(IEvent* event = nullptr);
  void onCopy(IEvent* event = nullptr);
  void onRemove(IEvent* event = nullptr);
  // The validation poll's check (the timer calls it every 250 ms with one object, and starts
  // again after it).
  void pollValidation();

 protected:
  ~ObjectWindow() override;

  // The derived constructor's last step, after its views: the form shows the edit object.
  void loadForm();

  // The merge rules over this window's objects (ObjectMerge.h).
  void mergeObjects();
  string commonValue(ObjectProperty const* property, string const& fallback) const;
  string makeTitle() const;
  // Copies of the objects with the user's changes from the edit object written in; the
  // window's objects stay as the server holds them. `changed`, when given, receives how many
  // fields were written.
  ref_ptr<ObjectArray> editedCopies(uint32_t* changed = nullptr);
  void setInAll(ObjectProperty const* property, string const& value);
  // Sends the objects: the add command for a new object, else set commands; the reply goes to
  // the callback. False, nothing sent, when the existing objects have nothing to take.
  bool apply(function<void(ob::message const&)> const& reply);
  // Sets the status bar's text item, in red when asked, else in the normal colour.
  void setStatus(string const& text, bool error);

 private:
  using Reply = function<void(ob::message const&)>;

  // Takes the form's rows into the edit object for sending; false (nothing taken) when a row is
  // invalid. Several objects: which rows the user touched is noted for the write-back.
  bool takeForm();
  void onOkReply(ob::message const& reply);
  void onApplyReply(ob::message const& reply);
  void onReply(ob::message const& reply, bool ok);
  void onMirrorChange(unsigned kind, BaseObject* object);
  // A field of the edit object the user changed, by index in the type's field list, with its
  // encoded value.
  struct KeptField {
    uint32_t index;
    string value;
  };
  // The user's changes (ObjectMerge's changedFields), kept over a merge of the server's changes.
  vector<KeptField> userFields();
  void restore(vector<KeptField> const& kept);
  void closeWhenSent(IEvent* event);
  void onDiscardAnswer(IEvent* event);
  void detach();
  void onWindowDestroyed(IEvent* event);
  void onWindowFocus(IEvent* event);
  void setSending(bool sending);
  void showError(string const& text);
  void refreshTitle();
  void startPoll();
  Confirmer* confirmer() const;

  // Released in reverse order.
  ref_ptr<IBase> mirrorSubscription_;
  ref_ptr<PersistentDependence> persistence_;
  ref_ptr<EventListener> closeWhenSent_;
  ref_ptr<Timer> validationTimer_;
  string lastValidation_;
  string statusText_;
  bool closed_ = false;
  bool polling_ = false;
  // The copies sent by the last Ok or Apply, until the server answers: on success they are what
  // it holds.
  ref_ptr<ObjectArray> sent_;
  // The edit object's encoded fields when they were sent.
  vector<string> sentValues_;
  function<void(bool)> discardThen_;
  ref_ptr<IBase> pendingAdd_;
  ref_ptr<Session> session_;
  ref_ptr<AMirror> mirror_;
  ref_ptr<BaseObject> edit_;
  ref_ptr<ObjectArray> objects_;
  ref_ptr<TopWindow> top_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<Form> form_;
  ref_ptr<StatusBar> statusBar_;
  ref_ptr<SubscriptionList> subscriptions_;
  // The rows a multi-object apply found touched, by field index (ObjectMerge.h), until the
  // server takes them.
  vector<bool> touched_;
  // The open "discard changes" question, if any.
  ref_ptr<IDialog> discardQuestion_;
  ref_ptr<EventListener> discardListener_;
};
