// ColorButton: a button that shows a colour and, when clicked, opens the colour dialog with the
// server's custom colours; the chosen colour becomes its value, and the dialog's custom colours
// go back to the server configuration. A second click while the dialog is open only brings that
// dialog forward.
#pragma once

#include <cstdint>

#include "common/session/Session.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/value/ValueControl.h"

class ColorButton final : public ValueControl {
 public:
  // The session may be null: custom colours are then empty and not stored.
  ColorButton(IBase* parent, Session* session);

  // The value is a uint32_t colour: red in the low byte, then green, then blue.
  void setEnabled(bool on) override { enabled_ = on; }
  void setValue(void const* value) override;
  void getValue(void* value) override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The click: the pending dialog forward, or a new colour dialog.
  void onClick();
  // The dialog's result (GUI thread).
  void onColorChosen(FileDialogResult* result);

  // The open dialog's request id, or -1.
  int64_t getPendingId() const { return pending_; }
  bool isEnabled() const { return enabled_; }

 private:
  ~ColorButton() override;
  // Sends only the configuration's custom colours: sending the whole configuration would write
  // back every other field as this client last saw it, over other administrators' changes. A
  // refusal is shown in a message box.
  void storeCustomColors(vector<Color> const& colors);

  ref_ptr<Session> session_;
  Color color_;
  bool enabled_ = true;
  Rect lastClient_;
  int64_t pending_ = -1;
  ref_ptr<EventListener> listener_;
  // The last set of the custom colours, until its reply.
  ref_ptr<IBase> storeRequest_;
};

[[nodiscard]] ColorButton* createColorButton(IBase* parent, Session* session);
