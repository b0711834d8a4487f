// The update window on the headless display against tools/updateserver on loopback, with
// packages made by GNU tar and signed by the openssl command: a signed package is checked,
// marked and handed to its staged copy with the login arguments and the password in the
// environment, and the program ends once; a tampered package, an error reply and a bad version
// text each leave the window open with their status and install nothing; Cancel removes the
// staging folder and ends the program once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "UpdateFixture.h"
#include "base/BaseContext.h"
#include "client/update/UpdatePackage.h"
#include "client/update/UpdateWindow.h"
#include "common/confirm/ToolkitDialogs.h"
#include "gui/control/Toolbar.h"
#include "gui/window/IWindow.h"
#include "gui/window/TopWindow.h"
#include "message/tests/LoopWait.h"
#include "platform/Loop.h"
#include "platform/WinUser.h"
#include "platform/headless/Headless.h"

using namespace update_testing;

namespace {

bool takeQuit() {
  MSG msg{};
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

struct Started {
  std::string program, dir, password;
  std::vector<std::string> args;
};

class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::install();
    context_ = std::make_unique<BaseContext>();
    installToolkitServices();
    work_ = makeTempDir("zuw");
    ASSERT_FALSE(work_.empty());
    install_ = work_ + "/inst/";
    run("mkdir -p '" + install_ + "data'");
    Keys const& keys = Keys::get();
    run("cp " + keys.publicKey + " '" + install_ + "data/update-key.pem'");
    writePackageFiles(work_, {{"zorv", "#!/bin/sh\necho 6.44\n"}, {"lib/part.so", "part"}});
    packAndSign(work_, work_ + "/root/qendrova/6.44/zorv-6.44.tgz", keys.privateKey);
    // The same package with one byte changed after signing.
    std::string bytes = slurp(work_ + "/root/qendrova/6.44/zorv-6.44.tgz");
    bytes[bytes.size() / 2] ^= 0x20;
    spit(work_ + "/root/qendrova/6.45/zorv-6.45.tgz", bytes);
    run("cp '" + work_ + "/root/qendrova/6.44/zorv-6.44.tgz.sig' '" + work_ +
        "/root/qendrova/6.45/zorv-6.45.tgz.sig'");
    server_ = std::make_unique<UpdateServer>(work_ + "/root", "");
    ASSERT_GT(server_->port(), 0);
  }
  void TearDown() override {
    window_ = nullptr;
    platform::pumpUntilIdle();
    while (takeQuit()) {
    }
    server_.reset();
    context_.reset();
    run("rm -rf '" + work_ + "'");
  }

  void open(std::string const& version) {
    UpdateRequest r;
    r.version = string(version.c_str());
    r.connectArgs.push_back("--connect");
    r.connectArgs.push_back("127.0.0.1:8291");
    r.connectArgs.push_back("admin");
    r.password = "s3cret";
    r.programDir = string(install_.c_str());
    r.useProgramSettings = false;
    r.settings.updateHost = "127.0.0.1";
    r.settings.updatePort = uint16_t(server_->port());
    r.settings.updateKey = "data/update-key.pem";
    r.start = [this](string const& program, vector<string> const& args, string const& dir) {
      Started s{
          program.c_str(), dir.c_str(), std::getenv("ZORV_PASSWORD") ? std::getenv("ZORV_PASSWORD") : "", {}};
      for (string const& a : args)
        s.args.push_back(a.c_str());
      started_.push_back(s);
      return true;
    };
    window_ = new class UpdateWindow(r, [this] { ++ends_; });
    ASSERT_NE(window_->window(), nullptr);
  }
  std::string status() { return window_->status()->status.c_str(); }
  // Runs the loop until the status stops changing into one of the download's own states.
  void settle() {
    EXPECT_TRUE(testing_transport::runUntil([this] {
      std::string s = status();
      return ends_ > 0 || !(s.rfind("resolving", 0) == 0 || s.rfind("connecting", 0) == 0 ||
                            s.rfind("downloading", 0) == 0);
    }));
  }

  std::unique_ptr<BaseContext> context_;
  std::unique_ptr<UpdateServer> server_;
  std::string work_, install_;
  // "class": the Win32 call of the same name hides the type.
  ref_ptr<class UpdateWindow> window_;
  std::vector<Started> started_;
  int ends_ = 0;
};

