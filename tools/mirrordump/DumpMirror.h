// DumpMirror: a mirror of any registered type, chosen at run time by the type's name; new
// objects come from the type's factory. The tool needs it because its lists are named on the
// command line, not known when it is compiled.
#pragma once

#include "common/mirror/AMirror.h"
#include "common/object/ObjectInterface.h"

class DumpMirror final : public AMirror {
 public:
  explicit DumpMirror(ObjectInterface* element) : element_(element) {}

  BaseObject* createObject() override { return element_->factory ? element_->factory() : nullptr; }
  ObjectInterface* element() const { return element_; }

 private:
  ~DumpMirror() override = default;
  ObjectInterface* element_;
};
