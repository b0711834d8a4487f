// The registry of sampler pages, filled by static initialisers of the page files.
#include "Page.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace sampler {
namespace {

std::vector<Page>& registry() {
  static std::vector<Page> pages;  // static initialisers of other files fill it
  return pages;
}

std::map<std::string, std::string>& options() {
  static std::map<std::string, std::string> given;
  return given;
}

}  // namespace

bool registerPage(const Page& page) {
  registry().push_back(page);
  return true;
}

const Page* findPage(const std::string& name) {
  for (const Page& p : registry())
    if (name == p.name)
      return &p;
  return nullptr;
}

std::vector<const Page*> allPages() {
  std::vector<const Page*> all;
  for (const Page& p : registry())
    all.push_back(&p);
  std::sort(all.begin(), all.end(),
            [](const Page* a, const Page* b) { return std::strcmp(a->name, b->name) < 0; });
  return all;
}

std::string pageOption(const std::string& name) {
  auto it = options().find(name);
  return it == options().end() ? std::string() : it->second;
}

void setPageOption(const std::string& name, const std::string& value) {
  options()[name] = value;
}

}  // namespace sampler
