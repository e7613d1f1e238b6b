#pragma once
// A contact of the local Skype user, and the request to start a recording and deliver the movie
// (by e-mail, as a note or by FTP).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/associative_array.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/text/text_splitting.h"
#include "rtl/interfaces.h"

// --- contact ---

inline constexpr const char* SKC_SKYPE_NAME = "SkypeName";
inline constexpr const char* SKC_FULL_NAME = "FullName";
inline constexpr const char* SKC_HOME = "Home";
inline constexpr const char* SKC_OFFICE = "Office";
inline constexpr const char* SKC_MOBILE = "Mobile";
inline constexpr const char* SKC_ONLINE_STATUS = "OnlineStatus";
inline constexpr const char* SKC_DISPLAY_NAME = "DisplayName";
inline constexpr const char* SKC_CAN_LEAVE_VOICE_MAIL = "CanLeaveVoiceMail";
inline constexpr const char* SKC_MOOD_MESSAGE = "MoodMessage";

class ISkypeContact : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(ISkypeContact, "{7375E653-607C-4A65-89AD-E13DA61F3045}")
  virtual std::string getSkypeName() = 0;
  virtual void setSkypeName(const std::string& value) = 0;
  virtual std::string getFullName() = 0;
  virtual void setFullName(const std::string& value) = 0;
  virtual std::string getHome() = 0;
  virtual void setHome(const std::string& value) = 0;
  virtual std::string getOffice() = 0;
  virtual void setOffice(const std::string& value) = 0;
  virtual std::string getMobile() = 0;
  virtual void setMobile(const std::string& value) = 0;
  virtual std::string getOnlineStatus() = 0;
  virtual void setOnlineStatus(const std::string& value) = 0;
  virtual std::string getDisplayName() = 0;
  virtual void setDisplayName(const std::string& value) = 0;
  virtual bool getCanLeaveVoiceMail() = 0;
  virtual void setCanLeaveVoiceMail(bool value) = 0;
  virtual std::string getMoodMessage() = 0;
  virtual void setMoodMessage(const std::string& value) = 0;
};

using TDynamicSkypeContactIntfArray = std::vector<IPtr<ISkypeContact>>;

// All nine fields exist from construction as empty texts (CanLeaveVoiceMail too: reading it
// fails with the Variant conversion error until it is set). Setters use set.
class TSkypeContact : public TAssociativeArray, public virtual ISkypeContact {
 public:
  RTL_CLASS_NAME(TSkypeContact, TAssociativeArray)
  TSkypeContact();

  std::string getSkypeName() override;
  void setSkypeName(const std::string& value) override;
  std::string getFullName() override;
  void setFullName(const std::string& value) override;
  std::string getHome() override;
  void setHome(const std::string& value) override;
  std::string getOffice() override;
  void setOffice(const std::string& value) override;
  std::string getMobile() override;
  void setMobile(const std::string& value) override;
  std::string getOnlineStatus() override;
  void setOnlineStatus(const std::string& value) override;
  std::string getDisplayName() override;
  void setDisplayName(const std::string& value) override;
  bool getCanLeaveVoiceMail() override;
  void setCanLeaveVoiceMail(bool value) override;
  std::string getMoodMessage() override;
  void setMoodMessage(const std::string& value) override;

 protected:
  ~TSkypeContact() override = default;
};

// --- start-recording request ---

inline constexpr const char* SRR_EMAIL_DELIVERY_REQUESTED = "EMAIL_DELIVERY_REQUESTED";
inline constexpr const char* SRR_DEST_EMAIL_ADDRESS = "DEST_EMAIL_ADDRESS";
inline constexpr const char* SRR_EVERNOTE_DELIVERY = "EVERNOTE_DELIVERY";
inline constexpr const char* SRR_EVERNOTE_NOTEBOOK = "EVERNOTE_NOTEBOOK";
inline constexpr const char* SRR_EVERNOTE_TAGS = "EVERNOTE_TAGS";
inline constexpr const char* SRR_EVERNOTE_ORPHAN_TAGS = "EVERNOTE_ORPHAN_TAGS";
inline constexpr const char* SRR_EVERNOTE_COMMENT = "EVERNOTE_COMMENT";
inline constexpr const char* SRR_DEST_SKYPE_HANDLE = "DEST_SKYPE_HANDLE";
inline constexpr const char* SRR_USER_STATUS = "USER_STATUS";
inline constexpr const char* SRR_OAUTH_USER_ID = "OAUTH_USER_ID";
inline constexpr const char* SRR_OAUTH_TOKEN = "OAUTH_TOKEN";
inline constexpr const char* SRR_OAUTH_VERIFIER = "OAUTH_VERIFIER";
inline constexpr const char* SRR_FTP_DELIVERY_REQUESTED = "FTP_DELIVERY_REQUESTED";

