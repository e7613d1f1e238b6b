#pragma once
// What the layers under the Skype link read of it: the parsed Skype reply or notification, its
// posted event with the call record it carries, the application-stream and datagram
// notifications, Skype errors and call states, and the Skype connection collection as a
// carrier. The Skype subsystem (src/skype) implements them; these are their only definitions.
// Receivers read the objects on the thread they were posted to; nothing here blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/text_splitting.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "transport/pipes.h"
#include "transport/tiny_socket_interfaces.h"

using TDynamicSkypeAppStreamIDRecArray = std::vector<TSkypeApplicationStreamIDRec>;

// --- the call record ---

enum TSkypeCallType : int32_t {
  sctIncomingPSTN = 0,
  sctOutgoingPSTN = 1,
  sctIncomingP2P = 2,
  sctOutgoingP2P = 3,
  sctNoCall = 4,  // the empty call record; no word
};

struct TSkypeVideoStatus {
  bool callerCanSendVideo = false;
  bool callerCanReceiveVideo = false;
};

// The user of a call: no fields yet.
struct TSkypeUser {};

// The current call as the comm manager keeps it and every Skype event carries a copy of it.
// A default-made record is the empty record (no call).
struct TSkypeCall {
  TSkypeUser skypeUser;
  TSkypeCallType callType = sctNoCall;
  int32_t callID = -1;
  std::string partnerHandle;
  TSkypeVideoStatus videoStatus;
  TSkypeApplicationStreamIDRec mainAppStreamID;  // stream number -1: none
};

// --- parsed texts ---

// One parsed Skype API reply or notification.
class ISkypeData : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeData, "{BD7C9E7A-341B-4D0D-9BFB-D0CF5139C349}")
  // The raw text as received (set by the receiver after a match).
  virtual std::string getSourceString() = 0;
  virtual void setSourceString(const std::string& text) = 0;
  virtual std::string getRegularExpression() = 0;
  virtual std::string getDescription() = 0;
  // For a text that begins with "#": the text between "#" and the first blank; else empty.
  virtual std::string getCommandID() = 0;
  virtual std::string getID() = 0;
  // True when the text is of this object's kind and its fields were stored. Entry i of the
  // filter must equal sub-match i + 1 ("*" accepts any); an empty filter checks nothing.
  virtual bool parseNewData(const std::string& text, const TDynamicStringArray& filter) = 0;
};

// The posted object of message 1182: one parsed reply or notification and the call record of
// the moment it was made.
class ISkypeEvent : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeEvent, "{2F8B33C5-3984-46F5-BFF2-D34B73D2A7C2}")
  virtual IPtr<ISkypeData> getSkypeData() = 0;
  virtual TSkypeCall getSkypeCall() = 0;
  virtual std::string getDescription() = 0;
};

// "ERROR <n> <text>", or a failure reason "FAILUREREASON <n>".
class ISKD_SkypeError : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeError, "{B1F3FA2A-8827-45F7-9677-41B069A4D18B}")
  virtual std::string getErrorDescription() = 0;
  virtual void setErrorDescription(const std::string& text) = 0;
  virtual int32_t getErrorNumber() = 0;
  virtual void setErrorNumber(int32_t number) = 0;
  virtual std::string getErrorText() = 0;
  // A new error object of type "SKYPE_ERROR" holding the error text.
  virtual IPtr<IErrorObject> getErrorObject() = 0;
  virtual bool isFailureReason() = 0;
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
  virtual std::string getApplicationName() = 0;
  virtual TDynamicSkypeAppStreamIDRecArray getStreams() = 0;
  virtual int32_t getStreamCount() = 0;
};

// APPLICATION ... RECEIVED: streams with data waiting.
class ISKD_NewStreamDataAvailable : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_NewStreamDataAvailable, "{339ABA74-902C-4644-98D0-65EFC0687DA5}")
  virtual TDynamicSkypeAppStreamIDRecArray getStreams() = 0;
  virtual std::string getApplicationName() = 0;
  virtual int32_t getStreamCount() = 0;
};

struct TSKDRec_CallStatus {
  int32_t callID = 0;
  std::string status;
};

// "CALL <id> STATUS <status>".
class ISKD_CallStatus : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_CallStatus, "{F5C205D6-C356-435B-9539-6E986BE50154}")
  virtual TSKDRec_CallStatus getCallStatus() = 0;
};

// Carries pipe messages over Skype application-to-application streams; the Skype subsystem
// gives it its streams and accumulators. Its owner (a request result manager) frees it:
// interface references to it never do.
class TSkypeConnectionCollection : public TObject, public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(TSkypeConnectionCollection, TObject)
  TObject* getObjectInstance() override { return this; }

  // Appends the data to the stream's accumulator and gives the complete frames found, in order.
  // Raises the accumulator's errors, after which that stream's buffer is empty.
  virtual void accumulateInput(const TSkypeApplicationStreamIDRec& streamID,
                               const std::string& data, TDynamicPipeMessageRecordArray& frames) = 0;
  // Adds connections for new listed streams, removes those no longer listed and gives the
  // extended resource IDs of the removed ones.
  virtual void synchronizeWithStreamsList(const TDynamicSkypeAppStreamIDRecArray& streamIDs,
                                          TDynamicExtendedResourceIDArray& removed) = 0;
  // The application streams open with that partner.
  virtual void getAppStreamIDsForPartnerHandle(const std::string& partnerHandle,
                                               TDynamicSkypeAppStreamIDRecArray& streamIDs) = 0;
};
