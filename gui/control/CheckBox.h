// CheckBox: a painted check box with a text, drawn with the program's own box and mark images.
// Space toggles it, plus checks and minus unchecks (each on the key's release, the box shown
// pressed while a key is down); a click toggles it only when released over the box.
#pragma once

#include "base/Dependee.h"
#include "gui/control/Control.h"
#include "gui/control/ICheckBox.h"
#include "gui/control/ILabel.h"

class CheckBox : public Control, public ICheckBox, public ILabel {
 public:
  CheckBox(IBase* parent, string const& text);

  // 3 answers the ILabel, 4 the ICheckBox.
  void* getInterface(uint32_t id) override;
  void setTextColor(Color color) override;
  void setTooltip(string const& text) override { tooltip_ = text; }
  void setChecked(bool on) override;
  bool isChecked() const override { return checked_; }
  void enable(bool on) override;
  bool isEnabled() const override;
  void setMarkImages(Icon* enabled, Icon* disabled) override;
  IDependee* changeEvent() override { return changed_; }
  void setBackgroundColor(Color) override {}
  // Stores the text; the size is measured again.
  void setText(string const& text) override;

  bool isPressed() const { return pressed_; }
  bool isInside() const { return inside_; }
  int keyDownCount() const { return keysDown_; }

  Point getPreferredSize(int widthHint, int heightHint) override;
  IWindow* getTooltip(Point clientPoint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void paint(DC* dc, Rect const& client);
  void fireChange();

  Color textColor_;
  string text_;
  string tooltip_;
  bool checked_ = false;
  bool pressed_ = false;
  bool inside_ = false;
  int keysDown_ = 0;
  ref_ptr<Icon> markEnabled_;
  ref_ptr<Icon> markDisabled_;
  ref_ptr<Dependee> changed_;
};

[[nodiscard]] CheckBox* createCheckBox(IBase* parent, string const& text);
