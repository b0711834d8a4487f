// The find bar: its forms, its items and the search that fires its listeners.
#include "client/object/FindBar.h"

#include <algorithm>
#include <cstring>

#include "base/MemberListener.h"
#include "common/convert/EnumConvertors.h"
#include "common/object/ArrayEnum.h"
#include "gui/control/Toolbar.h"
#include "gui/form/Form.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/Pane.h"
#include "gui/view/CheckView.h"
#include "gui/view/EditViews.h"
#include "gui/view/InfoViews.h"
#include "platform/WinUser.h"

// Builds a search strip and turns its presses into events for listeners. The create method lays
// out three forms and a toolbar, binds the views to one shared settings object and loads them; the
// bar is ready only once it has returned true. A press of "Prev" or "Next" sets the direction in
// onItem and goes on to search, which applies the forms to the settings, fires the event and
// reloads the status that the listeners left there. "Close" skips the search and fires the same
// settings with closeRequested set.
FindBar::~FindBar() = default;

void* FindBar::getInterface(uint32_t id) {
  return pane_ ? pane_->getInterface(id) : nullptr;
}

bool FindBar::create(IBase* parent, bool mapOptions) {
  pane_ = createBorderPane(windowOf(parent), 0, 0);
  if (!pane_)
    return false;
  row_ = createFlowPane(pane_, 0);
  if (!row_)
    return false;
  pane_->setCenter(row_);
  textForm_ = createForm(row_, settings_, false);
  optionsForm_ = createForm(row_, settings_, false);
  statusForm_ = createForm(row_, settings_, false);
  for (Form* form : {textForm_.get(), optionsForm_.get(), statusForm_.get()}) {
    if (IWindow* w = windowOf(form))
      row_->add(w);
  }
  if (!mapOptions)
    optionsForm_->setMargins(0, 9, 0, 0);
  toolbar_ = createToolbar(pane_, false);
  if (!toolbar_)
    return false;
  toolbar_->setMargins(5, 4, 3, 3);
  pane_->setRight(toolbar_->getWindow());
  toolbar_->addItem(itemPrev, "Prev", nullptr, nullptr, string());
  toolbar_->addItem(itemNext, "Next", nullptr, nullptr, string());
  toolbar_->addItem(itemClose, "Close", nullptr, nullptr, string());
  toolbar_->setDefaultItem(itemNext);
  toolbar_->setCancelItem(itemClose);
  // The three items share one handler, which tells them apart by the item id in the event.
  for (int item : {itemPrev, itemNext, itemClose})
    subscriptions_->add(toolbar_->itemEvent(item), makeListener(this, &FindBar::onItem));

  textForm_->addView(createTextView("What", &settings_->what, 1, 0xFFFFFFFF));
  optionsForm_->addView(createCheckView("Case Sensitive", &settings_->caseSensitive));
  if (mapOptions) {
    optionsForm_->addView(createCheckView("Find In Labels", &settings_->findInLabels));
    optionsForm_->addView(createCheckView("Find In Tooltips", &settings_->findInTooltips));
  }
  // As wide as the longest status: sized from the blank status it shows first, the label cut
  // "not found" to "not fo...".
  int statusChars = 0;
  // The null pointer at the end of the list stops the loop; lengths of 15, 12 and 9 give a width
  // of 15.
  for (char const* const* t = findStatusTexts(); *t; ++t)
    statusChars = std::max(statusChars, int(std::strlen(*t)));
  statusView_ = createInfoView("Status", &settings_->status,
                               newSelectionConvertor(getStringArrayEnum(findStatusTexts())), statusChars, 0);
  statusForm_->addView(statusView_);
  // Loading has to follow the adding of the views, so that they start out with the values in the
  // settings.
  for (Form* form : {textForm_.get(), optionsForm_.get(), statusForm_.get()})
    form->load();
  if (IWindow* w = windowOf(textForm_))
    w->setFocus();
  return true;
}

void FindBar::search() {
  // A listener may release the last outside reference to the bar during the firing; this one keeps
  // the members valid until the method ends.
  ref_ptr<FindBar> hold = this;
  for (Form* form : {textForm_.get(), optionsForm_.get(), statusForm_.get()}) {
    if (!form->apply(false))
      return;
  }
  // Listeners have to overwrite this before they return: whatever the field holds after the firing
  // is shown, so an untouched status would stay at "searching...".
  settings_->status = FindSettings::statusSearching;
  statusForm_->load();
  FindEvent event(settings_);
  fire(&event);
  if (statusForm_)
    statusForm_->load();
}

void FindBar::onItem(ToolbarEvent* event) {
  ref_ptr<FindBar> hold = this;
  switch (event->getItemId()) {
    case itemPrev:
      settings_->backward = true;
      search();
      break;
    case itemNext:
      // GetKeyState is negative while a key is down. The flag is written on each press, so the
      // direction of an earlier "Prev" does not carry over.
      settings_->backward =
          GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0 || GetKeyState(VK_SHIFT) < 0;
      search();
      break;
    case itemClose: {
      // The forms are not applied here, so an entry that fails validation cannot keep the bar from
      // closing.
      settings_->closeRequested = true;
      FindEvent close(settings_);
      fire(&close);
      break;
    }
    default:
      break;
  }
}

FindBar* createFindBar(IBase* parent, bool mapOptions) {
  FindBar* bar = new FindBar;
  if (!bar->create(parent, mapOptions)) {
    ref_ptr<FindBar> drop = bar;
    return nullptr;
  }
  return bar;
}
