// The list view's rows: inserting and removing element rows in the form pane, the label on the
// first visible row, the buttons' strips by the count, and load and store through the adapter.
#include "gui/view/MultiView.h"

#include "base/Assert.h"
#include "base/MemberListener.h"
#include "common/convert/AddressConvertors.h"
#include "gui/control/Control.h"
#include "gui/control/SenderEvent.h"
#include "gui/view/EditView.h"
#include "gui/view/EditViews.h"
#include "gui/view/InfoViews.h"

namespace {

// Two 15x10 buttons drawn one above the other, remove above insert.
constexpr uint32_t stripBoth = 315;
constexpr uint32_t stripInsertOnly = 316;
constexpr uint32_t stripRemoveOnly = 317;
constexpr uint32_t stripNone = 324;
constexpr int buttonWidth = 15;
constexpr int buttonsHeight = 20;
constexpr int rowGap = 1;

// The cast undoes the widening to IBase in createMultiEditView, which passes an IConvertor along
// with this function.
IView* editElement(string const& name, void* cell, IBase* convertor) {
  return createConvertorEditView(name, cell, static_cast<IConvertor*>(convertor));
}

// Needs cells that are uint32_t; createAddressEditListView meets this by passing the U32 list
// adapter along with this function.
IView* addressEditElement(string const& name, void* cell, IBase* convertor) {
  return new AddressEditView(name, static_cast<uint32_t*>(cell), static_cast<IConvertor*>(convertor));
}

IView* infoElement(string const& name, void* cell, IBase* convertor) {
  return createInfoElementView(name, cell, static_cast<IConvertor*>(convertor));
}

// The buttons whose click fired: the sender of their SenderEvent.
IconButtons* pressedButtons(IEvent* event) {
  // The casts rest on the two handlers being subscribed to nothing but the buttonEvent of
  // IconButtons; another kind of sender would need its own handler.
  return static_cast<IconButtons*>(static_cast<SenderEvent*>(event)->sender.get());
}

}  // namespace

MultiView::MultiView(string const& name, void* variable, IListAdapter* adapter, ViewFactory* factory,
                     uint32_t minimum, uint32_t maximum)
    : name_(name),
      variable_(variable),
      adapter_(adapter),
      factory_(factory),
      minimum_(minimum),
      maximum_(maximum),
      removeListener_(makeListener(this, &MultiView::onRemovePressed)),
      insertListener_(makeListener(this, &MultiView::onInsertPressed)) {
  // The strips are loaded once for the process, with the first list.
  for (uint32_t id : {stripBoth, stripInsertOnly, stripRemoveOnly, stripNone})
    (void)programImage(id);
}

MultiView::~MultiView() {
  tailSubscription_ = nullptr;
  for (Element& element : elements_) {
    element.removeSubscription = nullptr;
    element.insertSubscription = nullptr;
    // The view goes before its cell: it points into it.
    element.view = nullptr;
    adapter_->freeElement(element.cell);
  }
}

IBase* MultiView::createLabel(IBase* parent) {
  return createViewLabel(parent, name_ + ":");
}

// Has to run before load, store or insertElement, which return at once while tail_ is null. The
// item added to the label is the list's own, for row changes and count errors, apart from the
// items of the element views.
IBase* MultiView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  ZORV_ASSERT(label_);
  item_ = label_->addItem();
  pane_ = parent ? static_cast<FormPane*>(parent->getInterface(iid::formPane)) : nullptr;
  ZORV_ASSERT(pane_);
  tail_ = createFlowPane(pane_, rowGap);
  if (!tail_)
    return nullptr;
  tailSpace_ = createSelectableLabel(tail_, string(), 4);
  if (tailSpace_)
    tail_->add(tailSpace_->getWindow());
  if (maximum_ != noMaximum) {
    tailButtons_ = createIconButtons(tail_, programImage(stripInsertOnly), programImage(stripNone), 2,
                                     buttonWidth, buttonsHeight);
    if (tailButtons_) {
      tailButtons_->setButtonEnabled(0, false);
      tail_->add(tailButtons_->getWindow());
      tailSubscription_ = subscribe(tailButtons_->buttonEvent(1), insertListener_);
    }
  }
  return tail_.get();
}

