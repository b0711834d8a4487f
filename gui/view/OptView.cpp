// The optional view's two rows, the label moving between them, and add and remove.
#include "gui/view/OptView.h"

#include "base/Assert.h"
#include "base/MemberListener.h"
#include "gui/control/Control.h"

namespace {

// Keeps two form rows for one optional value and shows one of them at a time. Whether the present
// row has the visible style is itself the record of presence; no field repeats it. createWidget
// comes first, as it makes the rows and the label item that the rest works on. load brings the
// rows in line with the flag through setPresent, add and remove switch them and mark the item
// changed, and store alone writes the flag back.
constexpr uint32_t addImage = 320;
constexpr uint32_t removeImage = 321;
constexpr uint32_t addDisabledImage = 322;
constexpr uint32_t removeDisabledImage = 323;
constexpr int optButtonWidth = 15;
constexpr int optButtonHeight = 20;

// The click box keeps its listener as long as its window lives, which may be longer than the
// view: the view cuts the link when it goes, so a late click reaches nobody.
class AddForwarder final : public RefCountedAs<EventListener> {
 public:
  explicit AddForwarder(OptView* view) : view(view) {}
  void onEvent(IEvent*) override {
    if (view)
      view->add();
  }
  // Not a counted reference: the view holds this listener through addListener_, and counting back
  // would keep both alive for good.
  OptView* view;
};

}  // namespace

OptView::OptView(bool* present, string const& name, IView* inner, string const& caption)
    : present_(present), name_(name), inner_(inner), caption_(caption), addListener_(new AddForwarder(this)) {
  // The images are loaded once for the process, with the first optional view.
  for (uint32_t id : {addImage, removeImage, addDisabledImage, removeDisabledImage})
    (void)programImage(id);
}

OptView::~OptView() {
  static_cast<AddForwarder*>(addListener_.get())->view = nullptr;
}

IBase* OptView::createLabel(IBase* parent) {
  if (!name_.empty())
    return createViewLabel(parent, name_ + ":");
  return inner_->createLabel(parent);
}

IBase* OptView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  ZORV_ASSERT(label_);
  item_ = label_->addItem();
  pane_ = parent ? static_cast<FormPane*>(parent->getInterface(iid::formPane)) : nullptr;
  ZORV_ASSERT(pane_);
  absentRow_ = createFlowPane(pane_, 1);
  if (!absentRow_)
    return nullptr;
  pane_->insertRowAfter(nullptr, absentRow_, nullptr, nullptr);
  presentRow_ = createFlowPane(pane_, 1);
  if (!presentRow_)
    return nullptr;
  // The inner view gets the same label, so its state and the presence change show in one place.
  ref_ptr<IBase> widget = inner_->createWidget(presentRow_, label_);
  innerWindow_ = windowOf(widget.get());
  if (innerWindow_)
    presentRow_->add(innerWindow_);
  if (!caption_.empty()) {
    // The leading :: is needed because the member createLabel hides the free function of that
    // name.
    captionLabel_ = ::createLabel(presentRow_, string(" ") + caption_, false);
    if (captionLabel_)
      presentRow_->add(captionLabel_->getWindow());
  }
  // Clicking where the value would stand adds it.
  if (innerWindow_) {
    // Takes the inner window's preferred size, and shares its listener with the add button, so
    // both end in add().
    clickBox_ = createClickBox(absentRow_, innerWindow_->getPreferredSize(0, 0), addListener_);
    if (clickBox_)
      absentRow_->add(clickBox_->getWindow());
  }
  addButton_ = createIconButtons(absentRow_, programImage(addImage), programImage(addDisabledImage), 1,
                                 optButtonWidth, optButtonHeight);
  if (addButton_) {
    absentRow_->add(addButton_->getWindow());
    addSubscription_ = subscribe(addButton_->buttonEvent(0), addListener_);
  }
  // The rows start out as if the value were present. A first load with a true flag therefore just
  // loads the inner view, while a false flag goes through setPresent.
  absentRow_->getWindow()->show(false);
  removeButton_ = createIconButtons(presentRow_, programImage(removeImage), programImage(removeDisabledImage),
                                    1, optButtonWidth, optButtonHeight);
  if (removeButton_) {
    presentRow_->add(removeButton_->getWindow());
    removeSubscription_ = subscribe(removeButton_->buttonEvent(0), makeListener(this, &OptView::onRemove));
  }
  return presentRow_.get();
}

void OptView::setPresent(bool present) {
  if (!presentRow_ || !absentRow_)
    return;
  ref_ptr<OptView> keep = this;
  pane_->setRowLabel(presentRow_, present ? label_.get() : nullptr);
  pane_->setRowLabel(absentRow_, present ? nullptr : label_.get());
  absentRow_->getWindow()->show(!present);
  presentRow_->getWindow()->show(present);
  // An inner view with unsaved changes is not reloaded: a user who types 7 over 5, removes the
  // value and adds it again still finds 7.
  if (present && !inner_->isChanged())
    inner_->load();
  pane_->getWindow()->fitToScreen();
}

void OptView::load() {
  if (!presentRow_)
    return;
  ref_ptr<OptView> keep = this;
  if (presentRow_->getWindow()->hasVisibleStyle() != *present_)
    setPresent(*present_);
  else if (*present_)
    inner_->load();
  label_->setState(item_, LabelState::Unchanged);
}

// An absent value leaves the inner view's variable untouched; the false flag alone says that it
// does not count.
void OptView::store() {
  if (!presentRow_)
    return;
  ref_ptr<OptView> keep = this;
  *present_ = presentRow_->getWindow()->hasVisibleStyle();
  if (*present_)
    inner_->store();
  label_->setState(item_, LabelState::Unchanged);
}

// The enabled test is needed for the click box, which disable() does not switch off as it does the
// buttons.
void OptView::add() {
  if (!isEnabled() || !presentRow_)
    return;
  ref_ptr<OptView> keep = this;
  setPresent(true);
  label_->setState(item_, LabelState::Changed);
  if (innerWindow_)
    innerWindow_->setFocus();
}

void OptView::remove() {
  if (!presentRow_)
    return;
  ref_ptr<OptView> keep = this;
  setPresent(false);
  label_->setState(item_, LabelState::Changed);
}

void OptView::onRemove(IEvent*) {
  remove();
}

// An absent value is valid whatever the inner view still holds. Before createWidget there is no
// row to ask, and the inner view decides.
bool OptView::isValid() {
  if (presentRow_ && !presentRow_->getWindow()->hasVisibleStyle())
    return true;
  return inner_->isValid();
}

void OptView::describeError(string& title, string& text, bool focus) {
  inner_->describeError(title, text, focus);
}

bool OptView::isChanged() {
  return (label_ && label_->isChanged(item_)) || inner_->isChanged();
}

// The label and the inner view are passed every call, while the two buttons follow only when
// enableCount() answers true.
void OptView::enable() {
  if (label_)
    label_->enable();
  inner_->enable();
  if (!enableCount(enableCount_))
    return;
  if (addButton_)
    addButton_->enable(true);
  if (removeButton_)
    removeButton_->enable(true);
}

void OptView::disable() {
  if (label_)
    label_->disable();
  inner_->disable();
  if (!disableCount(enableCount_))
    return;
  if (addButton_)
    addButton_->enable(false);
  if (removeButton_)
    removeButton_->enable(false);
}

OptView* createOptView(bool* present, string const& name, IView* inner, string const& caption) {
  return new OptView(present, name, inner, caption);
}
