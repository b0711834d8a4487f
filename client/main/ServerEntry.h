// ServerEntry: the main window's connection settings (the server to connect to) and the list of
// saved servers, which are told apart by address and user name.
#pragma once

#include <cstdint>

#include "base/OldMessage.h"
#include "base/RefPtr.h"
#include "common/mirror/LocalEnum.h"
#include "common/object/BaseObject.h"
#include "common/session/PasswordVault.h"
#include "common/session/ServerInfo.h"
#include "runtime/Vector.h"

class ServerEntry : public BaseObject {
 public:
  ServerEntry();

  // A server's settings with this program's defaults. A password is remembered only when the
  // user ticks "Remember Password": remembering by default kept passwords in files nobody
  // meant to keep them in.
  static ServerInfo* newServerInfo();

  // The current settings saved under their (address, user name): an equal saved server takes
  // them (its listeners hear "changed"), otherwise they are added as a new one.
  void saveCurrent(PasswordVault& vault);
  // Removes the saved servers of these ids; unknown ids are skipped.
  void removeServers(vector<uint32_t> const& ids);
  // Copies a saved server into the current settings; false for an unknown id. A server without
  // a remembered password leaves the password empty: keeping the one typed before would send
  // one server's password to another.
  bool selectServer(uint32_t id, PasswordVault& vault);
  // Other current settings (the "--connect" server); the saved servers stay, so that a
  // "--connect" start does not drop them from the views file.
  void takeCurrentFrom(ServerInfo const& other);
  // Saved servers in list order as settings, and back (ids from 1 in that order).
  vector<OldMessage> saveServers(PasswordVault& vault) const;
  void loadServers(vector<OldMessage> const& settings, PasswordVault& vault);

  ref_ptr<ServerInfo> info;
  bool connectRequested = false;
  ref_ptr<LocalEnum<ServerInfo>> servers;

 protected:
  ~ServerEntry() override = default;
};

// The vault of remembered server passwords: its key file "zorv.key" lies in the data directory
// beside the views file (made again when the data directory changes, as tests do).
PasswordVault& serverPasswordVault();