// Both limits are themselves allowed: with 0 and 30, 30 elements pass and 31 do not. A sentinel
// switches off its half of the test, so noMaximum, which is 0, does not forbid elements.
bool MultiView::outOfBounds() const {
  uint32_t count = elements_.size();
  return (minimum_ != noMinimum && count < minimum_) || (maximum_ != noMaximum && count > maximum_);
}

void MultiView::refit() {
  if (pane_ && pane_->getWindow())
    pane_->getWindow()->fitToScreen();
}

// Makes the cell, the row, the view and the buttons in that order, then moves the label if the new
// row is the first. An index past the end appends. If the row cannot be made, the cell goes back
// to the adapter and the list stays as it was.
void MultiView::insertElement(unsigned index) {
  if (!pane_ || !tail_)
    return;
  if (index > elements_.size())
    index = elements_.size();
  // Holds the list view alive through the calls below, in case one of them drops the last other
  // reference.
  ref_ptr<MultiView> keep = this;
  IWindow* anchor = index == 0 ? tail_->getWindow() : elements_[index - 1].row->getWindow();
  // The count test below runs before elements_ grows. With 2 rows and a variable of 3, an
  // insertion at 1 finds 3 >= 3 and fetches element 1; with a variable of 2 the cell stays as
  // newElement made it.
  void* cell = adapter_->newElement();
  // A variable at least as long as the list now holds fills the new cell with its own element:
  // load fills rows so, and so does a user's insertion into a list shortened since the load.
  if (adapter_->count(variable_) >= elements_.size() + 1)
    adapter_->get(variable_, index, cell);
  ref_ptr<FlowPane> row = createFlowPane(pane_, rowGap);
  if (!row) {
    adapter_->freeElement(cell);
    return;
  }
  pane_->insertRowAfter(nullptr, row, nullptr, anchor);
  ref_ptr<IView> view = factory_->create(name_, cell);
  elements_.insert(elements_.begin() + index, Element{row, view, nullptr, cell, nullptr, nullptr, 0});
  if (ref_ptr<IBase> widget = view->createWidget(row, label_))
    row->add(windowOf(widget.get()));
  // An element made while the list is disabled is as disabled as the list.
  for (int i = enableCount_; i < 0; ++i)
    view->disable();
  view->load();
  if (maximum_ != noMaximum) {
    ref_ptr<IconButtons> buttons = createIconButtons(row, programImage(stripBoth), programImage(stripNone), 2,
                                                     buttonWidth, buttonsHeight);
    if (buttons) {
      row->add(buttons->getWindow());
      // One call does for the buttons, since enable() and disable() switch them only when the
      // counting helper answers true. The view above gets one disable per level, two at
      // enableCount_ -2, because enable() passes every call on to it.
      if (enableCount_ < 0)
        buttons->enable(false);
      // Taken after the insertion into elements_, which may move the elements and leave an earlier
      // reference dangling.
      Element& element = elements_[index];
      element.buttons = buttons;
      element.removeSubscription = subscribe(buttons->buttonEvent(0), removeListener_);
      element.insertSubscription = subscribe(buttons->buttonEvent(1), insertListener_);
    }
    applyButtonsRule();
  }
  // The label has to leave its old row: the tail if the list was empty, otherwise the former first
  // element, now at index 1.
  if (index == 0) {
    if (elements_.size() == 1) {
      pane_->setRowLabel(tail_, nullptr);
      tail_->getWindow()->show(false);
    } else {
      pane_->setRowLabel(elements_[1].row, nullptr);
    }
    pane_->setRowLabel(row, label_);
  }
  if (!loading_)
    refit();
}

