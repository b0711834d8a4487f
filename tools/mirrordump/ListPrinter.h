// ListPrinter: prints the objects of one mirrored list with their field names and values (the
// registry's convertor texts), and then each change as it comes: added and removed objects, and
// for a changed object the fields whose text changed.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "DumpMirror.h"
#include "base/RefPtr.h"

class ListPrinter {
 public:
  // summary: one line per object instead of every field.
  ListPrinter(DumpMirror* mirror, bool summary, FILE* out);

  void printAll();
  // The change listener to connect once the mirror is fresh.
  void onChange(unsigned kind, BaseObject* object);
  DumpMirror* mirror() const { return mirror_; }

 private:
  using Texts = std::vector<std::string>;
  Texts texts(BaseObject* object) const;
  void printObject(char const* mark, BaseObject* object, Texts const& values);
  std::string title(BaseObject* object) const;

  ref_ptr<DumpMirror> mirror_;
  bool summary_;
  FILE* out_;
  // The field texts printed last for each object, to show what a change changed.
  std::unordered_map<uint32_t, Texts> shown_;
};
