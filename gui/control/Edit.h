// Edit: the toolkit's text field over the platform's "EDIT" control (single-line, multi-line or
// password). It answers the dialog codes that leave Enter and Escape to the dialog, fires its
// char event before the control acts on a character, and replaces its text without moving the
// caret, the selection or the scroll position.
#pragma once

#include "base/MsgEvent.h"
#include "base/RefPtr.h"
#include "gui/control/Control.h"
#include "gui/control/IEdit.h"
#include "gui/draw/Font.h"

class Edit;

// What charEvent listeners get: the message's WPARAM (the character) and LPARAM, and the edit.
class EditCharEvent : public IMsgEvent {
 public:
  EditCharEvent(Edit* edit, uintptr_t wParam, intptr_t lParam);
  ref_ptr<Edit> edit;
};

class Edit : public Control, public IEdit {
 public:
  // The font may be null (the default font).
  Edit(IBase* parent, bool multiline, bool noWantReturn, bool password, bool clientEdge, Font* font);

  // Interface 2 is the edit itself.
  void* getInterface(uint32_t id) override;
  void setText(string const& text) override;
  void setBackgroundColor(Color color) override;
  void setWidth(int chars) override;
  void setLines(int lines) override;
  string getText() const override;
  string getTrimmedText() const override;
  void enable(bool on) override;
  bool isEnabled() const override;
  void setEditable(bool on) override;
  bool isEditable() const override;
  void setPasswordChar(char16_t c) override;
  IDependee* changeEvent() override;
  IDependee* charEvent() override;
  void setSelection(int start, int end) override;
  void getSelection(int* start, int* end) const override;
  void undo() override;
  void cut() override;
  void copy() override;
  void paste() override;
  void deleteSelection() override;

  // The background while enabled and editable, else the button face.
  Color getBackgroundColor() const override;
  Color getTextColor() const override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  ~Edit() override = default;
  LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam) const;
  // The width a single line needs for its current text, 0 when it shows none.
  int shownTextWidth() const;

  int widthInChars_ = 5;

 private:
  int lines_ = 1;
  int preferredWidth_ = 0;
  int preferredHeight_ = 0;
  Color backgroundColor_;
};

[[nodiscard]] Edit* createEdit(IBase* parent, bool multiline, bool noWantReturn, bool password,
                               bool clientEdge, Font* font);
