/*
 * Satisfies code that needs a carrier when a test does not care what is sent: the three sends
 * answer true and a disconnect has no effect. It keeps no state, so a test cannot read back what
 * was called.
 */
#pragma once
// A carrier that accepts everything and sends nothing.
#include <string>

#include "transport/tiny_socket_interfaces.h"

class StubCarrier : public TInterfacedObject, public virtual ITinySocketInterface, public TObject {
 public:
  RTL_CLASS_NAME(StubCarrier, TObject)
  void disconnectRemoteClient(const TExtendedResourceID&) override {}
  bool sendErrorToRemoteClient(const std::string&, const std::string&, const TExtendedResourceID&,
                               bool) override {
    return true;
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID&, const std::string&) override {
    return true;
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID&, const std::string&) override {
    return true;
  }
  // Still true after a disconnect of the same ID, since no connections are tracked.
  bool hasConnectionForResourceID(const TExtendedResourceID&) override { return true; }
  TObject* getObjectInstance() override { return this; }
};
