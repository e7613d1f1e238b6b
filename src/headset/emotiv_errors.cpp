/*
 * Turns the engine's numeric return codes into readable text, and carries the two names of a
 * missing user profile from an exception into an error object. The code lookup stands alone and
 * keeps no state. The other parts form a chain: the exception stores the names when it is made,
 * and the error object copies them, so it no longer needs the exception once it is built.
 */
#include "headset/emotiv_errors.h"

#include "rtl/sysutils.h"

namespace {

// Raises on a null pointer and otherwise hands back a reference, so that the check fits into a
// constructor's initializer list, ahead of the first read through the pointer.
const EEmotivUserProfileNotFound& checkedException(const EEmotivUserProfileNotFound* e) {
  if (!e)
    throw Exception(
        "(TEmoErr_UserProfileNotFound.Create) The Emotiv error for user profiles that can not be "
        "located is unassigned.");
  return *e;
}

}  // namespace

std::string emotivErrorCodeToString(int32_t code) {
  switch (code) {
    case 0x0000: return "success";
    case 0x0001: return "An internal error occurred.";
    case 0x0101:
      return "The contents of the buffer supplied to EE_SetUserProfile aren't a valid, serialized "
             "EmoEngine profile.";
    case 0x0102:
      return "Returned from EE_EmoEngineEventGetUserId if the event supplied contains a base "
             "profile (which isn't associated with specific user).";
    case 0x0200: return "The EmoEngine is unable to acquire EEG data for processing.";
    case 0x0300: return "The buffer supplied to the function isn't large enough";
    case 0x0301: return "A parameter supplied to the function is out of range";
    case 0x0302: return "One of the parameters supplied to the function is invalid";
    case 0x0303:
      return "The parameter value is currently locked by a running detection and cannot be "
             "modified at this time.";
    case 0x0304:
      return "The current training action is not in the list of expected training actions";
    case 0x0305:
      return "The current training control is not in the list of expected training controls";
    case 0x0306: return "One of the fields in the action bits vector is invalid";
    case 0x0307:
      return "The current action bits vector contains more action types than it is allowed";
    case 0x0308:
      return "A trained signature is not currently available for use - addition actions "
             "(including neutral) may be required";
    case 0x0309: return "A filesystem error occurred that prevented the function from succeeding";
    case 0x0400: return "The user ID supplied to the function is invalid";
    case 0x0500:
      return "The EDK needs to be initialized via EE_EngineConnect or EE_EngineRemoteConnect";
    case 0x0501:
      return "The connection with a remote instance of the EmoEngine (made via "
             "EE_EngineRemoteConnect) has been lost";
    case 0x0502:
      return "The API was unable to establish a connection with a remote instance of the "
             "EmoEngine.";
    case 0x0600: return "There are no new EmoEngine events at this time";
    case 0x0700: return "The gyro is not calibrated. Ask the user to stay still for at least 0.5s";
    case 0x0800: return "Operation failure due to optimization";
    case 0x0900: return "Reserved return value";
  }
  // A code outside the table still gives a text that identifies it: 0x000A becomes "error
  // code(000A)".
  return "error code(" + IntToHex(code, 4) + ")";
}

// The message quotes only the profile name; the file name has to be read from its field. Inside
// the parentheses of each initializer the names mean the parameters, not the members.
EEmotivUserProfileNotFound::EEmotivUserProfileNotFound(const std::string& methodName,
                                                       const std::string& profileFileName,
                                                       const std::string& profileName)
    : EEmotivError("(" + methodName + ") User profile not found: \"" + profileName + "\""),
      profileName(profileName),
      profileFileName(profileFileName) {}

// Members are initialized in declaration order, and profileName_ is declared first, so its null
// check runs before profileFileName_ dereferences the pointer. Swapping the two declarations would
// undo that.
TEmoErr_UserProfileNotFound::TEmoErr_UserProfileNotFound(
    const EEmotivUserProfileNotFound* exception)
    : TErrorObject("TEmoErr_UserProfileNotFound", "", "", false, false, "", nullptr),
      profileName_(checkedException(exception).profileName),
      profileFileName_(exception->profileFileName) {}