// What a secret field's value shows as in texts meant for logs and screens.
inline constexpr const char* SRR_SECRET_MASK = "********";

// True exactly for the three OAUTH_ fields (case-sensitive).
bool isStartRecordingSecretField(std::string_view name);

class IStartRecordingReelwright : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IStartRecordingReelwright, "{1A4C455D-7D18-4ADA-AE2C-80E0348E9A4D}")
  virtual bool getEmailDeliveryRequested() = 0;
  virtual void setEmailDeliveryRequested(bool value) = 0;
  virtual std::string getDestEmailAddress() = 0;
  virtual void setDestEmailAddress(const std::string& value) = 0;
  virtual bool getEvernoteDelivery() = 0;
  virtual void setEvernoteDelivery(bool value) = 0;
  virtual std::string getEvernoteNotebook() = 0;
  virtual void setEvernoteNotebook(const std::string& value) = 0;
  virtual TDynamicStringArray getEvernoteTags() = 0;
  virtual void setEvernoteTags(const TDynamicStringArray& value) = 0;
  virtual TDynamicStringArray getEvernoteOrphanTags() = 0;
  virtual void setEvernoteOrphanTags(const TDynamicStringArray& value) = 0;
  virtual std::string getEvernoteComment() = 0;
  virtual void setEvernoteComment(const std::string& value) = 0;
  virtual std::string getDestSkypeHandle() = 0;
  virtual void setDestSkypeHandle(const std::string& value) = 0;
  virtual int32_t getUserStatus() = 0;
  virtual void setUserStatus(int32_t value) = 0;
  virtual std::string getOAuthUserID() = 0;
  virtual void setOAuthUserID(const std::string& value) = 0;
  virtual std::string getOAuthToken() = 0;
  virtual void setOAuthToken(const std::string& value) = 0;
  virtual std::string getOAuthVerifier() = 0;
  virtual void setOAuthVerifier(const std::string& value) = 0;
  virtual bool getFtpDeliveryRequested() = 0;
  virtual void setFtpDeliveryRequested(bool value) = 0;
};

// No field is present until set; a setter adds its field (also on a record adopted with
// strict names). A fresh record does not use strict names, so a getter of an absent field
// raises EAA_VariableNotFound with "... Variable has not been given a value yet: " + name.
//
// The OAUTH_ values are secrets: toNameValueText, toNameValueText2 and getLoggableJson show
// them as SRR_SECRET_MASK. The wire and storage forms (getAsNvp2String, getObjectAsJson)
// carry them whole, since the peer must read them.
class TStartRecordingReelwright : public TAssociativeArray,
                                  public virtual IStartRecordingReelwright {
 public:
  RTL_CLASS_NAME(TStartRecordingReelwright, TAssociativeArray)
  TStartRecordingReelwright();
  // Adopts received pairs as they are, strict names on; no checks. Pairs without a
  // SelfClassName get this class's name in front.
  explicit TStartRecordingReelwright(TDynamicNameVariantPairArray pairs);

  bool getEmailDeliveryRequested() override;
  void setEmailDeliveryRequested(bool value) override;
  std::string getDestEmailAddress() override;
  void setDestEmailAddress(const std::string& value) override;
  bool getEvernoteDelivery() override;
  void setEvernoteDelivery(bool value) override;
  std::string getEvernoteNotebook() override;
  void setEvernoteNotebook(const std::string& value) override;
  // The field cut at every ","; pieces trimmed of blanks and control characters, empty ones
  // dropped.
  TDynamicStringArray getEvernoteTags() override;
  // The texts joined with "," unchanged.
  void setEvernoteTags(const TDynamicStringArray& value) override;
  TDynamicStringArray getEvernoteOrphanTags() override;
  void setEvernoteOrphanTags(const TDynamicStringArray& value) override;
  std::string getEvernoteComment() override;
  void setEvernoteComment(const std::string& value) override;
  std::string getDestSkypeHandle() override;
  void setDestSkypeHandle(const std::string& value) override;
  int32_t getUserStatus() override;
  void setUserStatus(int32_t value) override;
  std::string getOAuthUserID() override;
  void setOAuthUserID(const std::string& value) override;
  std::string getOAuthToken() override;
  void setOAuthToken(const std::string& value) override;
  std::string getOAuthVerifier() override;
  void setOAuthVerifier(const std::string& value) override;
  bool getFtpDeliveryRequested() override;
  void setFtpDeliveryRequested(bool value) override;

  // The name=value dump with the secrets masked.
  void toNameValueText(std::string& text) override;
  // The JSON text with the secrets masked, for logs.
  void getLoggableJson(std::string& text);

 protected:
  ~TStartRecordingReelwright() override = default;

 private:
  TDynamicNameVariantPairArray maskedPairs();
};
