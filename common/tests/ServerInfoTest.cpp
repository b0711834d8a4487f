// Server entries: defaults, their settings form, and the remembered password, which is stored
// only when remembered, only encrypted under a private per-user key, and read back through it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/session/PasswordVault.h"
#include "common/session/ServerInfo.h"
#include "message/tests/TransportFakes.h"

namespace {

using testing_transport::CoutCapture;

class ServerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zorv-serverinfo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    keyPath_ = dir_ + "/key";
  }
  void TearDown() override {
    ::unlink(keyPath_.c_str());
    ::unlink((dir_ + "/elsewhere").c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_, keyPath_;
  CoutCapture log_;
};

TEST_F(ServerInfoTest, NewEntryAndEmptySettingsGiveTheDefaults) {
  PasswordVault vault(keyPath_.c_str());
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    ref_ptr<ServerInfo> info = new ServerInfo;
    if (loaded)
      info->load(OldMessage(), vault);
    EXPECT_EQ(info->mode, 2u);
    EXPECT_EQ(info->address, "localhost");
    EXPECT_EQ(info->port, 8291u);
    EXPECT_EQ(info->userName, "admin");
    EXPECT_EQ(info->password, "");
    EXPECT_TRUE(info->rememberPassword);
    EXPECT_EQ(info->comment, "");
    EXPECT_EQ(info->getId(), BaseObject::noId);
  }
}

