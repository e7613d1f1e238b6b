#pragma once
// The statistics of one socket connection (TClientSocketDeluxeStatisticsRec), the posted object
// that carries them (ISocketStatistics, message 1175) and the locked collection socket ID ->
// statistics object. The record and object belong to one thread at a time; the collection
// locks every operation and may be used from any thread. None of them touches a socket.
#include <cstdint>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/keyed_containers.h"
#include "plat/socket_state.h"
#include "rtl/datetime.h"

struct TClientSocketDeluxeStatisticsRec {
  std::string name;
  std::string socketID;
  TSocketState state = wsInvalidState;
  int64_t bufferedByteCountToSend = 0;
  double avgSendThroughput = 0;  // bytes per second
  int64_t pendingByteCountToReceive = 0;
  double avgReceiveThroughput = 0;  // bytes per second
  TDateTime timeOfLastSend = 0;
  TDateTime timeOfLastReceipt = 0;
  int32_t numSendOperations = 0;
  int32_t numReceiveCalls = 0;
};

// Empty name and ID, every other field 0.
void clearSocketStatistics(TClientSocketDeluxeStatisticsRec& statistics);

class ISocketStatistics : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISocketStatistics, "{BED4DCEA-841D-4EED-97C1-697211166BAB}")
  virtual void getStatistics(TClientSocketDeluxeStatisticsRec& statistics) = 0;
  virtual void setStatistics(const TClientSocketDeluxeStatisticsRec& statistics) = 0;
};

// Object name "TSocketStatistics"; holds a copy of the record.
class TSocketStatistics : public TPostMessageUserData, public virtual ISocketStatistics {
 public:
  RTL_CLASS_NAME(TSocketStatistics, TPostMessageUserData)
  TSocketStatistics();
  explicit TSocketStatistics(const TClientSocketDeluxeStatisticsRec& statistics);

  void getStatistics(TClientSocketDeluxeStatisticsRec& statistics) override {
    statistics = statistics_;
  }
  void setStatistics(const TClientSocketDeluxeStatisticsRec& statistics) override {
    statistics_ = statistics;
  }

 private:
  TClientSocketDeluxeStatisticsRec statistics_;
};

class TSocketStatisticsCollection : public TStringListForInterfaces {
 public:
  RTL_CLASS_NAME(TSocketStatisticsCollection, TStringListForInterfaces)

  // An empty ID raises; an ID present raises the base's duplicate-key error.
  void AddStatistics(const std::string& socketID, const IPtr<ISocketStatistics>& statistics);
  // False and nil when absent; an entry that is no statistics object raises.
  bool findStatistics(const std::string& socketID, IPtr<ISocketStatistics>& statistics);
  // True: the record was copied into the existing object; false: the object was added.
  bool ReplaceStatistics(const std::string& socketID, const IPtr<ISocketStatistics>& statistics);
  bool removeStatistics(const std::string& socketID);
};