TEST_F(UpdateWindowTest, ASignedPackageIsHandedToItsCheckedCopy) {
  open("6.44");
  EXPECT_EQ(status().rfind("resolving 127.0.0.1", 0) == 0 || status().rfind("connecting", 0) == 0, true);
  settle();
  ASSERT_EQ(started_.size(), 1u) << status();
  EXPECT_EQ(started_[0].program, install_ + "new/zorv");
  EXPECT_EQ(started_[0].dir, install_ + "new/");
  EXPECT_EQ(started_[0].args,
            (std::vector<std::string>{"--do-update", "--connect", "127.0.0.1:8291", "admin"}));
  EXPECT_EQ(started_[0].password, "s3cret");
  EXPECT_EQ(std::getenv("ZORV_PASSWORD"), nullptr);
  EXPECT_TRUE(present(install_ + "new/" + updateMarkerName));
  EXPECT_EQ(slurp(install_ + "new/lib/part.so"), "part");
  platform::pumpUntilIdle();
  // The install ends the program, and the window's end afterwards does not end it again.
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(takeQuit());
  EXPECT_FALSE(takeQuit());
  EXPECT_TRUE(present(install_ + "new/zorv"));  // kept for the hand-over
  std::string log = server_->log();
  EXPECT_NE(log.find("GET /qendrova/6.44/zorv-6.44.tgz 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /qendrova/6.44/zorv-6.44.tgz.sig 200"), std::string::npos) << log;
}

TEST_F(UpdateWindowTest, FaultsLeaveTheWindowWithItsStatusAndInstallNothing) {
  struct Case {
    char const* version;
    std::string status;
  };
  const Case cases[] = {
      {"6.45", "the package could not be verified: the package signature does not verify"},
      {"6.46", "bad http response from cloud: status 404"},
      {"6.44\r\nX: y", "the server reported the version \"6.44\r\nX: y\", which is no version number"},
      {"../6.44", "the server reported the version \"../6.44\", which is no version number"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.version);
    open(c.version);
    settle();
    EXPECT_EQ(status(), c.status);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(ends_, 0);
    EXPECT_FALSE(present(install_ + "new/" + updateMarkerName));
    EXPECT_FALSE(present(install_ + "new/zorv"));
    EXPECT_TRUE(IsWindow(window_->window()->getHandle()));
    // Cancel: the staging folder goes and the program ends, once.
    window_->toolbar()->click(1);
    platform::pumpUntilIdle();
    EXPECT_FALSE(present(install_ + "new"));
    EXPECT_EQ(ends_, 1);
    EXPECT_TRUE(takeQuit());
    ends_ = 0;
    window_ = nullptr;
  }
  // Only the two package requests reached the server: the bad version texts sent nothing.
  std::string log = server_->log();
  EXPECT_EQ(log.find("X: y"), std::string::npos);
  EXPECT_EQ(log.find(".."), std::string::npos);
}

TEST_F(UpdateWindowTest, AnOlderVersionWaitsForTheUsersAnswer) {
  open("6.40");
  platform::pumpUntilIdle();
  EXPECT_EQ(status(), "waiting for an answer");
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(present(install_ + "new"));
  // Nothing was asked of the update server.
  EXPECT_EQ(server_->log(), "");
  window_->toolbar()->click(1);
  platform::pumpUntilIdle();
  EXPECT_EQ(ends_, 1);
}

TEST(UpdateRequestTest, LoginArgumentsForTheNewCopy) {
  struct Case {
    char const* user;
    bool secure;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"admin", true, {"--connect", "10.0.0.1:8291", "admin", "--secure"}},
      {"", false, {"--connect", "10.0.0.1:8291", ""}},
  };
  for (Case const& c : cases) {
    UpdateRequest r = updateRequestFor("6.44", "10.0.0.1", 8291, c.user, "pw", c.secure);
    std::vector<std::string> args;
    for (string const& a : r.connectArgs)
      args.push_back(a.c_str());
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(std::string(r.version.c_str()), "6.44");
    EXPECT_EQ(std::string(r.password.c_str()), "pw");
  }
}

}  // namespace
