// BorderPane: five places. Top and bottom span the inner width, the sides fit between them at
// their minimum thickness, the centre takes the rest (at most its maximum). It lines up label
// columns through its centre child (ILabelAlign).
#pragma once

#include "gui/layout/ILabelAlign.h"
#include "gui/layout/Pane.h"

class BorderPane : public Pane, public ILabelAlign {
 public:
  // A frame's hook: sees the messages the frame does not handle; true when it handled one.
  using MessageHook = bool (*)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  BorderPane(int horizontalSpacing, int verticalSpacing)
      : Pane(true), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {}

  void* getInterface(uint32_t id) override;

  virtual void setMargins(int left, int top, int right, int bottom);
  virtual void setSpacing(int horizontal, int vertical);
  // Each stores the child's window (interface 1); null clears the place.
  virtual void setCenter(IBase* child);
  virtual void setTop(IBase* child);
  virtual void setBottom(IBase* child);
  virtual void setLeft(IBase* child);
  virtual void setRight(IBase* child);
  // Nothing here: the top-level frame keeps a hook.
  virtual void setMessageHook(MessageHook hook) {}
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  // The centre's label column plus the left margin; 0 without a centre that lines up.
  int getLabelWidth() override;
  void setLabelWidth(int width) override;

 protected:
  // For frames that do not pass the focus on.
  BorderPane(int horizontalSpacing, int verticalSpacing, bool forwardsFocus)
      : Pane(forwardsFocus), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {}
  ~BorderPane() override = default;

 private:
  Rect margins_;
  int hSpacing_;
  int vSpacing_;
  ref_ptr<IWindow> top_, bottom_, left_, right_, center_;
};

[[nodiscard]] BorderPane* createBorderPane(IBase* parent, int horizontalSpacing, int verticalSpacing);
