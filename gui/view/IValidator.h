// IValidator: something a form checks before it stores (a view, or a rule over several views):
// whether it holds a value that can be stored, and the message that says what is wrong.
#pragma once

#include "base/IBase.h"
#include "runtime/String.h"

class IValidator : public IBase {
 public:
  virtual bool isValid() = 0;
  // Fills the title and text of the message to the user; with focus, the keyboard focus goes to
  // the widget concerned. The base leaves both untouched.
  virtual void describeError(string& title, string& text, bool focus) {}
};
