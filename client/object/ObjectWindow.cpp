// The object window: merge, title, validation poll, sending and replies, live changes, closing.
#include "client/object/ObjectWindow.h"

#include "base/Assert.h"
#include "base/MemberListener.h"
#include "client/object/NotesWindows.h"
#include "client/object/ObjectMerge.h"
#include "client/object/Opener.h"
#include "common/confirm/AnswerEvent.h"
#include "common/confirm/Confirmer.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/object/ObjectInterface.h"
#include "common/session/Session.h"
#include "gui/form/Form.h"
#include "gui/window/WindowManager.h"
#include "message/Ids.h"
#include "message/ReplyStatus.h"

namespace {

constexpr Color errorColor = Color::rgb(255, 0, 0);

string windowTypeName(BaseObject const* object) {
  ObjectInterface* iface = object ? object->getIface() : nullptr;
  return iface ? iface->typeName : string();
}

// Every object window alive, in the order they were made (GUI thread only): the main window asks
// them before the program ends.
vector<ObjectWindow*>& liveWindows() {
  static vector<ObjectWindow*> windows;
  return windows;
}

}  // namespace

ObjectWindow::ObjectWindow(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects,
                           bool tabbed, bool withCopy, bool withNotes, bool withRemove)
    : session_(session), mirror_(mirror), objects_(objects), subscriptions_(createSubscriptionList()) {
  ZORV_ASSERT(objects && objects->size());
  edit_ = mirror_->createObject();
  mergeObjects();
  // A new object is proposed under its type's name.
  if (!objects_->isMultiple() && objects_->at(0)->name().empty())
    edit_->setName(windowTypeName(edit_));
  mirrorSubscription_ = mirror_->subscribe(bind_member(this, &ObjectWindow::onMirrorChange));
  liveWindows().push_back(this);

  top_ = createTopWindow(parent, makeTitle(), nullptr, 0, 0, true, Point{});
  if (!top_)
    return;
  Window* window = top_->getWindow();
  subscriptions_->add(window->destroyEvent(), makeListener(this, &ObjectWindow::onWindowDestroyed));
  subscriptions_->add(window->setFocusEvent(), makeListener(this, &ObjectWindow::onWindowFocus));
  // Alt+F4 and the close box ask as Cancel does: the frame destroyed itself and unsaved edits went
  // without a word.
  top_->setCloseRequest([this] {
    onCancel(nullptr);
    return true;
  });

  persistence_ = createPersistentDependence(top_, static_cast<IPersistent*>(this));
  form_ = createScrolledForm(top_, edit_, tabbed);
  if (form_)
    top_->setCenter(form_);

  toolbar_ = createToolbar(top_, true);
  if (toolbar_) {
    toolbar_->setMargins(5, 4, 3, 3);
    top_->setRight(static_cast<IWindowHandler*>(toolbar_.get()));
    toolbar_->addItem(OkItem, "Ok", nullptr, nullptr, "");
    toolbar_->addItem(CancelItem, "Cancel", nullptr, nullptr, "");
    toolbar_->addItem(ApplyItem, "Apply", nullptr, nullptr, "");
    toolbar_->addSpacer(SeparatorItem);
    bool single = !objects_->isMultiple();
    if (withNotes && single)
      toolbar_->addItem(NotesItem, "Notes", nullptr, nullptr, "");
    if (withCopy && single)
      toolbar_->addItem(CopyItem, "Copy", nullptr, nullptr, "");
    if (withRemove)
      toolbar_->addItem(RemoveItem, "Remove", nullptr, nullptr, "");
    toolbar_->setDefaultItem(OkItem);
    // Escape presses "Cancel", which asks before unsaved edits are dropped: without a cancel
    // item Escape closed the window and the edits were gone without a word.
    toolbar_->setCancelItem(CancelItem);
    subscriptions_->add(toolbar_->itemEvent(OkItem), makeListener(this, &ObjectWindow::onOk));
    subscriptions_->add(toolbar_->itemEvent(CancelItem), makeListener(this, &ObjectWindow::onCancel));
    subscriptions_->add(toolbar_->itemEvent(ApplyItem), makeListener(this, &ObjectWindow::onApply));
    subscriptions_->add(toolbar_->itemEvent(NotesItem), makeListener(this, &ObjectWindow::onNotes));
    subscriptions_->add(toolbar_->itemEvent(CopyItem), makeListener(this, &ObjectWindow::onCopy));
    subscriptions_->add(toolbar_->itemEvent(RemoveItem), makeListener(this, &ObjectWindow::onRemove));
  }

  statusBar_ = createStatusBar(top_);
  if (statusBar_) {
    top_->setBottom(statusBar_);
    statusBar_->addItem(0);
  }
  closeWhenSent_ = makeListener(this, &ObjectWindow::closeWhenSent);
  discardListener_ = makeListener(this, &ObjectWindow::onDiscardAnswer);
  if (!objects_->isMultiple())
    startPoll();
}

