#pragma once
// The interfaces through which receivers read the parsed Skype texts that only the Skype link
// and the layers above it handle, and the records their getters return (copies). The parsed
// texts that lower layers read too are declared in transport/skype_interfaces.h. Read a parsed
// object on the thread it was handed to; never parse into an object that has been posted.
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/variant.h"
#include "transport/skype_interfaces.h"
#include "transport/skype_records.h"

struct TSKDRec_CallVideoStatus {
  int32_t callID = 0;
  std::string videoSendStatus;
};

struct TSKDRec_CallPropertyData {
  int32_t callID = 0;
  std::string propertyName;
  std::string value;
};

struct TSKDRec_IsVideoCapable {
  std::string userName;
  bool isVideoCapable = false;
};

struct TSKDRec_ChatData {
  std::string chatName;
  std::string status;
};

struct TSKDRec_ChatMessageNotify {
  std::string creatorHandle;
  std::string partnerHandle;
  std::string chatIdentifier;
  std::string friendlyName;
  std::string friendlyNameDetail;
};

using TDynamicIntegerArray = std::vector<int32_t>;

// "CALL <id> <property> <value>"; a call status answers it with the property "STATUS".
class ISKD_CallPropertyData : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_CallPropertyData, "{ADBDCD21-A463-4A8D-AD70-A3AF34EE7D8F}")
  virtual TSKDRec_CallPropertyData getCallPropertyData() = 0;
};

// "CALL <id> VIDEO_SEND_STATUS <status>".
class ISKD_CallVideoStatus : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_CallVideoStatus, "{42214415-F99D-40BE-8252-4582D7E7F7D5}")
  virtual TSKDRec_CallVideoStatus getCallVideoStatus() = 0;
};

// "CALLS <id>, <id> ...": the active calls.
class ISKD_ActiveCallsListUpdate : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ActiveCallsListUpdate, "{02270CA8-96E0-49EC-9CB3-CC28D5F24C8B}")
  virtual TDynamicIntegerArray getCallIDs() = 0;
  virtual int32_t getCallCount() = 0;
};

// "AUTH_CONTACTS_PROFILES <profile>,<profile>...".
class ISKD_SkypeContactsList : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeContactsList, "{5C3EDA07-C206-42BA-82B0-3B0C311A658B}")
  virtual int32_t getContactCount() = 0;
  virtual IPtr<ISkypeContact> getSkypeContactByNdx(int32_t index) = 0;
  // Skype names compare without regard to case; an empty name raises.
  virtual bool getIsMember(const std::string& skypeName) = 0;
};

// "USERS <name>, <name> ...".
class ISKD_SkypeUserSearchResults : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeUserSearchResults, "{A4985905-9496-4B61-A24B-B3EE0512724E}")
  virtual int32_t getUserCount() = 0;
  virtual std::string getSkypeUserByNdx(int32_t index) = 0;
  virtual TDynamicStringArray getUserNames() = 0;
};

// A property and its value (a text Variant in every parsed object).
class ISKD_SkypePropertyValue : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypePropertyValue, "{B9B5358A-A8BA-4303-BB00-F1702D099988}")
  virtual std::string getPropertyName() = 0;
  virtual Variant getPropertyValue() = 0;
};

// "USER <name> <property> <value>".
class ISKD_SkypeUserPropertyValue : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeUserPropertyValue, "{CEDD60E6-CB0D-4BEB-8AE3-72B079038E30}")
  virtual std::string getPropertyName() = 0;
  virtual Variant getPropertyValue() = 0;
  virtual std::string getUserName() = 0;
};

// "CHATMESSAGE <id> <property> <value>" (or "MESSAGE ...").
class ISKD_ChatMessagePropertyValue : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatMessagePropertyValue, "{B81BEDEA-37DF-44F9-BFA0-DB10027D6DA4}")
  virtual std::string getPropertyName() = 0;
  virtual Variant getPropertyValue() = 0;
  virtual std::string getMessageID() = 0;
};

