/*
 * Fills, converts, compares and prints the records that tell running program instances and their
 * end points apart. Local identities come from the process itself and a temporary ID made once
 * under a lock, while Skype identities are mapped from a stream's fields. Both then pass through
 * the same copy step into an extended resource ID, whose resourceID the caller sets separately.
 * Comparison and log text share templates, since the two record types use the same field names.
 */
#include "foundation/records/identity_records.h"

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "plat/critical_section.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace {

// Hands out a reference to unguarded text, so callers must hold libraryCriticalSection() while
// they use it.
std::string& storedTemporaryID() {
  static std::string id;
  return id;
}

// The fields that identify an instance; the command-line arguments take no part.
template <typename A, typename B>
bool sameIdentityFields(const A& a, const B& b) {
  return a.applicationTemporaryID == b.applicationTemporaryID && a.exeFileName == b.exeFileName &&
         a.processID == b.processID && a.launchRequestID == b.launchRequestID;
}

// Process ID -1 prints as 0000FFFFFFFF; widened to 64 bits with its sign, it would give sixteen
// digits instead.
template <typename R>
std::string identityText(const R& r) {
  // The 32-bit value as unsigned, so a negative number still fills exactly 12 digits.
  return "(REMOTE APP ID -> tempID:" + r.applicationTemporaryID + ", " +
         "exeName:" + r.exeFileName + ", " +
         "processID:" + IntToHex(int64_t(uint32_t(r.processID)), 12) + ", " +
         "launchRequestStepID:" + r.launchRequestID + ")";
}

}  // namespace

TApplicationIdentityRec identityOfExtendedResourceID(const TExtendedResourceID& id) {
  TApplicationIdentityRec identity;
  identity.processID = id.processID;
  identity.applicationTemporaryID = id.applicationTemporaryID;
  identity.exeFileName = id.exeFileName;
  identity.commandLineArguments = id.commandLineArguments;
  identity.launchRequestID = id.launchRequestID;
  return identity;
}

// Leaves resourceID as it was, so a caller that reuses a record must set or clear that field
// itself.
void setExtendedResourceIDIdentity(TExtendedResourceID& id,
                                   const TApplicationIdentityRec& identity) {
  id.processID = identity.processID;
  id.applicationTemporaryID = identity.applicationTemporaryID;
  id.exeFileName = identity.exeFileName;
  id.commandLineArguments = identity.commandLineArguments;
  id.launchRequestID = identity.launchRequestID;
}

// --- the local instance ---

std::string getApplicationTemporaryID() {
  // The test and the creation happen under one lock; otherwise two threads could both find the
  // text empty and one would return an ID that is then replaced. The result is copied before the
  // lock is released.
  TCriticalSectionGuard hold(libraryCriticalSection());
  if (storedTemporaryID().empty()) storedTemporaryID() = createGUID();
  return storedTemporaryID();
}

void getLocalApplicationIdentity(TApplicationIdentityRec& identity) {
  identity.processID = int32_t(GetCurrentProcessId());
  identity.applicationTemporaryID = getApplicationTemporaryID();
  identity.exeFileName = getExeFileName();
  commandLineToNameVariantPairs(identity.commandLineArguments);
  // The caller's record may hold an earlier value, and the loop assigns only on a match, so
  // without this a stale ID would survive. The first matching argument wins.
  identity.launchRequestID.clear();
  // Exact name: a differently cased argument is not the launch request ID.
  for (const TNameVariantPair& pair : identity.commandLineArguments) {
    if (pair.name == CMD_LINE_PARAM_PIPE_LAUNCH_REQUEST_ID) {
      identity.launchRequestID = VarToStr(pair.value);
      break;
    }
  }
}

void getLocalExtendedResourceID(TExtendedResourceID& id) {
  TApplicationIdentityRec identity;
  getLocalApplicationIdentity(identity);
  setExtendedResourceIDIdentity(id, identity);
  id.resourceID = identity.applicationTemporaryID;
}

// Each call makes another resourceID, so two results from the same run share their identity fields
// yet compare as different end points.
void newLocalExtendedResourceID(TExtendedResourceID& id) {
  TApplicationIdentityRec identity;
  getLocalApplicationIdentity(identity);
  setExtendedResourceIDIdentity(id, identity);
  id.resourceID = createGUID();
}

