/*
 * Fills and resets statistics records and keeps their carrier objects in a collection keyed by
 * socket ID. ReplaceStatistics combines findStatistics and AddStatistics, whose checks therefore
 * apply to it too.
 */
#include "transport/socket_statistics.h"

#include "rtl/exception.h"

void clearSocketStatistics(TClientSocketDeluxeStatisticsRec& statistics) {
  // Assigning a fresh record applies the defaults of the struct, so a field added there later is
  // reset as well.
  statistics = TClientSocketDeluxeStatisticsRec{};
}

TSocketStatistics::TSocketStatistics() : TPostMessageUserData("TSocketStatistics") {}

TSocketStatistics::TSocketStatistics(const TClientSocketDeluxeStatisticsRec& statistics)
    : TPostMessageUserData("TSocketStatistics"), statistics_(statistics) {}

void TSocketStatisticsCollection::AddStatistics(const std::string& socketID,
                                                const IPtr<ISocketStatistics>& statistics) {
  if (socketID.empty())
    throw Exception("(TSocketStatisticsCollection.AddStatistics) The socketID is empty");
  Add(socketID, statistics);
}

bool TSocketStatisticsCollection::findStatistics(const std::string& socketID,
                                                 IPtr<ISocketStatistics>& statistics) {
  // Cleared before any check, so neither a false nor an exception leaves an old object in the
  // caller's hands.
  statistics.reset();
  if (socketID.empty())
    throw Exception("(TSocketStatisticsCollection.findStatistics) The socket ID is empty");
  IPtr<IInterface> intf;
  if (!find(socketID, intf)) return false;
  if (!Supports<ISocketStatistics>(intf.get(), statistics))
    throw Exception(
        "(TSocketStatisticsCollection.findStatistics) The interfaced object found with socket ID "
        "(" +
        socketID + ") is not a socket statistics object.");
  return true;
}

bool TSocketStatisticsCollection::ReplaceStatistics(const std::string& socketID,
                                                    const IPtr<ISocketStatistics>& statistics) {
  if (socketID.empty())
    throw Exception("(TSocketStatisticsCollection.ReplaceStatistics) The socketID is empty");
  // Held across lookup and add, so no other thread can insert the same ID in between and cause a
  // duplicate-key error.
  TLock guard(*this);
  IPtr<ISocketStatistics> existing;
  if (findStatistics(socketID, existing)) {
    TClientSocketDeluxeStatisticsRec record;
    statistics->getStatistics(record);
    // The record is copied into the stored object, so those already holding that object see the
    // new figures, and the passed object is not kept.
    existing->setStatistics(record);
    return true;
  }
  AddStatistics(socketID, statistics);
  return false;
}

bool TSocketStatisticsCollection::removeStatistics(const std::string& socketID) {
  return Remove(socketID, false);
}
