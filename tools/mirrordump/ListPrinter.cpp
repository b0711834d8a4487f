// ListPrinter: object dumps and change lines of one list.
#include "ListPrinter.h"

#include "common/object/ObjectProperty.h"

// Turns the objects of one mirror into text on out_ and keeps each object's field texts in shown_
// under its id. printAll stores the texts of the first dump, and onChange compares a changed
// object's new texts with the stored ones, so printAll has to run before changes are passed on.
// The texts follow the order of the type's property list, and a shared index pairs each value with
// its field name.
ListPrinter::ListPrinter(DumpMirror* mirror, bool summary, FILE* out)
    : mirror_(mirror), summary_(summary), out_(out) {}

ListPrinter::Texts ListPrinter::texts(BaseObject* object) const {
  Texts out;
  for (auto const& p : mirror_->element()->properties) {
    // Passwords and communities are shown as set or not, never as themselves.
    if (p->secret) {
      // The placeholder keeps the later texts at their positions. One nonempty secret replaced by
      // another gives equal texts, so onChange prints no line for that field.
      string value = p->text(object);
      out.push_back(value.empty() ? std::string() : std::string("(hidden)"));
      continue;
    }
    out.push_back(std::string(p->text(object).c_str()));
  }
  return out;
}

std::string ListPrinter::title(BaseObject* object) const {
  return std::string(mirror_->element()->typeName.c_str()) + " " + std::to_string(object->getId()) + " \"" +
         object->name().c_str() + "\"";
}

void ListPrinter::printObject(char const* mark, BaseObject* object, Texts const& values) {
  std::fprintf(out_, "%s%s\n", mark, title(object).c_str());
  // Summary mode shortens only this output: the callers store the texts all the same, and a later
  // change still lists its fields.
  if (summary_)
    return;
  auto const& props = mirror_->element()->properties;
  for (size_t i = 0; i < values.size() && i < props.size(); ++i)
    std::fprintf(out_, "    %s = %s\n", props[i]->name.c_str(), values[i].c_str());
}

void ListPrinter::printAll() {
  std::fprintf(out_, "== %s (list %u%s): %u objects%s%s\n", mirror_->element()->typeName.c_str(),
               mirror_->getId(), mirror_->isOrdered() ? ", ordered" : "", mirror_->count(),
               mirror_->readError().empty() ? "" : ", read failed: ", mirror_->readError().c_str());
  for (BaseObject* o = mirror_->next(nullptr); o; o = mirror_->next(o)) {
    Texts values = texts(o);
    printObject("", o, values);
    shown_[o->getId()] = std::move(values);
  }
  std::fflush(out_);
}

void ListPrinter::onChange(unsigned kind, BaseObject* object) {
  switch (kind) {
    case enum_change::added: {
      Texts values = texts(object);
      printObject("+ ", object, values);
      shown_[object->getId()] = std::move(values);
      break;
    }
    case enum_change::removed:
      std::fprintf(out_, "- %s\n", title(object).c_str());
      shown_.erase(object->getId());
      break;
    case enum_change::changed: {
      Texts values = texts(object);
      // An id without stored texts gets an empty entry here, so its old values read as empty. With
      // stored texts {"a", "5"} and new ones {"a", "7"}, only the second field is printed, as 5 ->
      // 7.
      Texts& before = shown_[object->getId()];
      std::fprintf(out_, "~ %s\n", title(object).c_str());
      auto const& props = mirror_->element()->properties;
      for (size_t i = 0; i < values.size() && i < props.size(); ++i) {
        std::string old = i < before.size() ? before[i] : std::string();
        if (old != values[i])
          std::fprintf(out_, "    %s: %s -> %s\n", props[i]->name.c_str(), old.c_str(), values[i].c_str());
      }
      before = std::move(values);
      break;
    }
    case enum_change::reset:
      printAll();
      break;
  }
  std::fflush(out_);
}
