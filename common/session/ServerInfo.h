// ServerInfo: how to reach and log in to one server (mode, address, port, user, password,
// whether the password is remembered, a comment), and its form in the views file's settings.
#pragma once

#include <cstdint>

#include "base/OldMessage.h"
#include "common/object/BaseObject.h"
#include "runtime/String.h"

class PasswordVault;

class ServerInfo : public BaseObject {
 public:
  static constexpr uint32_t modePlain = 1;
  static constexpr uint32_t modeTls = 2;
  static constexpr uint32_t defaultPort = 8291;

  ServerInfo();

  // The settings form. "password" is written only when the password is remembered, and then
  // only in the vault's protected form, marked by "passwordSealed"; when the vault cannot
  // protect it, it is left out (and logged) rather than written in the clear.
  OldMessage save(PasswordVault& vault) const;
  // Each field from its key when present. A remembered password marked sealed is read back
  // through the vault (a damaged one is refused); an unmarked value is one kept in the clear by
  // older settings, whatever it looks like, taken as it is and written protected by the next
  // save. When the stored entry says the password is not remembered, a "password" key is
  // ignored.
  void load(OldMessage const& settings, PasswordVault& vault);

  uint32_t mode = modeTls;
  string address{"localhost"};
  uint32_t port = defaultPort;
  string userName{"admin"};
  string password;
  bool rememberPassword = true;
  string comment;

 protected:
  ~ServerInfo() override = default;
};
