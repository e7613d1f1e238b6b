#pragma once
// The comm manager's objects of the active Skype calls: per call its ID, the partner's handle
// once known, the local TCP ports its sound is routed to, and an identity (an extended resource
// ID and a request chainlet) under which request steps belong to the call, so that ending the
// call fails every request that waited on it. The collection keeps the calls in order of
// arrival, a call ID at most once.
//
// GUI thread only (the comm manager's thread): nothing is locked. They send nothing to Skype;
// the collection only tells its request step manager which requests fail.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/thread_checker.h"
#include "requests/request_step_interfaces.h"

// The file name in a call's application identity.
inline constexpr const char* SKYPE_CALL_FILE_NAME = "SKYPE_CALL";

class ISkypeCallObject : public virtual IInterface {
 public:
  RTL_INTERFACE(ISkypeCallObject, "{5FBA2535-4FE4-490D-9A78-A1C61D5F454D}")
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual void getRequestChainlet(IPtr<IRequestChainlet>& chainlet) = 0;
  virtual int32_t getCallID() = 0;
  virtual int32_t getPortNumber_incomingaudio() = 0;
  virtual void setPortNumber_incomingaudio(int32_t port) = 0;
  virtual int32_t getPortNumber_outgoingaudio() = 0;
  virtual void setPortNumber_outgoingaudio(int32_t port) = 0;
  virtual void getPartnerHandle(std::string& handle) = 0;
  virtual void setPartnerHandle(const std::string& handle) = 0;
  // True once a partner handle was set.
  virtual bool hasPartnerHandle() = 0;
};

class ISkypeCallObjectCollection : public virtual IInterface {
 public:
  RTL_INTERFACE(ISkypeCallObjectCollection, "{A1F85315-7216-4B07-B0F6-29DE3BCCEB72}")
  virtual void getCallExtendedResourceID(int32_t callID, TExtendedResourceID& resourceID) = 0;
  virtual bool isCallMember(int32_t callID) = 0;
  virtual bool getIsMemberPartnerHandle(const std::string& handle) = 0;
  virtual void getPartnerHandleForCall(int32_t callID, std::string& handle) = 0;
  virtual void getCallObject(int32_t callID, IPtr<ISkypeCallObject>& call) = 0;
  virtual void addCall(int32_t callID) = 0;
  virtual void deleteCall(int32_t callID) = 0;
  virtual void failRequestsOfAllCalls(const IPtr<IErrorObject>& errorObject) = 0;
  virtual void updateCallPartnerHandle(int32_t callID, const std::string& handle) = 0;
};

