// TitledPane: a light frame, a title on an etched line (with an optional 16-pixel image before
// it) over one child. The first window made inside the pane becomes its child, and each later
// one replaces it; a click on the title line fires the click event.
#pragma once

#include "base/Dependee.h"
#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "gui/layout/ILabelAlign.h"

class TitledPane : public Control, public ILabelAlign {
 public:
  TitledPane(IBase* parent, string const& title);

  // 13 only while the child has an ILabelAlign.
  void* getInterface(uint32_t id) override;
  virtual void setImage(Icon* image);
  // Fires a SenderEvent of the pane for a click released on the title line.
  virtual IDependee* clickEvent() { return clicked_; }
  virtual void setChild(IWindow* child);
  // Passed to the child unchanged; 0 without a child ILabelAlign.
  int getLabelWidth() override;
  void setLabelWidth(int width) override;

  void onChildAdded(IWindow* child) override { setChild(child); }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The title's width plus 8, and the font's height.
  Point headerSize() const;
  void paint(DC* dc, Rect const& client);

  string title_;
  ref_ptr<IWindow> child_;
  ILabelAlign* childAlign_ = nullptr;
  ref_ptr<Icon> image_;
  ref_ptr<Dependee> clicked_;
  bool pressed_ = false;
};

[[nodiscard]] TitledPane* createTitledPane(IBase* parent, string const& title);
