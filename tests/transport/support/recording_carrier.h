#pragma once
// RecordingCarrier: a counted carrier that accepts every call, records it in order and answers
// `result` to each send, standing in for a connection a frame arrived on. The test thread only;
// it sends nothing anywhere.
#include <atomic>
#include <string>
#include <vector>

#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/tiny_socket_interfaces.h"

// One call the carrier saw.
struct CarrierCall {
  std::string kind;      // "disconnect", "error", "pipe" or "broadcast"
  std::string resource;  // extendedResourceIDToString of the target
  std::string text;
  std::string logText;
  bool closeConnection = false;
};

class RecordingCarrier : public TInterfacedObject,
                         public virtual ITinySocketInterface,
                         public TObject {
 public:
  RTL_CLASS_NAME(RecordingCarrier, TObject)
  // `deaths`, when given, counts the carrier's end.
  explicit RecordingCarrier(std::atomic<int>* deaths = nullptr) : deaths_(deaths) {}

  void disconnectRemoteClient(const TExtendedResourceID& id) override {
    calls.push_back({"disconnect", extendedResourceIDToString(id), "", "", false});
  }
  bool sendErrorToRemoteClient(const std::string& pipeMessage, const std::string& errorLogText,
                               const TExtendedResourceID& id, bool closeConnection) override {
    calls.push_back(
        {"error", extendedResourceIDToString(id), pipeMessage, errorLogText, closeConnection});
    return result;
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& id,
                                     const std::string& pipeMessage) override {
    calls.push_back({"pipe", extendedResourceIDToString(id), pipeMessage, "", false});
    return result;
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& id,
                                          const std::string& message) override {
    calls.push_back({"broadcast", extendedResourceIDToString(id), message, "", false});
    return result;
  }
  bool hasConnectionForResourceID(const TExtendedResourceID&) override { return true; }
  TObject* getObjectInstance() override { return this; }

  std::vector<CarrierCall> calls;
  bool result = true;  // what every send answers

 protected:
  ~RecordingCarrier() override {
    if (deaths_) deaths_->fetch_add(1);
  }

 private:
  std::atomic<int>* deaths_;
};
