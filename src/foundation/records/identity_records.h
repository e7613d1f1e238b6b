#pragma once
// Identities of running program instances and the extended resource IDs that name one end
// point (a connection, a request step, a state machine) inside such an instance.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/records/name_value_pairs.h"

// Labels of the identity fields in the identity request and result.
inline constexpr const char* IDENTITY_LABEL_PROCESS_ID = "Process ID";
inline constexpr const char* IDENTITY_LABEL_APPLICATION_TEMPORARY_ID = "Application Temporary ID";
inline constexpr const char* IDENTITY_LABEL_EXE_FILE_NAME = "Exe File Name";
inline constexpr const char* IDENTITY_LABEL_LAUNCH_REQUEST_ID = "Launch Request ID";
inline constexpr const char* IDENTITY_LABEL_COMMAND_LINE_ARGUMENTS = "Command Line Arguments";

// launchRequestID of an identity made from a Skype stream.
inline constexpr const char* SKYPE_STREAM_LAUNCH_REQUEST_ID = "(none)";

struct TApplicationIdentityRec {
  int32_t processID = 0;               // OS process ID; a Skype peer: the stream number
  std::string applicationTemporaryID;  // GUID text made once per run; Skype: partner handle
  std::string exeFileName;             // program file name without folder; Skype: application
  TDynamicNameVariantPairArray commandLineArguments;
  std::string launchRequestID;  // "pipeLaunchRequestID" argument; Skype: "(none)"
};

struct TExtendedResourceID {
  int32_t processID = 0;
  std::string applicationTemporaryID;
  std::string exeFileName;
  TDynamicNameVariantPairArray commandLineArguments;
  std::string launchRequestID;
  std::string resourceID;  // one end point inside the instance
};
using TDynamicExtendedResourceIDArray = std::vector<TExtendedResourceID>;

// One Skype application-to-application stream (only what identities need of it).
struct TSkypeApplicationStreamIDRec {
  std::string applicationName;
  std::string partnerHandle;
  int32_t streamNumber = -1;
  int32_t pendingCount = 0;  // the second number of Skype's stream list
  int32_t reserved = 0;
};

// The identity part of an extended resource ID, and an extended resource ID from an identity.
TApplicationIdentityRec identityOfExtendedResourceID(const TExtendedResourceID& id);
void setExtendedResourceIDIdentity(TExtendedResourceID& id,
                                   const TApplicationIdentityRec& identity);

// --- the local instance ---
// Made on first use (any thread) and the same for the whole run.
std::string getApplicationTemporaryID();
void getLocalApplicationIdentity(TApplicationIdentityRec& identity);
// resourceID := the temporary ID (the instance as a whole).
void getLocalExtendedResourceID(TExtendedResourceID& id);
// resourceID := a new GUID text (a new object of this instance).
void newLocalExtendedResourceID(TExtendedResourceID& id);

// --- Skype streams ---
void skypeStreamIDToApplicationIdentity(const TSkypeApplicationStreamIDRec& stream,
                                        TApplicationIdentityRec& identity);
void skypeStreamIDToExtendedResourceID(const TSkypeApplicationStreamIDRec& stream,
                                       TExtendedResourceID& id);
// "{" application ":" partner ":" number "}".
std::string skypeStreamIDToString(const TSkypeApplicationStreamIDRec& stream);
void initSkypeStreamID(TSkypeApplicationStreamIDRec& stream);
bool isSkypeStreamIDInvalid(const TSkypeApplicationStreamIDRec& stream);
bool isSameSkypeStreamID(const TSkypeApplicationStreamIDRec& a,
                         const TSkypeApplicationStreamIDRec& b);

// --- initialising and comparing (exact, case-sensitive; arguments are not compared) ---
void initApplicationIdentity(TApplicationIdentityRec& identity);
void initExtendedResourceID(TExtendedResourceID& id);
bool isApplicationIdentityEmpty(const TApplicationIdentityRec& identity);
bool isExtendedResourceIDEmpty(const TExtendedResourceID& id);
bool isSameApplicationIdentity(const TApplicationIdentityRec& a, const TApplicationIdentityRec& b);
bool isSameExtendedResourceID(const TExtendedResourceID& a, const TExtendedResourceID& b);

// --- log texts ---
// The process ID is written as 12 upper-case hex digits of its 32-bit value.
std::string applicationIdentityToString(const TApplicationIdentityRec& identity);
std::string extendedResourceIDToString(const TExtendedResourceID& id);
