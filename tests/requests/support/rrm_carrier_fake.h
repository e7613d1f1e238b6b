/*
 * Sends are written down rather than delivered, and they always report success: each adds a line
 * to `calls` and its payload to `frames`, and an error also adds to `logTexts`. A disconnect adds
 * only its line to `calls`. The send methods do not consult `known`; that set only answers
 * hasConnectionForResourceID, so the test has to fill it before a caller can find a peer here.
 */
#pragma once
// A carrier that knows the resource IDs it was given and records what it was asked to send,
// standing in for the job-server socket server or a local tiny socket. Not counted: the test
// owns it. Test thread only.
#include <set>
#include <string>
#include <vector>

#include "foundation/records/identity_records.h"
#include "rtl/object.h"
#include "transport/tiny_socket_interfaces.h"

namespace rrmtest {

class FakeCarrier : public TObject, public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(FakeCarrier, TObject)
  explicit FakeCarrier(std::string name) : name(std::move(name)) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    // Only these two interfaces are granted; a refusal leaves the caller's pointer null.
    if (iid != IInterface::IID && iid != ITinySocketInterface::IID) return E_NOINTERFACE;
    *obj = static_cast<ITinySocketInterface*>(this);
    return S_OK;
  }
  // The fixed count means that an IPtr to this object never frees it, so the object must outlive
  // its holders.
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  void disconnectRemoteClient(const TExtendedResourceID& id) override {
    calls.push_back(name + " disconnect " + id.resourceID);
  }
  bool sendErrorToRemoteClient(const std::string& pipeMessage, const std::string& errorLogText,
                               const TExtendedResourceID& id, bool closeConnection) override {
    // Name "peer", ID "PEER" and closeConnection true give "peer error PEER close"; no separate
    // disconnect line follows.
    calls.push_back(name + " error " + id.resourceID + (closeConnection ? " close" : ""));
    frames.push_back(pipeMessage);
    logTexts.push_back(errorLogText);
    return true;
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& id,
                                     const std::string& pipeMessage) override {
    calls.push_back(name + " pipe " + id.resourceID);
    frames.push_back(pipeMessage);
    return true;
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& id,
                                          const std::string& message) override {
    calls.push_back(name + " broadcast " + id.resourceID);
    frames.push_back(message);
    return true;
  }
  bool hasConnectionForResourceID(const TExtendedResourceID& id) override {
    return known.count(id.resourceID) > 0;
  }
  TObject* getObjectInstance() override { return this; }

  std::string name;
  std::set<std::string> known;
  std::vector<std::string> calls;
  std::vector<std::string> frames;
  // Filled by errors alone, so its indexes differ from those of `frames` once a pipe or broadcast
  // message was sent.
  std::vector<std::string> logTexts;
};

}  // namespace rrmtest
