// The update's hand-over in a temporary installation: the staged copy replaces only the files
// of the previous MANIFEST (kept in "old/"), installs only what its own MANIFEST lists, leaves
// the user's files and "data/" alone and starts the installed program with "--finish-update";
// without its staging folder or marker it changes nothing, and "--finish-update" removes "new/".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdateFixture.h"
#include "client/update/HandOver.h"
#include "client/update/UpdatePackage.h"

using namespace update_testing;

namespace {

struct Start {
  std::string program;
  std::vector<std::string> args;
  std::string dir;
};

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = makeTempDir("zhand");
    ASSERT_FALSE(work_.empty());
    install_ = work_ + "/inst/";
    // The installed version 1: its manifest lists zorv, lib/one.so and gone.txt.
    spit(install_ + "zorv", "version 1");
    spit(install_ + "lib/one.so", "one v1");
    spit(install_ + "gone.txt", "only in version 1");
    ASSERT_EQ(run("cd '" + install_ + "' && sha256sum zorv lib/one.so gone.txt > MANIFEST"), 0);
    spit(install_ + "notes-of-the-user.txt", "mine");
    spit(install_ + "data/zorv.conf", "update-port = 8080\n");
    spit(install_ + "data/zorv.viw", "views");
    // Version 2, signed and checked into new/ as the download leaves it.
    Keys const& keys = Keys::get();
    writePackageFiles(work_, {{"zorv", "version 2"}, {"lib/one.so", "one v2"}, {"lib/two.so", "two v2"}});
    spit(work_ + "/pkg/extra-unlisted.txt", "not in the manifest");
    packAndSign(work_, install_ + "new/zorv.tgz", keys.privateKey);
    string error;
    ASSERT_TRUE(preparePackage(
        string((install_ + "new/").c_str()), string((install_ + "new/zorv.tgz").c_str()),
        string((install_ + "new/zorv.tgz.sig").c_str()), string(keys.publicKey.c_str()), "6.44", error))
        << error.c_str();
  }
  void TearDown() override {
    // The hand-over enters the installation; the test leaves before it is removed.
    (void)chdir("/");
    run("rm -rf '" + work_ + "'");
  }

  ProgramStarter recorder(bool result = true) {
    return [this, result](string const& program, vector<string> const& args, string const& dir) {
      Start s{program.c_str(), {}, dir.c_str()};
      for (string const& a : args)
        s.args.push_back(a.c_str());
      starts_.push_back(s);
      return result;
    };
  }
  // Every file below the installation with its content, "new/" left out.
  std::string tree() { return listing(install_, "-not -path './new/*'"); }
  std::string listing(std::string const& dir, std::string const& filter) {
    std::string out = work_ + "/listing";
    run("cd '" + dir + "' && find . -type f " + filter +
        " | sort | while read f; do printf '%s=%s\\n' \"$f\" \"$(cat \"$f\")\"; done > '" + out + "'");
    return slurp(out);
  }

  std::string work_, install_;
  std::vector<Start> starts_;
};

TEST_F(HandOverTest, ReplacesThePreviousManifestsFilesOnly) {
  std::string manifest2 = slurp(install_ + "new/MANIFEST");
  vector<string> extra;
  extra.push_back("--connect");
  extra.push_back("127.0.0.1:8291");
  extra.push_back("admin");
  ASSERT_TRUE(doUpdate(string((install_ + "new/").c_str()), extra, recorder()));
  EXPECT_EQ(listing(install_, "-not -path './new/*' -not -path './old/*' -not -name MANIFEST"),
            "./data/zorv.conf=update-port = 8080\n"
            "./data/zorv.viw=views\n"
            "./lib/one.so=one v2\n"
            "./lib/two.so=two v2\n"
            "./notes-of-the-user.txt=mine\n"
            "./zorv=version 2\n");
  EXPECT_EQ(slurp(install_ + "MANIFEST"), manifest2);
  EXPECT_EQ(listing(install_ + "old", "-not -name MANIFEST"),
            "./gone.txt=only in version 1\n"
            "./lib/one.so=one v1\n"
            "./zorv=version 1\n");
  EXPECT_FALSE(present(install_ + "extra-unlisted.txt"));
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, install_ + "zorv");
  EXPECT_EQ(starts_[0].args,
            (std::vector<std::string>{"--finish-update", "--connect", "127.0.0.1:8291", "admin"}));
  EXPECT_EQ(starts_[0].dir, install_);

  finishUpdate(string(install_.c_str()));
  EXPECT_FALSE(present(install_ + "new"));
  EXPECT_TRUE(present(install_ + "old/zorv"));
}

TEST_F(HandOverTest, NothingChangesWithoutStagingFolderAndMarker) {
  std::string before = tree();
  struct Case {
    char const* name;
    std::string progDir;
    bool removeMarker;
  };
  const Case cases[] = {
      {"the installation itself", install_, false},
      {"a folder named like the staging one elsewhere", work_ + "/pkg/", false},
      {"staging folder without the marker", install_ + "new/", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.removeMarker)
      run("rm -f '" + install_ + "new/" + updateMarkerName + "'");
    EXPECT_FALSE(doUpdate(string(c.progDir.c_str()), vector<string>(), recorder()));
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(starts_.empty());
  }
}