// "CHATMESSAGES <id>, <id> ...": chat message search results.
class ISKD_ChatMsgsSearchResultsByAuthor : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatMsgsSearchResultsByAuthor, "{E78CB37D-36AF-4386-A55C-1789B43DFEC3}")
  virtual int32_t getChatIDCount() = 0;
  virtual std::string getChatIDByNdx(int32_t index) = 0;
  virtual TDynamicStringArray getChatIDs() = 0;
};

// "CHAT <name> STATUS <status>".
class ISKD_ChatData : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatData, "{561E8EB3-F18A-4F0A-8FC4-71813B6817A3}")
  virtual TSKDRec_ChatData getChatData() = 0;
};

// "CHATMESSAGE <id> STATUS RECEIVED|SENT".
class ISKD_ChatMsgIDReceivedNotify : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatMsgIDReceivedNotify, "{F0CA266B-76C1-48A2-A2A3-8488137CB6A1}")
  virtual std::string getChatMessageID() = 0;
  virtual void setChatMessageID(const std::string& id) = 0;
};

// "CHAT #<creator>/$<partner>;<id> FRIENDLYNAME <name> | <detail>".
class ISKD_ChatMessageNotify : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_ChatMessageNotify, "{12AB1367-873F-4BF7-BE13-353C4BBB2F76}")
  virtual TSKDRec_ChatMessageNotify getChatMessageNotify() = 0;
  virtual void setChatMessageNotify(const TSKDRec_ChatMessageNotify& record) = 0;
};

// "AUDIO_IN <device>".
class ISKD_AudioIn : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_AudioIn, "{E1810529-6B9B-43E4-B5B5-087006134D2A}")
  virtual std::string getDeviceName() = 0;
};

// "AUDIO_OUT <device>".
class ISKD_AudioOut : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_AudioOut, "{A375E881-AFEE-4C9F-9769-F6D014E62A8B}")
  virtual std::string getDeviceName() = 0;
};

// "VIDEO_IN <device>".
class ISKD_VideoIn : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_VideoIn, "{B61A65FC-9F2F-459E-AB64-26910B980411}")
  virtual std::string getDeviceName() = 0;
};

class ISKD_VideoInChanged : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_VideoInChanged, "{FC4ADDCB-3B2B-4CAA-8B6B-2C0518D0A136}")
  virtual std::string getDeviceName() = 0;
};

// Any text: the whole reply.
class ISKD_SimpleCommand : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SimpleCommand, "{C8404817-6C9E-4872-BCE5-2A5FB6D7EE9A}")
  virtual std::string getText() = 0;
};

// "USER <name> IS_VIDEO_CAPABLE <TRUE|FALSE>".
class ISKD_IsVideoCapable : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_IsVideoCapable, "{AF98BD7F-91AD-4944-A636-53985EE9FFBE}")
  virtual TSKDRec_IsVideoCapable getIsVideoCapable() = 0;
};

// "CREATE APPLICATION <name>".
class ISKD_SkypeApplicationCreated : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeApplicationCreated, "{259D1484-4019-4738-81E1-94BC418C3E58}")
  virtual std::string getApplicationName() = 0;
};

// "DELETE APPLICATION <name>".
class ISKD_SkypeApplicationDeleted : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeApplicationDeleted, "{5B646F98-5663-432D-BD2D-01E50FE2F685}")
  virtual std::string getApplicationName() = 0;
};

// "SKYPEVERSION <version>".
class ISKD_SkypeVersion : public virtual ISkypeData {
 public:
  RTL_INTERFACE(ISKD_SkypeVersion, "{BD8F9D14-B552-4079-BC64-2EE4C2509FDA}")
  virtual std::string getVersionText() = 0;
  // Parses first; a text that does not parse raises and leaves the object unchanged.
  virtual void setVersionText(const std::string& text) = 0;
  // True when the test version is higher than the stored one.
  virtual bool greaterThanStored(const std::string& testVersion) = 0;
};
