// ClientFunction: the client's class of "Function" objects. A built-in function carries the
// shared "builtin" mark before the base's marks.
#pragma once

#include "common/object/gen/TypeClasses.h"

class ClientFunction : public Function {
 public:
  void getFlagMarks(vector<FlagLetter*>& marks) const override;
};