// Moves the label first, while the next element is still at index 1, then takes the element out of
// the list and tears it down. An index past the end does nothing.
void MultiView::removeElement(unsigned index) {
  if (index >= elements_.size())
    return;
  ref_ptr<MultiView> keep = this;
  if (index == 0) {
    pane_->setRowLabel(elements_[0].row, nullptr);
    if (elements_.size() > 1) {
      pane_->setRowLabel(elements_[1].row, label_);
    } else {
      pane_->setRowLabel(tail_, label_);
      tail_->getWindow()->show(true);
    }
  }
  // The copy keeps the row, view and buttons referenced after erase, so they can be released below
  // in a fixed order.
  Element element = elements_[index];
  elements_.erase(elements_.begin() + index);
  // The element's item of the shared label would keep the label red after an invalid element
  // went: an edit element hands its item back (Unchanged) before its row goes.
  if (auto* edit = dynamic_cast<EditView*>(element.view.get()))
    edit->setText(string());
  // Clicks are cut off before the window is destroyed, and the view is released before the cell it
  // points into is freed.
  element.removeSubscription = nullptr;
  element.insertSubscription = nullptr;
  if (element.row && element.row->getWindow())
    element.row->getWindow()->destroy();
  element.buttons = nullptr;
  element.view = nullptr;
  adapter_->freeElement(element.cell);
  element.row = nullptr;
  applyButtonsRule();
  if (!loading_)
    refit();
}

unsigned MultiView::indexOf(IconButtons* buttons) const {
  for (unsigned i = 0; i < elements_.size(); ++i)
    if (elements_[i].buttons.get() == buttons)
      return i;
  return elements_.size();
}

// With minimum 1 and maximum 3, one element gives insert only, two give both and three give remove
// only. Equal limits, say 2 and 2, give neither at two elements. A count above the maximum still
// allows removal, which leads back within it.
void MultiView::applyButtonsRule() {
  if (maximum_ == noMaximum)
    return;
  uint32_t count = elements_.size();
  // No minimum lets every element go.
  bool removable = count > (minimum_ == noMinimum ? 0 : minimum_);
  bool insertable = count < maximum_;
  uint32_t strip = removable && insertable ? stripBoth
                   : insertable            ? stripInsertOnly
                   : removable             ? stripRemoveOnly
                                           : stripNone;
  for (Element& element : elements_) {
    element.strip = strip;
    if (!element.buttons)
      continue;
    element.buttons->setButtonEnabled(0, removable);
    element.buttons->setButtonEnabled(1, insertable);
    element.buttons->setImages(programImage(strip), programImage(stripNone));
  }
}

void MultiView::userChanged() {
  if (label_)
    label_->setState(item_, outOfBounds() ? LabelState::ChangedInvalid : LabelState::Changed);
}

void MultiView::onRemovePressed(IEvent* event) {
  unsigned index = indexOf(pressedButtons(event));
  if (index >= elements_.size())
    return;
  removeElement(index);
  userChanged();
}

void MultiView::onInsertPressed(IEvent* event) {
  IconButtons* buttons = pressedButtons(event);
  // Insertion is after the pressed row: in a list of 3 the last row gives 2 + 1 = 3, an append.
  // Buttons found in no row give 3 + 1 = 4, which the next test rejects.
  unsigned index = buttons == tailButtons_.get() ? 0 : indexOf(buttons) + 1;
  if (index > elements_.size())
    return;
  insertElement(index);
  userChanged();
}

// Reuses the rows that exist, trims surplus ones from the end, then appends what is missing. While
// loading_ is set, inserting and removing skip their own refit, so the window is refitted once at
// the end.
void MultiView::load() {
  if (!tail_)
    return;
  ref_ptr<MultiView> keep = this;
  loading_ = true;
  unsigned k = adapter_->count(variable_);
  unsigned shown = elements_.size() < k ? elements_.size() : k;
  for (unsigned i = 0; i < shown; ++i) {
    adapter_->get(variable_, i, elements_[i].cell);
    ref_ptr<IView> view = elements_[i].view;
    view->load();
  }
  while (elements_.size() > k)
    removeElement(elements_.size() - 1);
  // A maximum shows one element more than it allows, so that the user sees the excess.
  while (elements_.size() < k && (maximum_ == noMaximum || elements_.size() < maximum_ + 1))
    insertElement(elements_.size());
  refit();
  // With a maximum of 3 and a variable of 5, four rows were made, and 4 > 3 marks the list's item
  // Invalid.
  label_->setState(item_, outOfBounds() ? LabelState::Invalid : LabelState::Unchanged);
  loading_ = false;
}

