#pragma once
// The published headset lines: the small records the headset worker thread builds and posts
// with message 1225 to every window subscribed to the EmoState publisher. Six kinds on one base
// line: EmoState snapshots, training events and Cognitiv details, gyro deltas, user profile
// events, custom events and profile changes. A line is made and filled on the worker thread,
// posted once and afterwards only read on the GUI thread; lines carry no lock, and nothing may
// change a line once it is posted. Bad arguments raise Exception with the designed texts.
#include <cstdint>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "headset/emotiv_vocabulary.h"
#include "rtl/datetime.h"
#include "rtl/variant.h"

struct TEmoStateFields {
  double timeFromStart = 0;
  int32_t userID = 0;
  int32_t wirelessSignalStatus = 0;
  uint32_t blink = 0, winkLeft = 0, winkRight = 0, lookLeft = 0, lookRight = 0;
  double neutral = 0, eyebrow = 0, furrow = 0, smile = 0, clench = 0, smirkLeft = 0, smirkRight = 0,
         laugh = 0;
  double shortTermExcitement = 0, longTermExcitement = 0, engagementBoredom = 0, frustration = 0,
         meditation = 0;
  int32_t cognitivAction = COG_NEUTRAL;
  double cognitivPower = 0;
  uint32_t lookUp = 0, lookDown = 0;
  double leftEyelid = 0, rightEyelid = 0, eyesLocationX = 0, eyesLocationY = 0;
  bool isNeutralActive = false, isBlinkActive = false, isWinkLeftActive = false,
       isWinkRightActive = false, isEyebrowActive = false, isHoriEyeActive = false,
       isFurrowActive = false, isSmileActive = false, isClenchActive = false, isLaughActive = false,
       isSmirkLeftActive = false, isSmirkRightActive = false;
  bool isActiveAffExcitement = false, isActiveAffMeditation = false, isActiveAffFrustration = false,
       isActiveAffEngageBored = false;
  bool isActiveCognitiv = false;
  uint32_t batteryStrength = 0, batteryStrengthMax = 0;
  TDynamicEEGContactQuality aryContactQuality = newContactQualityArray();
};
// Back to the initial state: every number 0, every flag false, COG_NEUTRAL, 17 zero qualities.
void initEmoStateFields(TEmoStateFields& fields);

struct TEmoFieldMinMax {
  double minimum = 0;
  double maximum = 0;
  double range = 0;
};
// The designed bounds of a field usable for pattern recognition (see emoStateFieldsEnumToMinMax).
TEmoFieldMinMax defaultEmoFieldMinMax(int field);

inline constexpr uint32_t EMO_TRAINING_EVENT_COGNITIV = 256;
inline constexpr uint32_t EMO_TRAINING_EVENT_EXPRESSIV = 512;
inline constexpr uint8_t EMO_TRAINING_SUB_EVENT_DETAILS = 10;  // the mark of a details line

struct TEmoTrainingFields {
  std::string profileFileName;
  TDateTime eventTime = 0;
  uint32_t eventType = EMO_TRAINING_EVENT_COGNITIV;
  uint8_t subEvent = 0;
  uint32_t cognitivEventType = 0;
  uint32_t expressivEventType = 0;
  TCognitivActionBitField activeActions{};
  TCognitivActionBitField trainedActions{};
  TCognitivActionSensitivities sensitivities;
};

// Profile line kinds.
inline constexpr uint8_t emoprofUpdated = 1;
inline constexpr uint8_t emoprofLoaded = 2;
inline constexpr uint8_t emoprofBlankLoaded = 3;
inline constexpr uint8_t emoprofSavedAs = 4;
inline constexpr uint8_t emoprofEngineReady = 6;

struct TEmoProfileFields {
  int32_t userID = -1;
  std::string profileFileName;  // without folder
  TDateTime eventTime = 0;
  uint8_t kind = 0;
};

struct TEmoGyroFields {
  TDateTime sampleTime = 0;
  int32_t deltaX = 0, deltaY = 0;
  int32_t workingDeltaX = 0, workingDeltaY = 0;
  bool gyroNotCalibrated = false;
};

inline constexpr uint8_t EMO_CUSTOM_EVENT_GYRO_RECALIBRATED = 0;

// --- interfaces ---

class IEmoLine : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IEmoLine, "{ADC34A85-1A3B-49B5-B3EA-A31F07EEA141}")
  virtual int32_t getEngineID() = 0;
  virtual uint32_t getUserID() = 0;
  virtual bool getIsError() = 0;
  virtual void setIsError(bool value) = 0;
  virtual int32_t getErrorCode() = 0;
  virtual void setErrorCode(int32_t value) = 0;
};

