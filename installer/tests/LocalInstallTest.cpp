// The install check run over a whole selection before the disk is prepared: which packages the
// install children will refuse, judged beside the packages before them in the install order.
#include "installer/install/LocalInstall.h"
#include "installer/package/PackageManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Turns short literals into package selections, runs predictRefusals over them, and compares the
// refused packages and their reasons with the expected ones. Selection builds a PackageFile from
// each Spec and hands out raw pointers in the order given, which is the install order being
// judged. names() joins the refused list into one string so that a table row can state it
// directly.
struct Spec {
  const char* name;
  std::vector<const char*> depends = {};
  const char* architecture = "";
  std::vector<const char*> provides = {};
};

// The pointers in ordered refer to packages held by owned_, so they are valid only while the
// Selection lives. The packages sit on the heap and stay put when owned_ grows.
class Selection {
 public:
  explicit Selection(const std::vector<Spec>& specs) {
    for (const Spec& spec : specs) {
      auto package = std::make_unique<PackageFile>();
      package->name = spec.name;
      package->version = 0x01026600;
      package->architecture = spec.architecture;
      for (const char* name : spec.depends)
        package->depends.push_back(PackageEntry{string(name), 0, 0, 0});
      for (const char* name : spec.provides)
        package->provides.push_back(PackageEntry{string(name), 0, 0, 0});
      // The raw pointer has to be taken before the move below, which leaves package null.
      ordered.push_back(package.get());
      owned_.push_back(std::move(package));
    }
  }
  vector<Package*> ordered;

 private:
  std::vector<std::unique_ptr<PackageFile>> owned_;
};

// An empty list gives "", which is what a row without refusals expects.
std::string names(const vector<Package*>& list) {
  std::string out;
  for (const Package* package : list)
    out += std::string(out.empty() ? "" : " ") + package->name.c_str();
  return out;
}

TEST(PredictRefusals, RefusedPackagesAndWhatDependsOnThem) {
  struct Case {
    const char* what;
    std::vector<Spec> order;
    const char* refused;
    std::vector<std::string> reasons;
  } cases[] = {
      {"a provider after its user",
       {{"system"}, {"extra", {"system"}}, {"api", {"feature"}}, {"impl", {}, "", {"feature"}}},
       "api",
       {"ERROR: can not install api-1.2: feature is not installed, but is required"}},
      {"a dependency not on the medium",
       {{"nodeps", {"absent"}}, {"system"}, {"extra", {"system"}}},
       "nodeps",
       {"ERROR: can not install nodeps-1.2: absent is not installed, but is required"}},
      {"another architecture",
       {{"system"}, {"other", {}, "mips"}},
       "other",
       {"ERROR: can not install other-1.2: it is not made for i386, but for mips"}},
      {"what depends on a refused one goes too",
       {{"lib", {}, "mips"}, {"tool", {"lib"}}, {"system"}},
       "lib tool",
       {"ERROR: can not install lib-1.2: it is not made for i386, but for mips",
        "ERROR: can not install tool-1.2: lib is not installed, but is required"}},
      {"a provider before its user", {{"impl", {}, "", {"feature"}}, {"api", {"feature"}}}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Selection selection(c.order);
    vector<Package*> refused;
    vector<string> reasons;
    // The order decides: api is refused although impl, later in the same list, provides feature. A
    // refused package does not count for those after it, so lib for mips takes tool with it.
    installer::predictRefusals(selection.ordered, refused, reasons);
    EXPECT_EQ(names(refused), c.refused);
    std::vector<std::string> got;
    for (const string& reason : reasons)
      got.push_back(reason.c_str());
    EXPECT_EQ(got, c.reasons);
  }
  // The prediction has to work on state of its own, or the real install would start with packages
  // already listed.
  EXPECT_TRUE(PackageManager::instance().installed().empty()) << "the process's manager stays untouched";
  EXPECT_TRUE(PackageManager::instance().log().empty());
}

TEST(PredictRefusals, SelectionWithABundleIsNotJudged) {
  Selection selection({{"nodeps", {"absent"}}, {"group"}});
  // Spec has no bundle field, so the flag is set through the pointer. The table refuses nodeps for
  // the same missing dependency; here the bundle beside it leaves both lists empty.
  selection.ordered[1]->isBundle = true;
  vector<Package*> refused;
  vector<string> reasons;
  installer::predictRefusals(selection.ordered, refused, reasons);
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(reasons.empty());
}

}  // namespace
