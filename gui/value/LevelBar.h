// LevelBar: a read-only bar that shows an unsigned level against a maximum, filled from the left
// in the highlight colour inside a sunken frame.
#pragma once

#include <cstdint>

#include "gui/value/ValueControl.h"

class LevelBar final : public ValueControl {
 public:
  LevelBar(IBase* parent, uint32_t maximum);

  // The value is a uint32_t.
  void setEnabled(bool on) override { enabled_ = on; }
  void setValue(void const* value) override;
  void getValue(void* value) override;

  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  bool isEnabled() const { return enabled_; }

 private:
  ~LevelBar() override = default;

  uint32_t maximum_;
  uint32_t level_ = 0;
  bool enabled_ = true;
  Rect lastClient_;
};

// The filled width of a bar of this width: nothing for a maximum of 0 and the whole width for a
// level above the maximum. In 64 bits: byte counts as levels overflowed 32-bit products.
int levelFillWidth(uint32_t level, uint32_t maximum, int width);

[[nodiscard]] LevelBar* createLevelBar(IBase* parent, uint32_t maximum);
