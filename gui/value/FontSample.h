// FontSample: "Sample Text" drawn in the font a 60-byte font record names, through the session's
// font manager, centred on a grey background.
#pragma once

#include <cstdint>

#include "common/session/Session.h"
#include "gui/value/ValueControl.h"
#include "runtime/Vector.h"

class FontSample final : public ValueControl {
 public:
  static constexpr unsigned recordSize = 60;

  FontSample(IBase* parent, Session* session);

  // The value is a vector<uint8_t> font record; a shorter one is padded with zero bytes.
  void setEnabled(bool) override {}
  void setValue(void const* value) override;
  void getValue(void* value) override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  vector<uint8_t> const& record() const { return record_; }

 private:
  ~FontSample() override = default;
  void paint();

  ref_ptr<Session> session_;
  vector<uint8_t> record_;
};

[[nodiscard]] FontSample* createFontSample(IBase* parent, Session* session);
