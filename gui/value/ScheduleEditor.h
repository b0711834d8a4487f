// ScheduleEditor: the control of schedule fields: a schedule grid under a toolbar whose "Reset"
// button makes every hour active. The value operations are the grid's.
#pragma once

#include "base/Subscription.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/value/ScheduleGrid.h"
#include "gui/value/ValueControl.h"

class ScheduleEditor final : public ValueControl {
 public:
  static constexpr int resetId = 1;

  explicit ScheduleEditor(IBase* parent);

  // The value is a vector<uint32_t> of seven masks, Sunday first.
  void setEnabled(bool on) override;
  void setValue(void const* value) override;
  void getValue(void* value) override;
  // The grid's changes.
  IDependee* changeEvent() override { return grid_ ? grid_->changeEvent() : change_.get(); }

  Point getPreferredSize(int widthHint, int heightHint) override;
  // "Reset": every mask all ones, without a change event.
  void onReset(IEvent* event);

  ScheduleGrid* getGrid() const { return grid_; }
  Toolbar* getToolbar() const { return toolbar_; }

 private:
  ~ScheduleEditor() override = default;

  ref_ptr<BorderPane> pane_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<ScheduleGrid> grid_;
  ref_ptr<SubscriptionList> subscriptions_;
};

[[nodiscard]] ScheduleEditor* createScheduleEditor(IBase* parent);