// --- Skype streams ---

void skypeStreamIDToApplicationIdentity(const TSkypeApplicationStreamIDRec& stream,
                                        TApplicationIdentityRec& identity) {
  // Empties the command-line arguments too, which a stream has no values for. As launchRequestID
  // becomes "(none)", even an unset stream gives an identity that doesn't count as empty.
  initApplicationIdentity(identity);
  identity.exeFileName = stream.applicationName;
  identity.processID = stream.streamNumber;
  identity.applicationTemporaryID = stream.partnerHandle;
  identity.launchRequestID = SKYPE_STREAM_LAUNCH_REQUEST_ID;
}

void skypeStreamIDToExtendedResourceID(const TSkypeApplicationStreamIDRec& stream,
                                       TExtendedResourceID& id) {
  TApplicationIdentityRec identity;
  skypeStreamIDToApplicationIdentity(stream, identity);
  setExtendedResourceIDIdentity(id, identity);
  // The stream's text serves as the end point's name, so the same application, partner and number
  // give the same resourceID each time.
  id.resourceID = skypeStreamIDToString(stream);
}

// Application "App", partner "bob" and stream 3 give "{App:bob:3}".
std::string skypeStreamIDToString(const TSkypeApplicationStreamIDRec& stream) {
  return "{" + stream.applicationName + ":" + stream.partnerHandle + ":" +
         IntToStr(int64_t(stream.streamNumber)) + "}";
}

// Leaves the record in a state that isSkypeStreamIDInvalid reports as invalid. The number is -1
// rather than 0 because 0 passes that check.
void initSkypeStreamID(TSkypeApplicationStreamIDRec& stream) {
  stream.applicationName.clear();
  stream.partnerHandle.clear();
  stream.streamNumber = -1;
  stream.pendingCount = 0;
  stream.reserved = 0;
}

bool isSkypeStreamIDInvalid(const TSkypeApplicationStreamIDRec& stream) {
  return stream.applicationName.empty() || stream.partnerHandle.empty() ||
         stream.streamNumber == -1;
}

// pendingCount and reserved take no part, so a stream still matches itself after its pending count
// changes.
bool isSameSkypeStreamID(const TSkypeApplicationStreamIDRec& a,
                         const TSkypeApplicationStreamIDRec& b) {
  return a.applicationName == b.applicationName && a.partnerHandle == b.partnerHandle &&
         a.streamNumber == b.streamNumber;
}

// --- initialising and comparing ---

void initApplicationIdentity(TApplicationIdentityRec& identity) {
  identity.processID = 0;
  identity.applicationTemporaryID.clear();
  identity.exeFileName.clear();
  identity.commandLineArguments.clear();
  identity.launchRequestID.clear();
}

// Copying from a default identity also clears the command-line arguments.
void initExtendedResourceID(TExtendedResourceID& id) {
  setExtendedResourceIDIdentity(id, TApplicationIdentityRec{});
  id.resourceID.clear();
}

// A record that holds nothing but command-line arguments still counts as empty, because the
// comparison skips them.
bool isApplicationIdentityEmpty(const TApplicationIdentityRec& identity) {
  return isSameApplicationIdentity(identity, TApplicationIdentityRec{});
}

bool isExtendedResourceIDEmpty(const TExtendedResourceID& id) {
  return isSameExtendedResourceID(id, TExtendedResourceID{});
}

bool isSameApplicationIdentity(const TApplicationIdentityRec& a, const TApplicationIdentityRec& b) {
  return sameIdentityFields(a, b);
}

// Two end points of one instance agree in the identity fields, so resourceID is what separates
// them.
bool isSameExtendedResourceID(const TExtendedResourceID& a, const TExtendedResourceID& b) {
  return a.resourceID == b.resourceID && sameIdentityFields(a, b);
}

// --- log texts ---

std::string applicationIdentityToString(const TApplicationIdentityRec& identity) {
  return identityText(identity);
}

std::string extendedResourceIDToString(const TExtendedResourceID& id) {
  return identityText(id) + " <=== for Resource ID ====> " + id.resourceID;
}
