// CardPane: selection, layout and the cards' largest size.
#include "gui/layout/CardPane.h"

#include "gui/layout/LayoutPass.h"
#include "gui/window/DeferredPositions.h"

// Keeps its child windows in creation order and shows the one at current_, where -1 means none.
// select switches visibility at once, while layout gives every card the client rectangle and sets
// visibility again from current_. The preferred size covers hidden cards too, so switching cards
// does not change it.
void* CardPane::getInterface(uint32_t id) {
  if (id == ILabelAlign::id)
    return static_cast<ILabelAlign*>(this);
  return Pane::getInterface(id);
}

void CardPane::select(int index) {
  if (index == current_)
    return;
  if (current_ >= 0 && current_ < int(cards_.size()))
    cards_[std::size_t(current_)]->show(false);
  if (index >= 0 && index < int(cards_.size())) {
    current_ = index;
    IWindow* card = cards_[std::size_t(index)];
    // Placed before it is shown, so the card does not appear at an old size.
    if (window_)
      card->setRect(nullptr, window_->getClientRect(), 0);
    card->show(true);
  } else {
    current_ = -1;
  }
}

void CardPane::add(IWindow* card) {
  if (!card)
    return;
  cards_.push_back(ref_ptr<IWindow>(card));
  if (window_)
    card->setRect(nullptr, window_->getClientRect(), 0);
}

int CardPane::getLabelWidth() {
  uint32_t widest = 0;
  for (auto const& card : cards_) {
    // Hidden cards do not widen the column, yet setLabelWidth reaches them too, so they are
    // already lined up when selected.
    ILabelAlign* align = card->hasVisibleStyle() ? labelAlignOf(card) : nullptr;
    if (align && uint32_t(align->getLabelWidth()) > widest)
      widest = uint32_t(align->getLabelWidth());
  }
  return int(widest);
}

void CardPane::setLabelWidth(int width) {
  for (auto const& card : cards_)
    if (ILabelAlign* align = labelAlignOf(card))
      align->setLabelWidth(width);
}

void CardPane::layout() {
  if (!window_)
    return;
  LayoutPass pass;
  Rect client = window_->getClientRect();
  ref_ptr<DeferredPositions> batch = createDeferredPositions();
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setRect(batch, client, 0);
    cards_[i]->show(int(i) == current_);
  }
}

Point CardPane::getPreferredSize(int widthHint, int heightHint) {
  LayoutPass pass;
  Point largest;
  // Width and height are compared separately: cards of 200 by 50 and 120 by 90 ask for 200 by 90.
  for (auto const& card : cards_)
    largest = largest.max(preferredSizeOf(card, widthHint, heightHint));
  return largest;
}

CardPane* createCardPane(IBase* parent) {
  auto* pane = new CardPane;
  return madeOrNull(pane, pane->createIn(parent));
}
