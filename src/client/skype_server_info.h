#pragma once
// TSkypeServerInfoCollection: the driving screen's small table of the user's remote servers and
// the Skype online status of each server's account (0 unknown to 8 logged out, as the Skype
// link's status codes). Items keep the order they were added; a name is unique without regard
// to letter case (Windows-1252 letters above 0x7F included).
// Any thread: every operation holds the collection's re-entrant lock for its whole length. It
// never reaches Skype itself: the statuses are set by whoever reads them from the link.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "plat/critical_section.h"

// One server: its name as added (trimmed) and its online status, 0 until set.
class TSkypeServerInfo {
 public:
  explicit TSkypeServerInfo(std::string serverName) : serverName_(std::move(serverName)) {}
  const std::string& serverName() const { return serverName_; }
  uint8_t onlineStatus() const { return onlineStatus_; }
  void setOnlineStatus(uint8_t status) { onlineStatus_ = status; }

 private:
  std::string serverName_;
  uint8_t onlineStatus_ = 0;
};

class TSkypeServerInfoCollection {
 public:
  TSkypeServerInfoCollection() = default;
  TSkypeServerInfoCollection(const TSkypeServerInfoCollection&) = delete;
  TSkypeServerInfoCollection& operator=(const TSkypeServerInfoCollection&) = delete;

  // The first item whose name equals the name without regard to case; nullptr when none. The
  // item stays the collection's and lives until clearServers.
  TSkypeServerInfo* findServer(const std::string& serverName);
  // Appends the trimmed name with status 0. Empty after trimming raises
  // "(TSkypeServerInfoCollection.add) The server name is empty."; a name already present raises
  // "(TSkypeServerInfoCollection.add) Duplicate server name: <name>".
  void add(const std::string& serverName);
  // add for each name in order; the first failure stops there, the names before it stay.
  void addServerNames(const TDynamicStringArray& serverNames);
  void clearServers();
  // An absent name raises "(TSkypeServerInfoCollection.getOnlineStatus) Invalid server name: "
  // followed by the name.
  uint8_t getOnlineStatus(const std::string& serverName);
  // An absent name changes nothing.
  void setOnlineStatus(const std::string& serverName, uint8_t status);
  // An absent name raises "(TSkypeServerInfoCollection.doSetOnlineStatus) Invalid server name: "
  // followed by the name when raiseWhenAbsent, else changes nothing.
  void doSetOnlineStatus(const std::string& serverName, uint8_t status, bool raiseWhenAbsent);

  // The names in list order.
  TDynamicStringArray serverNames();
  int count();

 private:
  TCriticalSection lock_;
  std::vector<std::unique_ptr<TSkypeServerInfo>> servers_;
};
