// ServerEntry: saving, removing and selecting saved servers.
#include "client/main/ServerEntry.h"

#include <memory>

#include "common/files/FileTool.h"

// Keeps one set of current connection settings beside a list of saved ones. Saving and selecting
// write one side to a message and load it into the other with the same password vault, so the two
// sides stay separate objects. Loading the list replaces it whole and counts the ids afresh.
ServerEntry::ServerEntry() : info(newServerInfo()), servers(new LocalEnum<ServerInfo>) {}

ServerInfo* ServerEntry::newServerInfo() {
  auto* made = new ServerInfo;
  made->rememberPassword = false;
  return made;
}

void ServerEntry::saveCurrent(PasswordVault& vault) {
  OldMessage settings = info->save(vault);
  for (BaseObject* o = servers->next(nullptr); o; o = servers->next(o)) {
    auto* saved = static_cast<ServerInfo*>(o);
    // The port is not compared: the same address and user name with another port updates this
    // entry instead of adding a second one.
    if (saved->address == info->address && saved->userName == info->userName) {
      saved->load(settings, vault);
      // A password no longer remembered is not kept in the saved entry either.
      if (!saved->rememberPassword)
        saved->password = string();
      // Fired last, so listeners see the entry with its password already settled.
      servers->fire(enum_change::changed, saved);
      return;
    }
  }
  ref_ptr<ServerInfo> added = newServerInfo();
  added->load(settings, vault);
  (void)servers->add(added);
}

void ServerEntry::removeServers(vector<uint32_t> const& ids) {
  for (uint32_t id : ids)
    servers->remove(id);
}

bool ServerEntry::selectServer(uint32_t id, PasswordVault& vault) {
  ServerInfo* saved = servers->find(id);
  if (!saved)
    return false;
  info->load(saved->save(vault), vault);
  if (!saved->rememberPassword)
    info->password = string();
  return true;
}

void ServerEntry::takeCurrentFrom(ServerInfo const& from) {
  info->mode = from.mode;
  info->address = from.address;
  info->port = from.port;
  info->userName = from.userName;
  info->password = from.password;
  info->rememberPassword = from.rememberPassword;
  info->comment = from.comment;
}

vector<OldMessage> ServerEntry::saveServers(PasswordVault& vault) const {
  vector<OldMessage> out;
  for (BaseObject* o = servers->next(nullptr); o; o = servers->next(o))
    out.push_back(static_cast<ServerInfo*>(o)->save(vault));
  return out;
}

void ServerEntry::loadServers(vector<OldMessage> const& settings, PasswordVault& vault) {
  servers->clear();
  uint32_t id = 1;
  for (OldMessage const& one : settings) {
    ref_ptr<ServerInfo> saved = newServerInfo();
    saved->load(one, vault);
    // Ids follow the position, not the earlier ids: if entries 1 and 3 were saved, they come back
    // as 1 and 2.
    saved->setId(id++);
    (void)servers->add(saved);
  }
}

PasswordVault& serverPasswordVault() {
  static std::unique_ptr<PasswordVault>* vault = new std::unique_ptr<PasswordVault>;
  string path = dataDirectory() + "zorv.key";
  // A changed path destroys the previous vault, so a reference from an earlier call must not be
  // kept across a change of data directory.
  if (!*vault || (*vault)->keyPath() != path)
    vault->reset(new PasswordVault(path));
  return **vault;
}