ObjectWindow::~ObjectWindow() {
  vector<ObjectWindow*>& windows = liveWindows();
  for (uint32_t i = 0; i < windows.size(); ++i) {
    if (windows[i] == this) {
      windows.erase(windows.begin() + i);
      break;
    }
  }
  detach();
}

void* ObjectWindow::getInterface(uint32_t id) {
  return top_ ? top_->getInterface(id) : nullptr;
}

void ObjectWindow::load(OldMessage const& message) {
  if (form_) {
    if (IPersistent* persistent = getPersistent(form_))
      persistent->load(message);
  }
}

void ObjectWindow::save(OldMessage& message) {
  if (form_) {
    if (IPersistent* persistent = getPersistent(form_))
      persistent->save(message);
  }
}

void ObjectWindow::loadForm() {
  if (form_)
    form_->load();
}

Confirmer* ObjectWindow::confirmer() const {
  return session_ ? session_->confirmer() : nullptr;
}

// ---- the merge rules ----

void ObjectWindow::mergeObjects() {
  objectmerge::mergeObjects(edit_, objects_);
}

string ObjectWindow::commonValue(ObjectProperty const* property, string const& fallback) const {
  return objectmerge::commonValue(property, objects_, fallback);
}

string ObjectWindow::makeTitle() const {
  return objectmerge::makeTitle(windowTypeName(edit_), edit_, objects_);
}

void ObjectWindow::setInAll(ObjectProperty const* property, string const& value) {
  objectmerge::setInAll(property, objects_, value);
}

ref_ptr<ObjectArray> ObjectWindow::editedCopies(uint32_t* changed) {
  ref_ptr<ObjectArray> copies = new ObjectArray;
  for (ref_ptr<BaseObject> const& object : *objects_) {
    ref_ptr<BaseObject> copy = mirror_->createObject();
    mirror_->copyObject(copy, object);
    copies->append(copy);
  }
  ref_ptr<BaseObject> fresh = mirror_->createObject();
  // Measured against the window's objects, which only the server's changes and its confirmed
  // replies write: a test that wrote the form into them made the next Ok find nothing changed
  // and close without sending the user's edit.
  uint32_t written = objectmerge::propagateChanges(edit_, fresh, copies, touched_);
  if (changed)
    *changed = written;
  return copies;
}

bool ObjectWindow::hasUnsavedEdits() {
  if (closed_)
    return false;
  if (form_ && form_->isChanged())
    return true;
  // What the window would hold had the user done nothing: a form stored by Apply, a test or a
  // tool marks its rows unchanged, and Cancel then let edits go that the server never took.
  ref_ptr<BaseObject> untouched = mirror_->createObject();
  objectmerge::mergeObjects(untouched, objects_);
  if (!objects_->isMultiple() && objects_->at(0)->name().empty())
    untouched->setName(windowTypeName(untouched));
  ref_ptr<ObjectArray> reference = new ObjectArray;
  reference->append(untouched);
  for (bool changed : objectmerge::changedFields(edit_, nullptr, reference, touched_)) {
    if (changed)
      return true;
  }
  return false;
}

vector<ref_ptr<ObjectWindow>> ObjectWindow::withUnsavedEdits() {
  vector<ref_ptr<ObjectWindow>> windows;
  for (ObjectWindow* window : vector<ObjectWindow*>(liveWindows())) {
    if (window->hasUnsavedEdits())
      windows.push_back(ref_ptr<ObjectWindow>(window));
  }
  return windows;
}

void ObjectWindow::refreshTitle() {
  if (top_ && top_->getWindow())
    top_->getWindow()->setText(makeTitle());
}

// ---- validation ----

void ObjectWindow::startPoll() {
  // Not counted: the window drops the timer when it detaches, at the latest in its destructor.
  validationTimer_ = new Timer(validationPollMs, [this] {
    if (closed_)
      return;
    pollValidation();
    if (!closed_)
      startPoll();
  });
}

