// The name of a router file after a read.
#include "common/types/QendrovaFile.h"

void QendrovaFile::readFields(ob::message const& msg, uint32_t mask) {
  QendrovaFileFields::readFields(msg, mask);
  string const& full = name();
  unsigned slash = full.rfind('/');
  if (slash != string::npos)
    setName(full.substr(slash + 1));
}
