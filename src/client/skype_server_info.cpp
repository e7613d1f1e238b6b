/*
 * Keeps servers in a vector of owned items and finds them by a linear, case-blind search that the
 * other name-based operations share. Those operations take the lock and then call findServer or
 * add, which take it again, so the lock must stay re-entrant.
 */
#include "client/skype_server_info.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TSkypeServerInfo* TSkypeServerInfoCollection::findServer(const std::string& serverName) {
  TCriticalSectionGuard hold(lock_);
  for (const std::unique_ptr<TSkypeServerInfo>& server : servers_)
    if (AnsiSameText(server->serverName(), serverName)) return server.get();
  return nullptr;
}

void TSkypeServerInfoCollection::add(const std::string& serverName) {
  TCriticalSectionGuard hold(lock_);
  // Trimming comes before both checks: " Bob " is stored as "Bob", a later "bob" counts as a
  // duplicate, and a name of blanks only is refused as empty.
  const std::string name = Trim(serverName);
  if (name.empty()) throw Exception("(TSkypeServerInfoCollection.add) The server name is empty.");
  if (findServer(name))
    throw Exception("(TSkypeServerInfoCollection.add) Duplicate server name: " + name);
  servers_.push_back(std::make_unique<TSkypeServerInfo>(name));
}

void TSkypeServerInfoCollection::addServerNames(const TDynamicStringArray& serverNames) {
  // Held across the loop, so that another thread cannot see or change the list between two names
  // of the batch.
  TCriticalSectionGuard hold(lock_);
  for (const std::string& name : serverNames) add(name);
}

void TSkypeServerInfoCollection::clearServers() {
  TCriticalSectionGuard hold(lock_);
  servers_.clear();
}

uint8_t TSkypeServerInfoCollection::getOnlineStatus(const std::string& serverName) {
  TCriticalSectionGuard hold(lock_);
  TSkypeServerInfo* server = findServer(serverName);
  // An absent name cannot be answered with 0, because 0 is also the status of a listed server that
  // has not been set yet.
  if (!server)
    throw Exception("(TSkypeServerInfoCollection.getOnlineStatus) Invalid server name: " +
                    serverName);
  return server->onlineStatus();
}

void TSkypeServerInfoCollection::setOnlineStatus(const std::string& serverName, uint8_t status) {
  // The quiet form: a status that arrives for a server no longer in the list is dropped.
  doSetOnlineStatus(serverName, status, false);
}

void TSkypeServerInfoCollection::doSetOnlineStatus(const std::string& serverName, uint8_t status,
                                                   bool raiseWhenAbsent) {
  TCriticalSectionGuard hold(lock_);
  TSkypeServerInfo* server = findServer(serverName);
  if (server) {
    server->setOnlineStatus(status);
    return;
  }
  if (raiseWhenAbsent)
    throw Exception("(TSkypeServerInfoCollection.doSetOnlineStatus) Invalid server name: " +
                    serverName);
}

TDynamicStringArray TSkypeServerInfoCollection::serverNames() {
  TCriticalSectionGuard hold(lock_);
  TDynamicStringArray names;
  for (const std::unique_ptr<TSkypeServerInfo>& server : servers_)
    names.push_back(server->serverName());
  return names;
}

int TSkypeServerInfoCollection::count() {
  TCriticalSectionGuard hold(lock_);
  return int(servers_.size());
}
