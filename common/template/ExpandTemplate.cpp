// Expansion of texts and commands through an index of the list's variables sorted by name.
#include "common/template/ExpandTemplate.h"

#include "common/template/TemplateText.h"

#include <algorithm>
#include <string_view>

#include "runtime/Ostream.h"

namespace {

struct Named {
  std::string_view name;
  TemplateVariable* variable;
  uint32_t order;
  bool computed;
  string value;
};

// The variables sorted by name; of equal names the first added wins, as it would when the
// variables were applied one after the other.
class VariableIndex {
 public:
  VariableIndex(TemplateVariables* variables, BaseObject* object) : object_(object) {
    uint32_t order = 0;
    if (variables) {
      for (BaseObject* v = variables->next(nullptr); v; v = variables->next(v)) {
        string const& n = v->name();
        entries_.push_back(Named{std::string_view(n.data(), n.size()), static_cast<TemplateVariable*>(v),
                                 order++, false, string()});
      }
    }
    std::sort(entries_.begin(), entries_.end(), [](Named const& a, Named const& b) {
      int c = a.name.compare(b.name);
      return c != 0 ? c < 0 : a.order < b.order;
    });
  }
  // The entry for the name, or null.
  Named* find(std::string_view name) {
    Named* at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                 [](Named const& e, std::string_view n) { return e.name.compare(n) < 0; });
    if (at == entries_.end() || at->name.compare(name) != 0)
      return nullptr;
    return at;
  }
  string const& valueOf(Named* e) {
    // A mapper variable walks a whole list for its text: computing it once per text keeps a
    // text with many references from costing references times list size.
    if (!e->computed) {
      e->value = e->variable->value(object_);
      e->computed = true;
    }
    return e->value;
  }

 private:
  BaseObject* object_;
  vector<Named> entries_;
};

}  // namespace

string expandTemplate(TemplateVariables* variables, string const& text, BaseObject* object) {
  VariableIndex index(variables, object);
  std::string_view t(text.data(), text.size());
  string out;
  uint32_t added = 0;
  bool overflow = false;
  template_text::scan(
      t, [&](std::string_view n) { return index.find(n); },
      [&](size_t b, size_t e) { template_text::appendGrowing(out, text.data() + b, e - b); },
      [&](size_t b, size_t e, Named* entry) {
        string const& value = overflow ? string() : index.valueOf(entry);
        if (overflow || value.size() > templateTextLimit - added) {
          if (!overflow)
            cout << "expandTemplate: values exceed " << templateTextLimit
                 << " bytes; later references stay\n";
          overflow = true;
          template_text::appendGrowing(out, text.data() + b, e - b);
          return true;
        }
        added += value.size();
        template_text::appendGrowing(out, value.data(), value.size());
        return true;
      });
  return out;
}

namespace {

// One argument expanded through the index with expandCommand's checks; false with why set.
bool expandOneArgument(VariableIndex& index, string const& part, string& out, string& why) {
  out.clear();
  why.clear();
  bool ok = template_text::scan(
      std::string_view(part.data(), part.size()), [&](std::string_view n) { return index.find(n); },
      [&](size_t b, size_t e) { template_text::appendGrowing(out, part.data() + b, e - b); },
      [&](size_t b, size_t e, Named* entry) {
        string const& value = index.valueOf(entry);
        for (uint32_t k = 0; k < value.size(); ++k) {
          if (template_text::isControl(static_cast<unsigned char>(value[k]))) {
            why = "control character in the value of [";
            break;
          }
        }
        // What counts is whether the argument holds anything yet, not where the reference
        // stands: "[A][B]" with A empty let B's "-o..." start the argument unchecked.
        if (why.empty() && out.empty() && !value.empty() && value[0] == '-')
          why = "an option would start with the value of [";
        if (why.empty() && value.size() > templateArgumentLimit - out.size())
          why = "argument too long with the value of [";
        if (!why.empty()) {
          why.append(entry->name.data(), entry->name.size());
          why.append("]");
          return false;
        }
        template_text::appendGrowing(out, value.data(), value.size());
        return true;
      });
  if (ok && out.size() > templateArgumentLimit)
    why = "argument too long";
  return ok && why.empty();
}

}  // namespace

bool expandArgument(TemplateVariables* variables, string const& argument, BaseObject* object, string& out,
                    string& error) {
  VariableIndex index(variables, object);
  string why;
  if (!expandOneArgument(index, argument, out, why)) {
    out.clear();
    error = why;
    return false;
  }
  return true;
}

bool expandCommand(TemplateVariables* variables, string const& text, BaseObject* object,
                   vector<string>& arguments, string& error) {
  vector<string> parts;
  arguments.clear();
  if (!splitCommand(text, parts, error))
    return false;
  VariableIndex index(variables, object);
  uint32_t total = 0;
  for (uint32_t a = 0; a < parts.size(); ++a) {
    string out;
    string why;
    if (!expandOneArgument(index, parts[a], out, why)) {
      arguments.clear();
      error = why;
      return false;
    }
    total += out.size() + 1;
    if (total > templateCommandLimit) {
      arguments.clear();
      error = string("command too long");
      return false;
    }
    arguments.push_back(std::move(out));
  }
  return true;
}
