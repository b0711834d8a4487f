// CardPane: cards of the whole client size, one shown at a time. Every window created inside the
// pane becomes a card on creation; cards stay until the pane goes. It does not pass the focus on.
#pragma once

#include "gui/layout/ILabelAlign.h"
#include "gui/layout/Pane.h"
#include "runtime/Vector.h"

class CardPane : public Pane, public ILabelAlign {
 public:
  CardPane() : Pane(false) {}

  void* getInterface(uint32_t id) override;
  // Shows the card at the index; -1 or an index past the end leaves no card shown. The shown
  // index again changes nothing.
  virtual void select(int index);
  virtual int getSelected() const { return current_; }
  // The card gets the client rectangle at once and keeps its visibility until the next layout
  // or selection.
  virtual void add(IWindow* card);
  void onChildAdded(IWindow* child) override { add(child); }
  // The largest label column among the cards with the visible style.
  int getLabelWidth() override;
  void setLabelWidth(int width) override;
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  vector<ref_ptr<IWindow>> cards_;
  int current_ = -1;
};

[[nodiscard]] CardPane* createCardPane(IBase* parent);
