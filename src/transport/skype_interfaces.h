#pragma once
// What the transport needs to know of the Skype link: the parsed Skype reply or notification,
// its posted event, the application-stream notifications and the Skype connection collection as
// a carrier. The Skype subsystem implements them.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/identity_records.h"
#include "foundation/posted_objects.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/tiny_socket_interfaces.h"

using TDynamicSkypeAppStreamIDRecArray = std::vector<TSkypeApplicationStreamIDRec>;

// One parsed Skype API reply or notification.
class ISkypeData : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeData, "{BD7C9E7A-341B-4D0D-9BFB-D0CF5139C349}")
  // The raw reply.
  virtual std::string getSourceString() = 0;
  // For a reply that begins with "#": the text between "#" and the first blank; else empty.
  virtual std::string getCommandID() = 0;
};

// The posted object of message 1182: one parsed reply or notification.
class ISkypeEvent : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeEvent, "{2F8B33C5-3984-46F5-BFF2-D34B73D2A7C2}")
  virtual IPtr<ISkypeData> getSkypeData() = 0;
};

// "ERROR <n> <text>".
class ISKD_SkypeError : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeError, "{B1F3FA2A-8827-45F7-9677-41B069A4D18B}")
};

// APPLICATION ... READ: data read from a stream.
class ISKD_NewStreamDataReceived : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_NewStreamDataReceived, "{399731FC-3B6A-41FD-9856-34EE7E6CC6C8}")
  virtual TSkypeApplicationStreamIDRec getStreamID() = 0;
  virtual std::string getStreamData() = 0;
};

// APPLICATION ... DATAGRAM: a datagram received on a stream.
class ISKD_NewDatagramReceived : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_NewDatagramReceived, "{7F63E886-9EF0-4611-94BC-F30D72E1C962}")
  virtual TSkypeApplicationStreamIDRec getStreamID() = 0;
  virtual std::string getDatagramText() = 0;
};

// APPLICATION ... STREAMS: the streams now open.
class ISKD_StreamsListUpdate : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_StreamsListUpdate, "{6D3D36A3-EB66-4A55-8DC5-C46F7E725E9F}")
  virtual TDynamicSkypeAppStreamIDRecArray getStreams() = 0;
};

// APPLICATION ... RECEIVED: streams with data waiting.
class ISKD_NewStreamDataAvailable : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_NewStreamDataAvailable, "{339ABA74-902C-4644-98D0-65EFC0687DA5}")
  virtual TDynamicSkypeAppStreamIDRecArray getStreams() = 0;
  virtual int32_t getStreamCount() = 0;
};

// A call-status notification.
class ISKD_CallStatus : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_CallStatus, "{F5C205D6-C356-435B-9539-6E986BE50154}")
};

// Carries pipe messages over Skype application-to-application streams; the Skype subsystem
// gives it its streams and accumulators.
class TSkypeConnectionCollection : public TObject, public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(TSkypeConnectionCollection, TObject)
  TObject* getObjectInstance() override { return this; }
};
