// ServerInfo: defaults and the settings form of one server entry.
#include "common/session/ServerInfo.h"

#include "common/session/PasswordVault.h"
#include "runtime/Ostream.h"

namespace {

// Written beside "password" when the value is in the vault's sealed form.
constexpr char sealedKey[] = "passwordSealed";

}  // namespace

ServerInfo::ServerInfo() = default;

OldMessage ServerInfo::save(PasswordVault& vault) const {
  OldMessage out;
  out.setU32("mode", mode);
  out.setString("address", address);
  out.setU32("newport", port);
  out.setString("username", userName);
  if (rememberPassword) {
    string stored, error;
    if (vault.protect(password, stored, error)) {
      out.setString("password", stored);
      out.setBool(sealedKey, true);
    } else
      cout << "ServerInfo: password not stored: " << error << '\n';
  }
  out.setBool("rememberPassword", rememberPassword);
  out.setString("comment", comment);
  return out;
}

void ServerInfo::load(OldMessage const& settings, PasswordVault& vault) {
  mode = settings.getU32("mode", mode);
  address = settings.getString("address", address);
  port = settings.getU32("newport", port);
  userName = settings.getString("username", userName);
  rememberPassword = settings.getBool("rememberPassword", rememberPassword);
  // An entry that does not remember its password has none stored: a "password" key there is a
  // leftover (or planted) and is not taken.
  if (rememberPassword) {
    if (string const* stored = settings.find("password")) {
      // Only the mark that save writes beside a sealed value makes it one: a password kept in
      // the clear by an older version that happened to begin like the sealed form was taken
      // for one, failed to open and was lost.
      if (!settings.getBool(sealedKey, false)) {
        password = *stored;
      } else {
        string plain, error;
        if (vault.unprotect(*stored, plain, error))
          password = plain;
        else
          cout << "ServerInfo: stored password unreadable: " << error << '\n';
      }
    }
  }
  comment = settings.getString("comment", comment);
}
