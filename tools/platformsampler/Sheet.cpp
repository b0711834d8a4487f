// The registry of sampler sheets, filled by static initialisers of the sheet files.
#include "Sheet.h"

#include <algorithm>
#include <cstring>

namespace sampler {
namespace {

std::vector<Sheet>& registry() {
  static std::vector<Sheet> sheets;  // static initialisers of other files fill it
  return sheets;
}

std::string& png() {
  static std::string path;
  return path;
}

}  // namespace

const std::string& pngPath() {
  return png();
}

void setPngPath(const std::string& path) {
  png() = path;
}

bool registerSheet(const Sheet& sheet) {
  registry().push_back(sheet);
  return true;
}

const Sheet* findSheet(const std::string& name) {
  for (const Sheet& s : registry())
    if (name == s.name)
      return &s;
  return nullptr;
}

std::vector<const Sheet*> allSheets() {
  std::vector<const Sheet*> all;
  for (const Sheet& s : registry())
    all.push_back(&s);
  std::sort(all.begin(), all.end(),
            [](const Sheet* a, const Sheet* b) { return std::strcmp(a->name, b->name) < 0; });
  return all;
}

}  // namespace sampler
