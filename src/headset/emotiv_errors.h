#pragma once
// The engine's return codes as text, the headset's exceptions and the error object that reports
// a missing user profile to the main window. Any thread may use them; nothing here calls the
// engine.
#include <cstdint>
#include <string>

#include "foundation/records/error_objects.h"
#include "rtl/exception.h"

// Engine return codes with a meaning of their own elsewhere.
inline constexpr int32_t EDK_OK = 0x0000;
inline constexpr int32_t EDK_EMOENGINE_UNINITIALIZED = 0x0500;
inline constexpr int32_t EDK_NO_EVENT = 0x0600;             // no new event: the worker polls on it
inline constexpr int32_t EDK_GYRO_NOT_CALIBRATED = 0x0700;  // a normal answer of the gyro read
inline constexpr int32_t EDK_CANNOT_ACQUIRE_DATA = 0x0200;  // the worker pauses and goes on
inline constexpr int32_t EDK_INVALID_USER_ID = 0x0400;      // the worker pauses and goes on

// The engine's text of a return code; "error code(" + 4 upper-case hex digits + ")" for others.
std::string emotivErrorCodeToString(int32_t code);

RTL_DECLARE_EXCEPTION(EEmotivError, Exception)

class EEmotivUserProfileNotFound : public EEmotivError {
 public:
  EEmotivUserProfileNotFound(const std::string& methodName, const std::string& profileFileName,
                             const std::string& profileName);
  RTL_EXCEPTION_BODY(EEmotivUserProfileNotFound, EEmotivError)
  std::string profileName;
  std::string profileFileName;
};

class IEmoErr_UserProfileNotFound : public virtual IErrorObject {
 public:
  RTL_INTERFACE(IEmoErr_UserProfileNotFound, "{7C403C97-0AD2-41E1-88F7-53DD09F373E3}")
  virtual std::string profileName() = 0;
  virtual std::string profileFileName() = 0;
};

// Carries the two names of a missing profile; its own error fields stay unset.
class TEmoErr_UserProfileNotFound : public TErrorObject,
                                    public virtual IEmoErr_UserProfileNotFound {
 public:
  RTL_CLASS_NAME(TEmoErr_UserProfileNotFound, TErrorObject)
  // A missing exception raises.
  explicit TEmoErr_UserProfileNotFound(const EEmotivUserProfileNotFound* exception);
  std::string profileName() override { return profileName_; }
  std::string profileFileName() override { return profileFileName_; }

 protected:
  ~TEmoErr_UserProfileNotFound() override = default;

 private:
  std::string profileName_;
  std::string profileFileName_;
};
