// RadioButton: the platform's auto radio button with the default font; the first button of a
// group starts the group and is its tab stop.
#pragma once

#include "base/EventListener.h"
#include "gui/control/Control.h"
#include "runtime/String.h"

class RadioButton : public Control {
 public:
  RadioButton(IBase* parent, string const& text, bool firstInGroup);
  // Fires nothing.
  virtual void setChecked(bool on);
  virtual bool isChecked() const;
  // The button's WM_COMMAND notifications (a click among them) as window events.
  virtual IDependee* clickEvent();

  // Answers no interface of its own.
  void* getInterface(uint32_t id) override { return Control::getInterface(id); }
  Point getPreferredSize(int widthHint, int heightHint) override;

 private:
  int preferredWidth_ = 0;
  int preferredHeight_ = 0;
};

[[nodiscard]] RadioButton* createRadioButton(IBase* parent, string const& text, bool firstInGroup);