TEST_F(HandOverTest, AFileChangedAfterTheCheckStopsTheInstall) {
  std::string before = tree();
  spit(install_ + "new/lib/two.so", "swapped after the download");
  EXPECT_FALSE(doUpdate(string((install_ + "new/").c_str()), vector<string>(), recorder()));
  EXPECT_EQ(tree(), before);
  EXPECT_TRUE(starts_.empty());
}

TEST_F(HandOverTest, AFailedMovePutsThePreviousVersionBack) {
  // A file of the user's where the new version needs its "lib" folder: the program file is
  // placed, then the library cannot be, and everything goes back.
  run("rm -rf '" + install_ + "lib'");
  spit(install_ + "lib", "a file of the user's");
  std::string before = tree();
  EXPECT_FALSE(doUpdate(string((install_ + "new/").c_str()), vector<string>(), recorder()));
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(slurp(install_ + "zorv"), "version 1");
  EXPECT_EQ(slurp(install_ + "gone.txt"), "only in version 1");
  EXPECT_EQ(slurp(install_ + "lib"), "a file of the user's");
  EXPECT_EQ(slurp(install_ + "new/zorv"), "version 2");
  EXPECT_TRUE(present(install_ + "MANIFEST"));
  EXPECT_TRUE(starts_.empty());
}

}  // namespace

namespace {

// Changes of layout between versions, each in an installation of its own with the staged
// version written straight into new/ (its MANIFEST by sha256sum, and the marker): a folder
// becoming a file and a file becoming a folder, both ways, with and without files of the user's
// in the way. Nothing the user made and nothing of the previous version is lost: an install
// that cannot place a file without losing one does not happen, and everything stays as it was.
// A folder turned into a file was once moved whole onto old/lib, over the previous version's
// files kept there and with the user's files inside, which the next update deleted.
TEST_F(HandOverTest, NoChangeOfLayoutLosesAFile) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    char const* name;
    Files previous;  // the installed version, all listed in its MANIFEST
    Files users;     // files of the user's own
    Files next;      // the staged version, all listed
    bool installs;
    std::string after;  // the files below the installation outside new/ and the manifests
  };
  const Case cases[] = {
      {"folder to file",
       {{"zorv", "v1"}, {"lib/one.so", "one v1"}},
       {},
       {{"zorv", "v2"}, {"lib", "lib file v2"}},
       true,
       "./lib=lib file v2\n./old/lib/one.so=one v1\n./old/zorv=v1\n./zorv=v2\n"},
      {"deeper folder to file",
       {{"zorv", "v1"}, {"lib/sub/a.so", "a v1"}, {"lib/b.so", "b v1"}},
       {},
       {{"zorv", "v2"}, {"lib/sub", "sub file v2"}, {"lib/b.so", "b v2"}},
       true,
       "./lib/b.so=b v2\n./lib/sub=sub file v2\n./old/lib/b.so=b v1\n./old/lib/sub/a.so=a v1\n./old/zorv=v1\n"
       "./zorv=v2\n"},
      {"folder to file with a file of the user's in the folder",
       {{"zorv", "v1"}, {"lib/one.so", "one v1"}},
       {{"lib/mine.txt", "mine"}},
       {{"zorv", "v2"}, {"lib", "lib file v2"}},
       false,
       "./lib/mine.txt=mine\n./lib/one.so=one v1\n./zorv=v1\n"},
      {"file to folder",
       {{"zorv", "v1"}, {"lib", "lib file v1"}},
       {{"mine.txt", "mine"}},
       {{"zorv", "v2"}, {"lib/one.so", "one v2"}},
       true,
       "./lib/one.so=one v2\n./mine.txt=mine\n./old/lib=lib file v1\n./old/zorv=v1\n./zorv=v2\n"},
      {"file to folder where the file is the user's",
       {{"zorv", "v1"}},
       {{"lib", "the user's file"}},
       {{"zorv", "v2"}, {"lib/one.so", "one v2"}},
       false,
       "./lib=the user's file\n./zorv=v1\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string inst = work_ + "/layout/";
    run("rm -rf '" + inst + "' && mkdir -p '" + inst + "new'");
    std::string names;
    for (auto const& f : c.previous) {
      spit(inst + f.first, f.second);
      names += " '" + f.first + "'";
    }
    ASSERT_EQ(run("cd '" + inst + "' && sha256sum" + names + " > MANIFEST"), 0);
    for (auto const& f : c.users)
      spit(inst + f.first, f.second);
    names.clear();
    for (auto const& f : c.next) {
      spit(inst + "new/" + f.first, f.second);
      names += " '" + f.first + "'";
    }
    ASSERT_EQ(run("cd '" + inst + "new' && sha256sum" + names + " > MANIFEST && touch " + updateMarkerName),
              0);
    starts_.clear();
    EXPECT_EQ(doUpdate(string((inst + "new/").c_str()), vector<string>(), recorder()), c.installs);
    EXPECT_EQ(starts_.size(), c.installs ? 1u : 0u);
    EXPECT_EQ(listing(inst, "-not -path './new/*' -not -name MANIFEST"), c.after);
    if (!c.installs) {
      for (auto const& f : c.next)
        EXPECT_EQ(slurp(inst + "new/" + f.first), f.second) << "the staged file stays";
    }
    (void)chdir("/");
  }
}

}  // namespace
