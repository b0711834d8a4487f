// ColorField: a form row editing a colour with a colour button; the button keeps the server's
// custom colours through the session.
#pragma once

#include <cstdint>

#include "common/session/Session.h"
#include "gui/view/Field.h"

class ColorField final : public Field {
 public:
  ColorField(string const& name, uint32_t* variable, Session* session)
      : Field(name, variable), session_(session) {}
  ValueControl* createControl(IBase* parent) override;

 private:
  ~ColorField() override = default;
  ref_ptr<Session> session_;
};

[[nodiscard]] ColorField* createColorField(string const& name, uint32_t* variable, Session* session);