void ObjectWindow::pollValidation() {
  if (form_) {
    string text = form_->errorText();
    if (text != lastValidation_) {
      lastValidation_ = text;
      setStatus(text, true);
      if (toolbar_) {
        toolbar_->setItemEnabled(OkItem, text.empty());
        toolbar_->setItemEnabled(ApplyItem, text.empty());
      }
    }
  }
}

// ---- Ok, Apply and sending ----

namespace {

// The views of the group the user changed since they were loaded; a section's own views are
// looked at in its shown case, so that its untouched views do not count.
void collectTouched(ViewGroup* group, vector<ref_ptr<IView>>& out) {
  for (ref_ptr<IView> const& view : group->views()) {
    if (auto* section = dynamic_cast<FormSection*>(view.get())) {
      if (FormCase* shown = section->currentCase())
        collectTouched(shown->group, out);
      continue;
    }
    if (view->isChanged())
      out.push_back(view);
  }
}

}  // namespace

bool ObjectWindow::takeForm() {
  if (!form_)
    return true;
  if (!objects_->isMultiple())
    return form_->apply(true);
  // Which rows the user touched is read before the form stores: storing marks every row
  // unchanged again.
  vector<ref_ptr<IView>> touchedViews;
  for (ref_ptr<ViewGroup> const& group : form_->viewGroups())
    collectTouched(group, touchedViews);
  // The rows the user touched are validated too: an invalid value would otherwise reach every
  // object. The others are not written, so a field the objects disagree on (shown empty) does
  // not hold the window up.
  for (ref_ptr<IView> const& view : touchedViews) {
    if (view->isEnabled() && !view->isValid()) {
      string title, text;
      view->describeError(title, text, true);
      if (!text.empty())
        showMessageBox(top_ ? top_->getWindow() : nullptr, title, text, nullptr);
      return false;
    }
  }
  form_->store();
  vector<bool> touched = objectmerge::writtenFields(edit_, objects_, [&touchedViews] {
    for (ref_ptr<IView> const& view : touchedViews)
      view->store();
  });
  // Rows touched before a refused send stay touched: their views were stored then and count as
  // unchanged now.
  if (touched_.size() < touched.size())
    touched_.resize(touched.size(), false);
  for (uint32_t i = 0; i < touched.size(); ++i)
    touched_[i] = touched_[i] || touched[i];
  return true;
}

void ObjectWindow::onOk(IEvent*) {
  ref_ptr<ObjectWindow> self = this;
  if (closed_ || !takeForm())
    return;
  if (!apply(bind_member(this, &ObjectWindow::onOkReply)))
    close();
}

void ObjectWindow::onApply(IEvent*) {
  ref_ptr<ObjectWindow> self = this;
  if (closed_ || !takeForm())
    return;
  (void)apply(bind_member(this, &ObjectWindow::onApplyReply));
}

void ObjectWindow::setSending(bool sending) {
  if (!toolbar_)
    return;
  for (int item : {OkItem, CancelItem, ApplyItem})
    toolbar_->setItemEnabled(item, !sending);
}

void ObjectWindow::setStatus(string const& text, bool error) {
  statusText_ = text;
  if (!statusBar_)
    return;
  statusBar_->setTextColor(0, error ? errorColor : Color{});
  statusBar_->setText(0, text);
}

void ObjectWindow::showError(string const& text) {
  setStatus(text, true);
  setSending(false);
}

bool ObjectWindow::apply(Reply const& reply) {
  uint32_t written = 0;
  ref_ptr<ObjectArray> sending = editedCopies(&written);
  BaseObject* first = sending->at(0);
  // Nothing changed sends nothing: a set of the unchanged copies wrote the client's defaults
  // for fields the server did not hold, and gave the server's undo an edit nobody made.
  if (first->getId() != BaseObject::noId && written == 0)
    return false;
  sent_ = sending;
  sentValues_.clear();
  if (ObjectInterface* iface = edit_->getIface()) {
    for (ObjectProperty const* property : iface->properties)
      sentValues_.push_back(property->encodeValue(edit_));
  }
  setSending(true);
  refreshTitle();
  if (first->getId() == BaseObject::noId) {
    pendingAdd_ = mirror_->sendCommand(ob::CMD_ADDOBJ, reply, first, true);
    // Nothing was sent, so no reply will come: the window must not wait for one with its
    // buttons off.
    if (!pendingAdd_)
      showError("not connected");
    return true;
  }
  Confirmer* c = confirmer();
  if (!c) {
    showError("not connected");
    return true;
  }
  c->begin(nullptr, reply);
  for (ref_ptr<BaseObject> const& object : *sending)
    c->add(mirror_, ob::CMD_SETOBJ, object, BaseObject::noId);
  c->commitAsk(top_ ? top_->getWindow() : nullptr);
  return true;
}

