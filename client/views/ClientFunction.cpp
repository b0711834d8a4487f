// The function rows' marks.
#include "client/views/ClientFunction.h"

#include "client/views/StatusMarks.h"

// Adds the shared built-in mark before delegating, so the base's marks follow it.
void ClientFunction::getFlagMarks(vector<FlagLetter*>& marks) const {
  if (builtin)
    marks.push_back(getBuiltinFlag());
  Function::getFlagMarks(marks);
}
