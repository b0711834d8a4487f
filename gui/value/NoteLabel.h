// NoteLabel: an explanatory sentence in a form, white on a dark band, word-wrapped at 250
// pixels.
#pragma once

#include "gui/control/Control.h"
#include "runtime/String.h"

class NoteLabel final : public Control {
 public:
  static constexpr int wrapWidth = 250;

  NoteLabel(IBase* parent, string const& text);

  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  string const& getText() const { return text_; }

 private:
  ~NoteLabel() override = default;
  void measure();

  string text_;
  Point measured_;
  bool isMeasured_ = false;
};

[[nodiscard]] NoteLabel* createNoteLabel(IBase* parent, string const& text);