void ObjectWindow::onOkReply(ob::message const& reply) {
  onReply(reply, true);
}

void ObjectWindow::onApplyReply(ob::message const& reply) {
  onReply(reply, false);
}

void ObjectWindow::onReply(ob::message const& reply, bool ok) {
  ref_ptr<ObjectWindow> self = this;
  pendingAdd_ = nullptr;
  if (closed_)
    return;
  ref_ptr<ObjectArray> sent = std::move(sent_);
  if (ob::isErrorReply(reply)) {
    showError(ob::replyErrorText(reply));
    return;
  }
  // The server holds what was sent now, whether or not its notice came first.
  if (sent && sent->size() == objects_->size()) {
    for (uint32_t i = 0; i < sent->size(); ++i)
      mirror_->copyObject(objects_->at(i), sent->at(i));
    // A field the edit still holds as sent shows what the server took: a write-only field
    // (a typed password) went out changed, and kept in the edit object it looked unsaved.
    ObjectInterface* iface = edit_->getIface();
    for (uint32_t i = 0; iface && i < iface->properties.size() && i < sentValues_.size(); ++i) {
      ObjectProperty const* property = iface->properties[i];
      string now = property->encodeValue(edit_);
      if (!objectmerge::isIdField(property) && now == sentValues_[i])
        property->decodeValue(edit_, commonValue(property, now));
    }
    if (form_ && !ok)
      form_->refresh();
  }
  touched_.clear();
  if (ok) {
    close();
    return;
  }
  setStatus(string(), false);
  lastValidation_ = string();
  if (reply.has<ob::U32>(ob::STD_ID)) {
    objects_->at(0)->setId(reply.get<ob::U32>(ob::STD_ID));
    // The object exists now: the next Apply sends set commands, and the title leaves "New".
    edit_->setId(0);
  }
  refreshTitle();
  setSending(false);
}

// ---- Cancel, Remove, Copy, Notes ----

void ObjectWindow::onCancel(IEvent*) {
  askToDiscard(function<void(bool)>());
}

void ObjectWindow::askToDiscard(function<void(bool)> const& then) {
  if (closed_)
    return;
  ref_ptr<ObjectWindow> self = this;
  if (!hasUnsavedEdits()) {
    close();
    if (then)
      then(true);
    return;
  }
  discardThen_ = then;
  if (discardQuestion_)
    return;
  discardQuestion_ = askYesNo(top_ ? top_->getWindow() : nullptr, "Discard Changes",
                              "Discard the changes made in " + makeTitle() + "?", discardListener_);
}

void ObjectWindow::onDiscardAnswer(IEvent* event) {
  // A question withdrawn by detach (the window closing, or going) answers nothing here.
  if (!discardQuestion_)
    return;
  ref_ptr<ObjectWindow> self = this;
  discardQuestion_ = nullptr;
  function<void(bool)> then = std::move(discardThen_);
  discardThen_ = function<void(bool)>();
  auto* answer = static_cast<AnswerEvent*>(event);
  bool discard = answer && answer->getValue() == 1;
  if (discard)
    close();
  if (then)
    then(discard);
}

void ObjectWindow::onRemove(IEvent*) {
  if (closed_ || edit_->getId() == BaseObject::noId)
    return;
  Confirmer* c = confirmer();
  if (!c)
    return;
  c->begin(closeWhenSent_, Reply());
  for (ref_ptr<BaseObject> const& object : *objects_)
    c->add(mirror_, ob::CMD_REMOVEOBJ, object, BaseObject::noId);
  c->commitAsk(top_ ? top_->getWindow() : nullptr);
}

void ObjectWindow::closeWhenSent(IEvent* event) {
  ref_ptr<ObjectWindow> self = this;
  auto* answer = static_cast<AnswerEvent*>(event);
  if (answer && answer->getValue() == 1)
    close();
}