class IEmoStateLine : public virtual IEmoLine {
 public:
  RTL_INTERFACE(IEmoStateLine, "{44012F7B-3166-42A9-89DB-302DCD6A4D5D}")
  virtual void getEmoStateFields(TEmoStateFields& fields) = 0;
  virtual void setEmoStateFields(const TEmoStateFields& fields) = 0;
  virtual Variant getEmoStateField(int field) = 0;
  virtual void setEmoStateField(int field, const Variant& value) = 0;
  virtual Variant getCognitivActionPower(int32_t action) = 0;
  virtual TEmoFieldMinMax emoStateFieldsEnumToMinMax(int field) = 0;
  virtual TDateTime getTimeStamp() = 0;
};

class IEmoTrainingLine : public virtual IEmoLine {
 public:
  RTL_INTERFACE(IEmoTrainingLine, "{88555E2F-ADCB-45B4-AABC-7216DAFC6CF3}")
  virtual void getTrainingFields(TEmoTrainingFields& fields) = 0;
  virtual void setTrainingFields(const TEmoTrainingFields& fields) = 0;
  virtual TDateTime getTimeStamp() = 0;
};

class IEmoProfileLine : public virtual IEmoLine {
 public:
  RTL_INTERFACE(IEmoProfileLine, "{4D081C7E-AAE3-4F62-B959-C5A5575FC125}")
  virtual void getProfileFields(TEmoProfileFields& fields) = 0;
  virtual void setProfileFields(const TEmoProfileFields& fields) = 0;
  virtual TDateTime getTimeStamp() = 0;
};

// The custom event line shows only its own two slots.
class IEmoCustomEventLine : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IEmoCustomEventLine, "{684E5B34-0379-4F70-813C-432B6011C1E6}")
  virtual uint8_t getCustomEventID() = 0;
  virtual void setCustomEventID(uint8_t value) = 0;
};

class IEmoGyroLine : public virtual IEmoLine {
 public:
  RTL_INTERFACE(IEmoGyroLine, "{5BDD691A-7722-4DA8-99FA-A9BECD72BDCE}")
  virtual void getGyroFields(TEmoGyroFields& fields) = 0;
  virtual void setGyroFields(const TEmoGyroFields& fields) = 0;
  virtual TDateTime getTimeStamp() = 0;
  virtual bool getHeadshakeX() = 0;
  virtual bool getHeadshakeY() = 0;
  virtual void setHeadshakeX(bool value) = 0;
  virtual void setHeadshakeY(bool value) = 0;
  virtual int32_t getSequenceNumber() = 0;
  virtual std::string getAuthor() = 0;
  virtual void setAuthor(const std::string& author) = 0;
};

class IEmoProfileChangedLine : public virtual IEmoLine {
 public:
  RTL_INTERFACE(IEmoProfileChangedLine, "{CD6D0D14-1B12-4C85-9C9E-A4A5668B7ECB}")
  virtual TDateTime getTimeStamp() = 0;
  virtual std::string getOldProfile() = 0;
  virtual std::string getNewProfile() = 0;
};

// --- classes ---

class TEmoLine : public TPostMessageUserData, public virtual IEmoLine {
 public:
  RTL_CLASS_NAME(TEmoLine, TPostMessageUserData)
  // Engine 0 to 9, user below 10.
  TEmoLine(int32_t engineID, uint32_t userID);
  int32_t getEngineID() override { return engineID_; }
  uint32_t getUserID() override { return userID_; }
  bool getIsError() override { return isError_; }
  void setIsError(bool value) override { isError_ = value; }
  int32_t getErrorCode() override { return errorCode_; }
  void setErrorCode(int32_t value) override { errorCode_ = value; }

 protected:
  ~TEmoLine() override = default;

 private:
  int32_t engineID_;
  uint32_t userID_;
  bool isError_ = false;
  int32_t errorCode_ = 0;
};

class TEmoStateLine : public TEmoLine, public virtual IEmoStateLine {
 public:
  RTL_CLASS_NAME(TEmoStateLine, TEmoLine)
  // A timestamp of 0 raises; the contact qualities are cut or padded to 17.
  TEmoStateLine(int32_t engineID, const TEmoStateFields& fields, TDateTime timestamp,
                uint32_t userID);
  void getEmoStateFields(TEmoStateFields& fields) override { fields = fields_; }
  void setEmoStateFields(const TEmoStateFields& fields) override { fields_ = fields; }
  // Floats as doubles, the user ID, signal and Cognitiv action as Integer, other whole numbers
  // as LongWord, flags as the integers 0 and 1, the contact qualities as an integer array.
  Variant getEmoStateField(int field) override;
  void setEmoStateField(int field, const Variant& value) override;
  Variant getCognitivActionPower(int32_t action) override;
  TEmoFieldMinMax emoStateFieldsEnumToMinMax(int field) override;
  TDateTime getTimeStamp() override { return timestamp_; }