// Each view writes its own cell, and the cell is then appended to the emptied variable. Clearing
// first loses no shown value, since the values come from the cells.
void MultiView::store() {
  if (!tail_)
    return;
  ref_ptr<MultiView> keep = this;
  adapter_->clear(variable_);
  for (Element const& element : elements_) {
    element.view->store();
    adapter_->append(variable_, element.cell);
  }
  label_->setState(item_, LabelState::Unchanged);
}

bool MultiView::isValid() {
  if (label_ && label_->isError(item_))
    return false;
  for (Element const& element : elements_)
    if (!element.view->isValid())
      return false;
  return true;
}

// Recounts instead of asking the label. With nothing wrong, title and text are left as they came;
// focus is used only for an element's error.
void MultiView::describeError(string& title, string& text, bool focus) {
  uint32_t count = elements_.size();
  if (minimum_ != noMinimum && count < minimum_) {
    title = string("Error in ") + name_;
    text = string("Too few elements");
    return;
  }
  if (maximum_ != noMaximum && count > maximum_) {
    title = string("Error in ") + name_;
    text = string("Too many elements");
    return;
  }
  for (Element const& element : elements_)
    if (!element.view->isValid()) {
      ref_ptr<IView> view = element.view;
      view->describeError(title, text, focus);
      return;
    }
}

// An insertion or removal shows in the list's own item, an edited value in the element's view, so
// both are asked.
bool MultiView::isChanged() {
  if (label_ && label_->isChanged(item_))
    return true;
  for (Element const& element : elements_)
    if (element.view->isChanged())
      return true;
  return false;
}

// The label and the element views are passed every call, to pair with those of disable(); the
// buttons are switched only when enableCount() answers true.
void MultiView::enable() {
  if (label_)
    label_->enable();
  for (Element const& element : elements_)
    element.view->enable();
  if (!enableCount(enableCount_))
    return;
  for (Element const& element : elements_)
    if (element.buttons)
      element.buttons->enable(true);
  if (tailButtons_)
    tailButtons_->enable(true);
}

void MultiView::disable() {
  if (label_)
    label_->disable();
  for (Element const& element : elements_)
    element.view->disable();
  if (!disableCount(enableCount_))
    return;
  for (Element const& element : elements_)
    if (element.buttons)
      element.buttons->enable(false);
  if (tailButtons_)
    tailButtons_->enable(false);
}

MultiView* createMultiView(string const& name, void* variable, IListAdapter* adapter,
                           ElementViewFunction function, IBase* argument, uint32_t minimum,
                           uint32_t maximum) {
  return new MultiView(name, variable, adapter, new ViewFactory(function, argument), minimum, maximum);
}

MultiView* createMultiEditView(string const& name, void* variable, IListAdapter* adapter, IConvertor* element,
                               uint32_t minimum, uint32_t maximum) {
  return createMultiView(name, variable, adapter, editElement, element, minimum, maximum);
}

// The adapter and the variable must agree on the element type, since the view holds the variable
// only as void*.
MultiView* createU32MultiEditView(string const& name, vector<uint32_t>* variable, IConvertor* element,
                                  uint32_t minimum, uint32_t maximum) {
  return createMultiEditView(name, variable, newU32ListAdapter(), element, minimum, maximum);
}

// A minimum of 0 acts as noMinimum does: no count is below it, and the last element can be
// removed.
MultiView* createAddressListView(string const& name, vector<uint32_t>* variable) {
  return createU32MultiEditView(name, variable, newIpAddressConvertor(true), 0, 30);
}

MultiView* createAddressEditListView(string const& name, vector<uint32_t>* variable, uint32_t minimum,
                                     uint32_t maximum) {
  return createMultiView(name, variable, newU32ListAdapter(), addressEditElement,
                         newIpAddressConvertor(false), minimum, maximum);
}

// With noMaximum no buttons are made, and with both sentinels outOfBounds() answers false for any
// count, so the list's own item is never marked invalid.
MultiView* createMultiInfoView(string const& name, void* variable, IListAdapter* adapter,
                               IConvertor* element) {
  return createMultiView(name, variable, adapter, infoElement, element, MultiView::noMinimum,
                         MultiView::noMaximum);
}