void ObjectWindow::onCopy(IEvent*) {
  if (closed_ || !session_)
    return;
  Opener* opener = findOpener(session_);
  if (!opener)
    return;
  // The copy takes the edit object as the user sees it, unsaved edits included; they stay
  // marked here, as nothing was sent.
  if (form_)
    form_->storeKeepingMarks();
  ref_ptr<BaseObject> copy = mirror_->createObject();
  mirror_->copyObject(copy, edit_);
  copy->setId(BaseObject::noId);
  opener->openObject(mirror_, copy, nullptr);
}

void ObjectWindow::onNotes(IEvent*) {
  if (closed_ || !session_)
    return;
  BaseObject* first = objects_->at(0);
  if (first->getId() == BaseObject::noId)
    return;
  openNotesWindow(session_, static_cast<WindowManager*>(session_->windowManager()),
                  top_ ? top_->getWindow() : nullptr, first);
}

// ---- changes from the server ----

vector<ObjectWindow::KeptField> ObjectWindow::userFields() {
  vector<KeptField> kept;
  ObjectInterface* iface = edit_->getIface();
  if (!iface)
    return kept;
  ref_ptr<BaseObject> fresh = mirror_->createObject();
  // While a send is on its way, what it carries is no longer the user's to keep: the server's
  // notice of it may come before its reply.
  ObjectArray* base = sent_ && sent_->size() == objects_->size() ? sent_.get() : objects_.get();
  vector<bool> changed = objectmerge::changedFields(edit_, fresh, base, touched_);
  for (uint32_t i = 0; i < changed.size(); ++i) {
    if (changed[i])
      kept.push_back({i, iface->properties[i]->encodeValue(edit_)});
  }
  return kept;
}

void ObjectWindow::restore(vector<KeptField> const& kept) {
  ObjectInterface* iface = edit_->getIface();
  for (KeptField const& field : kept)
    iface->properties[field.index]->decodeValue(edit_, field.value);
}

void ObjectWindow::onMirrorChange(unsigned kind, BaseObject* object) {
  if (closed_ || !object)
    return;
  int index = objects_->indexOfId(object->getId());
  if (index < 0)
    return;
  ref_ptr<ObjectWindow> self = this;
  if (kind == 1) {
    BaseObject* current = mirror_->find(object->getId());
    if (!current)
      return;
    BaseObject* mine = objects_->at(uint32_t(index));
    // The user's changes stay over the server's: a form stored by a test or a tool marks its
    // rows unchanged, and the merge and the refresh put the server's values in their place.
    vector<KeptField> kept = userFields();
    mirror_->copyObject(mine, current);
    // The reply that comes after makes the sent copies the window's objects: they take what the
    // server now holds.
    if (sent_ && sent_->size() == objects_->size())
      mirror_->copyObject(sent_->at(uint32_t(index)), current);
    mergeObjects();
    restore(kept);
    if (form_)
      form_->refresh();
    refreshTitle();
    objectChanged(mine);
  } else if (kind == 2) {
    if (!objects_->isMultiple()) {
      close();
      return;
    }
    vector<KeptField> kept = userFields();
    if (sent_ && sent_->size() == objects_->size())
      sent_->removeAt(uint32_t(index));
    objects_->removeAt(uint32_t(index));
    mergeObjects();
    restore(kept);
    if (form_)
      form_->refresh();
    refreshTitle();
  }
}

// ---- closing ----

void ObjectWindow::close() {
  ref_ptr<ObjectWindow> self = this;
  detach();
  if (closed_)
    return;
  closed_ = true;
  if (top_ && top_->getWindow())
    top_->getWindow()->destroy();
}

void ObjectWindow::detach() {
  if (top_)
    top_->setCloseRequest(function<bool()>());
  discardThen_ = function<void(bool)>();
  validationTimer_ = nullptr;
  mirrorSubscription_ = nullptr;
  pendingAdd_ = nullptr;
  if (ref_ptr<IDialog> question = discardQuestion_) {
    discardQuestion_ = nullptr;
    question->close();
  }
  if (Confirmer* c = confirmer()) {
    c->forgetCallback(bind_member(this, &ObjectWindow::onApplyReply));
    c->forgetCallback(bind_member(this, &ObjectWindow::onOkReply));
    c->forgetOwner(closeWhenSent_);
  }
}

void ObjectWindow::onWindowDestroyed(IEvent*) {
  ref_ptr<ObjectWindow> self = this;
  closed_ = true;
  detach();
}

void ObjectWindow::onWindowFocus(IEvent*) {
  if (!form_)
    return;
  if (auto* window = static_cast<IWindow*>(form_->getInterface(iid::window)))
    SetFocus(window->getHandle());
}
