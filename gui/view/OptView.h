// OptView: an optional value, a presence flag and an inner view. While the value is absent the
// form shows an "add" row (a click box where the value would stand and an add button), while it
// is present the inner view's row with a remove button. The row label stands on whichever row
// is shown.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/ClickBox.h"
#include "gui/control/IconButtons.h"
#include "gui/control/Label.h"
#include "gui/layout/FlowPane.h"
#include "gui/layout/FormPane.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/String.h"

class OptView final : public RefCountedAs<IView> {
 public:
  // The flag outlives the view. An empty name takes the inner view's label; the caption (may be
  // empty) follows the inner widget.
  OptView(bool* present, string const& name, IView* inner, string const& caption);

  bool isValid() override;
  void describeError(string& title, string& text, bool focus) override;
  IBase* createLabel(IBase* parent) override;
  // The parent must answer its FormPane (10). Appends the absent row to the pane and answers
  // the present row, which the form places with the label.
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  // The flag becomes whether the present row is shown; a present value stores its inner view.
  void store() override;
  bool isChanged() override;
  void enable() override;
  void disable() override;
  bool isEnabled() override { return enableCount_ >= 0; }

  // Shows the present or the absent row (with the label) and refits the top-level window.
  virtual void setPresent(bool present);
  // What the add button and the click box do; nothing while disabled.
  void add();
  // What the remove button does.
  void remove();

  IView* getInner() const { return inner_; }
  FlowPane* absentRow() const { return absentRow_; }
  FlowPane* presentRow() const { return presentRow_; }
  IconButtons* addButton() const { return addButton_; }
  IconButtons* removeButton() const { return removeButton_; }
  ClickBox* clickBox() const { return clickBox_; }
  ViewLabel* getViewLabel() const { return label_; }
  uint32_t getLabelItem() const { return item_; }

 private:
  ~OptView() override;
  void onAdd(IEvent* event);
  void onRemove(IEvent* event);

  bool* present_;
  string name_;
  ref_ptr<IView> inner_;
  string caption_;
  ref_ptr<FormPane> pane_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  ref_ptr<FlowPane> absentRow_;
  ref_ptr<FlowPane> presentRow_;
  ref_ptr<IWindow> innerWindow_;
  ref_ptr<ClickBox> clickBox_;
  ref_ptr<Label> captionLabel_;
  ref_ptr<IconButtons> addButton_;
  ref_ptr<IconButtons> removeButton_;
  ref_ptr<Subscription> addSubscription_;
  ref_ptr<Subscription> removeSubscription_;
  ref_ptr<EventListener> addListener_;
  int enableCount_ = 0;
};

// A new optional view (count 0) over the flag and the inner view.
[[nodiscard]] OptView* createOptView(bool* present, string const& name, IView* inner, string const& caption);