TEST_F(ServerInfoTest, SettingsRoundTripWithTheKeysOfTheForm) {
  PasswordVault vault(keyPath_.c_str());
  ref_ptr<ServerInfo> info = new ServerInfo;
  info->mode = 1;
  info->address = "10.1.2.3";
  info->port = 18291;
  info->userName = "ops";
  info->password = "s3cret pass";
  info->comment = "lab";
  OldMessage saved = info->save(vault);
  EXPECT_EQ(saved.getU32("mode"), 1u);
  EXPECT_EQ(saved.getString("address"), "10.1.2.3");
  EXPECT_EQ(saved.getU32("newport"), 18291u);
  EXPECT_EQ(saved.getString("username"), "ops");
  EXPECT_TRUE(saved.getBool("rememberPassword"));
  EXPECT_EQ(saved.getString("comment"), "lab");
  // The password is there, but not in the clear.
  string stored = saved.getString("password");
  EXPECT_TRUE(PasswordVault::isProtected(stored));
  EXPECT_EQ(std::string(stored.c_str()).find("s3cret"), std::string::npos);
  // A second save of the same password writes another text (a new nonce).
  EXPECT_NE(info->save(vault).getString("password"), stored);
  ref_ptr<ServerInfo> back = new ServerInfo;
  PasswordVault again(keyPath_.c_str());
  back->load(saved, again);
  EXPECT_EQ(back->mode, 1u);
  EXPECT_EQ(back->address, "10.1.2.3");
  EXPECT_EQ(back->port, 18291u);
  EXPECT_EQ(back->userName, "ops");
  EXPECT_EQ(back->password, "s3cret pass");
  EXPECT_EQ(back->comment, "lab");
  // The key is a private file of 32 bytes.
  struct stat st;
  ASSERT_EQ(::stat(keyPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(ServerInfoTest, APasswordNotRememberedIsNeitherStoredNorLoaded) {
  PasswordVault vault(keyPath_.c_str());
  ref_ptr<ServerInfo> info = new ServerInfo;
  info->password = "pw";
  info->rememberPassword = false;
  OldMessage saved = info->save(vault);
  EXPECT_EQ(saved.find("password"), nullptr);
  EXPECT_FALSE(saved.getBool("rememberPassword", true));
  ref_ptr<ServerInfo> back = new ServerInfo;
  back->load(saved, vault);
  EXPECT_EQ(back->password, "");
  EXPECT_FALSE(back->rememberPassword);
  // Settings that say "not remembered" but carry a password anyway: it is not taken.
  OldMessage planted = saved;
  planted.setString("password", "leftover");
  ref_ptr<ServerInfo> third = new ServerInfo;
  third->load(planted, vault);
  EXPECT_EQ(third->password, "");
  // Turning remembering off drops the stored password at the next save.
  info->rememberPassword = true;
  EXPECT_NE(info->save(vault).find("password"), nullptr);
  info->rememberPassword = false;
  EXPECT_EQ(info->save(vault).find("password"), nullptr);
}

TEST_F(ServerInfoTest, APasswordInTheClearLoadsAndIsSavedProtected) {
  PasswordVault vault(keyPath_.c_str());
  OldMessage old;
  old.setString("password", "plain old");
  old.setBool("rememberPassword", true);
  ref_ptr<ServerInfo> info = new ServerInfo;
  info->load(old, vault);
  EXPECT_EQ(info->password, "plain old");
  OldMessage saved = info->save(vault);
  EXPECT_TRUE(PasswordVault::isProtected(saved.getString("password")));
  ref_ptr<ServerInfo> back = new ServerInfo;
  back->load(saved, vault);
  EXPECT_EQ(back->password, "plain old");
}

// Passwords kept in the clear by older settings are taken as they stand, also when they begin
// like the sealed form or are a sealed text of another key: only the mark save writes makes a
// value sealed.
TEST_F(ServerInfoTest, PlainPasswordsThatLookSealedAreTakenAsTheyStand) {
  PasswordVault vault(keyPath_.c_str());
  string sealed, error;
  ASSERT_TRUE(vault.protect(string("pw"), sealed, error)) << error.c_str();
  std::string const plains[] = {"zv1:", "zv1:hello", "zv1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                sealed.c_str()};
  for (std::string const& plain : plains) {
    SCOPED_TRACE(plain);
    OldMessage old;
    old.setString("password", string(plain.c_str()));
    old.setBool("rememberPassword", true);
    ref_ptr<ServerInfo> info = new ServerInfo;
    info->load(old, vault);
    EXPECT_EQ(std::string(info->password.c_str()), plain);
    // Saved again it is sealed, and reads back as the same text.
    OldMessage saved = info->save(vault);
    EXPECT_TRUE(saved.getBool("passwordSealed"));
    ref_ptr<ServerInfo> back = new ServerInfo;
    back->load(saved, vault);
    EXPECT_EQ(std::string(back->password.c_str()), plain);
  }
}

TEST_F(ServerInfoTest, DamagedOrForeignProtectedValuesAreRefused) {
  PasswordVault vault(keyPath_.c_str());
  string sealed, error;
  ASSERT_TRUE(vault.protect(string("pw"), sealed, error)) << error.c_str();
  struct Case {
    char const* name;
    std::string stored;
  };
  std::string flipped(sealed.c_str());
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  Case cases[] = {
      {"one character changed", flipped},
      {"cut short", std::string(sealed.c_str()).substr(0, 12)},
      {"not base64", "zv1:!!!!!!!!"},
      {"no bytes", "zv1:AAAA"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    string out("unchanged");
    EXPECT_FALSE(vault.unprotect(string(c.stored.c_str()), out, error));
    EXPECT_EQ(out, "unchanged");
    OldMessage settings;
    settings.setString("password", string(c.stored.c_str()));
    settings.setBool("passwordSealed", true);
    ref_ptr<ServerInfo> info = new ServerInfo;
    info->password = "before";
    info->load(settings, vault);
    EXPECT_EQ(info->password, "before");
  }
  // Another user's key (another file) cannot read it.
  ::unlink(keyPath_.c_str());
  PasswordVault other(keyPath_.c_str());
  string ignored;
  ASSERT_TRUE(other.protect(string("x"), ignored, error));
  string out;
  EXPECT_FALSE(other.unprotect(sealed, out, error));
}

TEST_F(ServerInfoTest, AKeyFileOthersCouldReadOrALinkIsNotUsed) {
  {
    // Readable by the group.
    PasswordVault vault(keyPath_.c_str());
    string sealed, error;
    ASSERT_TRUE(vault.protect(string("pw"), sealed, error));
    ASSERT_EQ(::chmod(keyPath_.c_str(), 0640), 0);
    PasswordVault loose(keyPath_.c_str());
    string out;
    EXPECT_FALSE(loose.unprotect(sealed, out, error));
    EXPECT_FALSE(loose.protect(string("pw"), out, error));
    ref_ptr<ServerInfo> info = new ServerInfo;
    info->password = "pw";
    EXPECT_EQ(info->save(loose).find("password"), nullptr);
    ::unlink(keyPath_.c_str());
  }
  {
    // A link in place of the key file, pointing at a file of its own.
    std::string target = dir_ + "/elsewhere";
    FILE* f = std::fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789abcdef0123456789abcdef", f);
    std::fclose(f);
    ::chmod(target.c_str(), 0600);
    ASSERT_EQ(::symlink(target.c_str(), keyPath_.c_str()), 0);
    PasswordVault linked(keyPath_.c_str());
    string out, error;
    EXPECT_FALSE(linked.protect(string("pw"), out, error));
  }
}

}  // namespace
