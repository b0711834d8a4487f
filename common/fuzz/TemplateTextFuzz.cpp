// Fuzz target: template texts. The reference scanner must cover the text exactly once, in order,
// and never look into what it hands out; command splitting must refuse or give arguments that
// hold no control character but tabs from quotes and no more bytes than the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/template/TemplateText.h"

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string_view text(reinterpret_cast<char const*>(data), size);

  // The scanner: known names are "a" and "Device.Name"; every range must start where the last
  // ended, and references must be exactly "[" name "]".
  size_t covered = 0;
  size_t references = 0;
  auto lookup = [](std::string_view name) -> char const* {
    if (name == "a" || name == "Device.Name")
      return "[a]";
    return nullptr;
  };
  bool finished = template_text::scan(
      text, lookup,
      [&](size_t b, size_t e) {
        check(b == covered && b <= e && e <= size);
        covered = e;
      },
      [&](size_t b, size_t e, char const* value) {
        check(b == covered && e <= size && e - b >= 3);
        check(text[b] == '[' && text[e - 1] == ']' && lookup(text.substr(b + 1, e - b - 2)) == value);
        covered = e;
        return ++references < 1000;
      });
  check(!finished || covered == size);

  // The command splitter.
  string error;
  vector<string> arguments;
  string whole(text.data(), unsigned(size));
  if (splitCommand(whole, arguments, error)) {
    check(!arguments.empty());
    size_t total = 0;
    for (unsigned i = 0; i < arguments.size(); ++i) {
      total += arguments[i].size();
      for (unsigned k = 0; k < arguments[i].size(); ++k) {
        unsigned char c = static_cast<unsigned char>(arguments[i][k]);
        check(!template_text::isControl(c) || c == '\t');
      }
    }
    check(total <= size);
  } else {
    check(arguments.empty() && !error.empty());
  }
  return 0;
}