class TSkypeCallObject : public TRegisteredObject,
                         public virtual IShutdownNotification,
                         public virtual ISkypeCallObject {
 public:
  RTL_CLASS_NAME(TSkypeCallObject, TRegisteredObject)
  // A new chainlet on the global request table; resource ID and application temporary ID a
  // new GUID text, process ID the call ID, file name SKYPE_CALL_FILE_NAME.
  explicit TSkypeCallObject(int32_t callID);

  void getExtendedResourceID(TExtendedResourceID& resourceID) override;
  void getRequestChainlet(IPtr<IRequestChainlet>& chainlet) override;
  int32_t getCallID() override { return callID_; }
  int32_t getPortNumber_incomingaudio() override { return portIncomingAudio_; }
  // Below 0 raises "(TSkypeCallObject.setPortNumber_incomingaudio) The port number is less than
  // 0."; 0 means no port (the default sound card).
  void setPortNumber_incomingaudio(int32_t port) override;
  int32_t getPortNumber_outgoingaudio() override { return portOutgoingAudio_; }
  // As the incoming one, with "setPortNumber_outgoingaudio" in the text.
  void setPortNumber_outgoingaudio(int32_t port) override;
  // None yet raises "(TSkypeCallObject.getPartnerHandle) The partner handle has not been
  // retrieved yet.".
  void getPartnerHandle(std::string& handle) override;
  // Trimmed; blank raises "(TSkypeCallObject.setPartnerHandle) The partner handle is blank.".
  void setPartnerHandle(const std::string& handle) override;
  bool hasPartnerHandle() override { return !partnerHandle_.empty(); }
  // Releases the chainlet.
  void notifyShutdown() override;

 protected:
  ~TSkypeCallObject() override = default;

 private:
  IPtr<IRequestChainlet> chainlet_;
  TExtendedResourceID resourceID_;
  int32_t callID_;
  std::string partnerHandle_;
  int32_t portIncomingAudio_ = 0;
  int32_t portOutgoingAudio_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TSkypeCallObjectCollection : public TRegisteredObject,
                                   public virtual IShutdownNotification,
                                   public virtual ISkypeCallObjectCollection {
 public:
  RTL_CLASS_NAME(TSkypeCallObjectCollection, TRegisteredObject)
  // Nil raises "(TSkypeCallObjectCollection.Create) The request step manager is unassigned.".
  explicit TSkypeCallObjectCollection(const IPtr<IManageRequestSteps>& requestStepManager);

  // An absent call raises "(TSkypeCallObjectCollection.setLastCallObjectToGiven) Invalid call
  // ID: " + id; the call found is remembered for the next lookup.
  void getCallExtendedResourceID(int32_t callID, TExtendedResourceID& resourceID) override;
  bool isCallMember(int32_t callID) override;
  // Trimmed; blank raises "(TSkypeCallObjectCollection.getIsMemberPartnerHandle) The partner
  // handle is blank.". True when a call's partner handle equals it exactly (letter case and
  // every byte count); calls without a partner handle yet are passed over.
  bool getIsMemberPartnerHandle(const std::string& handle) override;
  // 0 or below raises "(TSkypeCallObjectCollection.getPartnerHandleForCall) Invalid call ID.";
  // an absent call "(...getPartnerHandleForCall) There is no call in the collection with the
  // ID: " + id + "."; otherwise the call's getPartnerHandle (which raises while it has none).
  void getPartnerHandleForCall(int32_t callID, std::string& handle) override;
  // Nil for an absent call.
  void getCallObject(int32_t callID, IPtr<ISkypeCallObject>& call) override;
  // Appends a new call object; nothing when the ID is present.
  void addCall(int32_t callID) override;
  // Nothing for an absent ID. Otherwise the request step manager fails every chainlet of the
  // call's resource (failChainletsByExtendedResourceID) and the call is removed, the others
  // keeping their order.
  void deleteCall(int32_t callID) override;
  // For every call, the request step manager fails the requests of its resource with the error.
  void failRequestsOfAllCalls(const IPtr<IErrorObject>& errorObject) override;
  // An absent call raises "(TSkypeCallObjectCollection.updateCallPartnerHandle) Invalid call
  // ID: " + id; otherwise the call's setPartnerHandle.
  void updateCallPartnerHandle(int32_t callID, const std::string& handle) override;
  // Releases the request step manager; the calls deleted afterwards fail nothing.
  void notifyShutdown() override;

  int32_t getCallCount() const { return int32_t(calls_.size()); }
  // The calls in order of arrival.
  std::vector<int32_t> getCallIDs() const;
  // Removes the call at the index: an empty collection raises
  // "(TSkypeCallObjectCollection.deleteCallObjectByNdx) The Skype call object array is empty.",
  // an index outside it "(TSkypeCallObjectCollection.deleteCallObjectByNdx) Invalid index.".
  void deleteCallObjectByNdx(int32_t index);

 protected:
  // Deletes every call with deleteCall, so their chainlets fail too.
  ~TSkypeCallObjectCollection() override;

 private:
  int32_t indexOfCall(int32_t callID) const;  // -1 when absent
  void setLastCallObjectToGiven(int32_t callID);

  std::vector<IPtr<ISkypeCallObject>> calls_;
  IPtr<IManageRequestSteps> requestStepManager_;
  IPtr<ISkypeCallObject> lastCallObject_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
