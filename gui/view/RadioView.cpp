// The radio view: a button per entry, checked from the variable and read back into it.
#include "gui/view/RadioView.h"

#include "base/MemberListener.h"
#include "gui/control/Label.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/GridPane.h"

// The buttons themselves hold the pick between load and store: createWidget makes them with their
// ids, load checks those whose id equals the variable's, a click marks the row's label and fires
// the change event, and store copies the checked id back. createWidget has to run before load,
// which without buttons checks nothing. The variable is held as a bare pointer and must outlive
// the view's loads and stores.
RadioView::RadioView(string const& name, uint32_t* variable, IEnum* enumeration, bool horizontal)
    : name_(name),
      variable_(variable),
      enum_(enumeration ? enumeration : emptyEnum()),
      horizontal_(horizontal),
      change_(new Dependee) {}

void* RadioView::getInterface(uint32_t id) {
  return id == IChoiceView::id ? static_cast<IChoiceView*>(this) : nullptr;
}

IBase* RadioView::createLabel(IBase* parent) {
  return ::createLabel(parent, name_ + ":", false);
}

IBase* RadioView::createWidget(IBase* parent, IBase* label) {
  label_ = viewLabelOf(label);
  // Without a label the view still works, but isChanged then stays false after a click.
  if (label_)
    item_ = label_->addItem();
  FlowPane* flow = nullptr;
  if (horizontal_) {
    flow = createFlowPane(parent, 10);
    pane_ = flow;
  } else {
    GridPane* grid = createGridPane(parent, 6, 6);
    if (grid)
      grid->setColumns(1);
    pane_ = grid;
  }
  if (!pane_)
    return nullptr;
  bool first = true;
  for (BaseObject* entry = enum_->next(nullptr); entry; entry = enum_->next(entry)) {
    string text = enum_->entryName(entry);
    if (text.empty())
      text = string("(unknown)");
    // The flag stays true until one button has been made, so when the first entry's button fails
    // the next entry gets it.
    RadioButton* button = createRadioButton(pane_, text, first);
    if (!button)
      continue;
    first = false;
    if (flow)
      flow->add(button->getWindow());
    buttons_.push_back(Button{entry->getId(), button,
                              subscribe(button->clickEvent(), makeListener(this, &RadioView::onClick))});
  }
  return pane_;
}

void RadioView::onClick(IEvent*) {
  // A listener of the change event may drop the last reference to this view; this one holds it
  // until fire returns.
  ref_ptr<RadioView> keep = this;
  if (label_)
    label_->setState(item_, LabelState::Changed);
  change_->fire(nullptr);
}

void RadioView::load() {
  for (Button const& b : buttons_)
    b.button->setChecked(b.id == *variable_);
  if (label_)
    label_->setState(item_, LabelState::Unchanged);
}

void RadioView::store() {
  // An entry may have the id 0xFFFFFFFF (an SNMP profile's version "none"): the checked button
  // decides, not the value, or choosing that entry would never be stored.
  for (Button const& b : buttons_) {
    if (b.button->isChecked()) {
      *variable_ = b.id;
      break;
    }
  }
  if (label_)
    label_->setState(item_, LabelState::Unchanged);
}

uint32_t RadioView::getValue() {
  for (Button const& b : buttons_) {
    if (b.button->isChecked())
      return b.id;
  }
  return 0xFFFFFFFF;
}

RadioView* createRadioView(string const& name, uint32_t* variable, IEnum* enumeration, bool horizontal) {
  return new RadioView(name, variable, enumeration, horizontal);
}