 protected:
  ~TEmoStateLine() override = default;

 private:
  TEmoStateFields fields_;
  TDateTime timestamp_;
};

class TEmoTrainingLine : public TEmoLine, public virtual IEmoTrainingLine {
 public:
  RTL_CLASS_NAME(TEmoTrainingLine, TEmoLine)
  TEmoTrainingLine(int32_t engineID, const TEmoTrainingFields& fields, uint32_t userID);
  void getTrainingFields(TEmoTrainingFields& fields) override { fields = fields_; }
  void setTrainingFields(const TEmoTrainingFields& fields) override { fields_ = fields; }
  TDateTime getTimeStamp() override { return getCreationTime(); }

 protected:
  ~TEmoTrainingLine() override = default;

 private:
  TEmoTrainingFields fields_;
};

class TEmoProfileLine : public TEmoLine, public virtual IEmoProfileLine {
 public:
  RTL_CLASS_NAME(TEmoProfileLine, TEmoLine)
  TEmoProfileLine(int32_t engineID, const TEmoProfileFields& fields, uint32_t userID);
  void getProfileFields(TEmoProfileFields& fields) override { fields = fields_; }
  void setProfileFields(const TEmoProfileFields& fields) override { fields_ = fields; }
  TDateTime getTimeStamp() override { return getCreationTime(); }

 protected:
  ~TEmoProfileLine() override = default;

 private:
  TEmoProfileFields fields_;
};

class TEmoCustomEventLine : public TEmoLine, public virtual IEmoCustomEventLine {
 public:
  RTL_CLASS_NAME(TEmoCustomEventLine, TEmoLine)
  TEmoCustomEventLine(int32_t engineID, uint8_t customEventID, uint32_t userID);
  uint8_t getCustomEventID() override { return customEventID_; }
  void setCustomEventID(uint8_t value) override { customEventID_ = value; }
  TDateTime getEventTime() const { return eventTime_; }

 protected:
  ~TEmoCustomEventLine() override = default;

 private:
  uint8_t customEventID_;
  TDateTime eventTime_;
};

class TEmoGyroLine : public TEmoLine, public virtual IEmoGyroLine {
 public:
  RTL_CLASS_NAME(TEmoGyroLine, TEmoLine)
  // Takes the next number of the process-wide gyro line counter.
  TEmoGyroLine(int32_t engineID, const std::string& author, const TEmoGyroFields& fields,
               uint32_t userID);
  void getGyroFields(TEmoGyroFields& fields) override { fields = fields_; }
  void setGyroFields(const TEmoGyroFields& fields) override { fields_ = fields; }
  TDateTime getTimeStamp() override { return getCreationTime(); }
  bool getHeadshakeX() override { return headshakeX_; }
  bool getHeadshakeY() override { return headshakeY_; }
  void setHeadshakeX(bool value) override { headshakeX_ = value; }
  void setHeadshakeY(bool value) override { headshakeY_ = value; }
  int32_t getSequenceNumber() override { return sequenceNumber_; }
  std::string getAuthor() override { return author_; }
  // Only a line without an author takes one.
  void setAuthor(const std::string& author) override;

 protected:
  ~TEmoGyroLine() override = default;

 private:
  TEmoGyroFields fields_;
  int32_t sequenceNumber_;
  std::string author_;
  bool headshakeX_ = false;
  bool headshakeY_ = false;
};

class TEmoProfileChangedLine : public TEmoLine, public virtual IEmoProfileChangedLine {
 public:
  RTL_CLASS_NAME(TEmoProfileChangedLine, TEmoLine)
  TEmoProfileChangedLine(int32_t engineID, uint32_t userID, const std::string& oldProfile,
                         const std::string& newProfile);
  TDateTime getTimeStamp() override { return eventTime_; }
  std::string getOldProfile() override { return oldProfile_; }
  std::string getNewProfile() override { return newProfile_; }

 protected:
  ~TEmoProfileChangedLine() override = default;

 private:
  TDateTime eventTime_;
  std::string oldProfile_;
  std::string newProfile_;
};

// --- helpers on lines ---
bool isAffectivField(int field);
// Whether the Affectiv algorithm behind an Affectiv field is active on the line.
bool isAffectivAlgoActive(int field, const IPtr<IEmoStateLine>& line);
// The gyro line's deltas moved more than the significant amount on either axis.
bool isGyroMoveSignificant(const IPtr<IEmoGyroLine>& line);
