// GroupBox: a frame around one child under a title on an etched line. The title line can carry a
// header widget (a check box that switches the group, say), shown only while the child is, and
// small icon buttons at its right end. The child's label column lines up with the forms around
// the frame through ILabelAlign.
#pragma once

#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "gui/control/IGroupBox.h"
#include "gui/control/ILabel.h"
#include "gui/layout/ILabelAlign.h"
#include "runtime/Vector.h"

class GroupBox;

// A header button was pressed and released over itself.
class GroupBoxButtonEvent : public IEvent {
 public:
  GroupBoxButtonEvent(GroupBox* box, int index);
  ref_ptr<GroupBox> box;
  int index;
};

class GroupBox : public Control, public IGroupBox, public ILabel, public ILabelAlign {
 public:
  GroupBox(IBase* parent, string const& title);

  // 3 answers an ILabel of the title, 11 the group box, 13 only while the child has an
  // ILabelAlign.
  void* getInterface(uint32_t id) override;
  void setMargins(int left, int top, int right, int bottom) override;
  void setTextColor(Color color) override;
  void addHeaderButton(Icon* icon, EventListener* listener) override;
  void setHeaderButtonEnabled(int index, bool on) override;
  void setHeaderWidget(IBase* widget) override;
  void setChild(IBase* child) override;
  void setTitle(string const& title) override;
  // The child's label width plus the left margin and 2; 0 without a child ILabelAlign.
  int getLabelWidth() override;
  void setLabelWidth(int width) override;
  void setText(string const& text) override { setTitle(text); }
  void setBackgroundColor(Color) override {}

  // Where header button i sits, in client coordinates (its enabled predecessors counted).
  Rect headerButtonRect(int index) const;
  int hotButton() const { return hot_; }
  bool isPressed() const { return pressed_; }

  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  struct HeaderButton {
    ref_ptr<Icon> icon;
    ref_ptr<EventListener> listener;
    bool enabled;
  };

  // The title's size with the enabled buttons, without the header widget.
  Point headerSize() const;
  // The header widget is shown only while the child window is.
  bool headerWidgetShown() const;
  Rect frameRect() const;
  int buttonAt(Point p) const;
  void paint(DC* dc, Rect const& client);

  string title_;
  int marginLeft_ = 6;
  int marginTop_ = 6;
  int marginRight_ = 5;
  int marginBottom_ = 5;
  Color titleColor_ = Color::fromColorRef(0);
  ref_ptr<IWindow> child_;
  ref_ptr<IWindow> headerWidget_;
  ref_ptr<IBase> childObject_;
  ILabelAlign* childAlign_ = nullptr;
  int hot_ = -1;
  bool pressed_ = false;
  int widgetWidth_ = 0;
  int widgetHeight_ = 0;
  vector<HeaderButton> buttons_;
};

[[nodiscard]] GroupBox* createGroupBox(IBase* parent, string const& title);
