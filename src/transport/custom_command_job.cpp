/*
 * Holds what the job kinds share: the table of class names and job types, the raising default
 * operations, the checked reading of a job text, and the registry that makes empty jobs by type.
 * Makers are registered first; createCustomCommandJobByType then looks one up by the type a
 * message names, and the new job reads its text through setCustomCommandJobFromString. The
 * registry is the only shared state here and is guarded by one mutex. The table is constant and
 * needs no lock.
 */
#include "transport/custom_command_job.h"

#include <map>
#include <mutex>
#include <utility>

#include "transport/ccj_messages.h"

namespace {

struct JobKind {
  const char* className;
  const char* jobType;
};

// Ties each class name to one job type. The registry and the factory accept only the types listed
// here, so a new kind needs a row before its maker can be registered.
constexpr JobKind kJobKinds[] = {
    {"TCustomCommandJob_pyscript", "PYTHON_SCRIPT"},
    {"TCustomCommandJob_runpgm", "RUN_PROGRAM"},
    {"TCustomCommandJob_http", "HTTP"},
    {"TCustomCommandJob_generic", "GENERIC"},
};

// The match is exact and case-sensitive: "HTTP" is a job type, "http" is not.
bool isJobType(const std::string& text) {
  for (const JobKind& kind : kJobKinds)
    if (text == kind.jobType) return true;
  return false;
}

// A function-local static is built on first use, so registration works even from another file's
// static initialiser, whatever the initialisation order.
std::mutex& makersLock() {
  static std::mutex lock;
  return lock;
}

// Hold makersLock for as long as the table, or an iterator into it, is in use.
std::map<std::string, TCustomCommandJobMaker>& makers() {
  static std::map<std::string, TCustomCommandJobMaker> table;
  return table;
}

// An encoded class element without fields decodes to one empty pair.
bool holdsNoFields(const TDynamicNameValuePairArray& fields) {
  // A single pair counts as no field only if both halves are empty; one named pair with an empty
  // value is still a field.
  return fields.empty() ||
         (fields.size() == 1 && fields[0].name.empty() && fields[0].value.empty());
}

// Being marked noreturn lets the value-returning operations below call it without a return
// statement of their own.
[[noreturn]] void abstractJobOperation() { throw EAbstractError("Abstract Error"); }

}  // namespace

int32_t ICustomCommandJob::getRepeatCount() { abstractJobOperation(); }
void ICustomCommandJob::setRepeatCount(int32_t) { abstractJobOperation(); }
bool ICustomCommandJob::isRepeatForever() { abstractJobOperation(); }
bool ICustomCommandJob::getIsMasterScriptJob() { abstractJobOperation(); }
void ICustomCommandJob::setIsMasterScriptJob(bool) { abstractJobOperation(); }
TSharedNameVariantPairArray ICustomCommandJob::getInputParameters() { abstractJobOperation(); }
void ICustomCommandJob::setInputParameters(const TSharedNameVariantPairArray&) {
  abstractJobOperation();
}
TSharedNameVariantPairArray ICustomCommandJob::getOutputVariables() { abstractJobOperation(); }
void ICustomCommandJob::setOutputVariables(const TSharedNameVariantPairArray&) {
  abstractJobOperation();
}
TSharedNameVariantPairArray ICustomCommandJob::getSubstitutionVariables() {
  abstractJobOperation();
}
void ICustomCommandJob::setSubstitutionVariables(const TSharedNameVariantPairArray&) {
  abstractJobOperation();
}
HWND ICustomCommandJob::getRunCommandFrameWindowHandle() { abstractJobOperation(); }
void ICustomCommandJob::setRunCommandFrameWindowHandle(HWND) { abstractJobOperation(); }
int32_t ICustomCommandJob::getTimeOutSeconds() { abstractJobOperation(); }
void ICustomCommandJob::setTimeOutSeconds(int32_t) { abstractJobOperation(); }
void ICustomCommandJob::setJobID(const std::string&) { abstractJobOperation(); }
bool ICustomCommandJob::getCallsOtherKinetroveCommands() { abstractJobOperation(); }
std::string ICustomCommandJob::getResponseErrorMessage() { abstractJobOperation(); }
void ICustomCommandJob::setResponseErrorMessage(const std::string&) { abstractJobOperation(); }
bool ICustomCommandJob::getResponseErrorOccurred() { abstractJobOperation(); }
void ICustomCommandJob::setResponseErrorOccurred(bool) { abstractJobOperation(); }
bool ICustomCommandJob::getResponseTimeOutOccurred() { abstractJobOperation(); }
void ICustomCommandJob::setResponseTimeOutOccurred(bool) { abstractJobOperation(); }
bool ICustomCommandJob::getResponseJobSuccessfullyAborted() { abstractJobOperation(); }
void ICustomCommandJob::setResponseJobSuccessfullyAborted(bool) { abstractJobOperation(); }
std::string ICustomCommandJob::getReport() { abstractJobOperation(); }
std::string ICustomCommandJob::getReturnToSenderRequestID() { abstractJobOperation(); }
IPtr<IInterface> ICustomCommandJob::getTagInterface() { abstractJobOperation(); }
void ICustomCommandJob::setTagInterface(const IPtr<IInterface>&) { abstractJobOperation(); }
IPtr<IAssociativeArray> ICustomCommandJob::getInputParametersAsAssocArray() {
  abstractJobOperation();
}
IPtr<IAssociativeArray> ICustomCommandJob::getOutputVariablesAsAssocArray() {
  abstractJobOperation();
}
int32_t ICustomCommandJob::getTag1() { abstractJobOperation(); }
void ICustomCommandJob::setTag1(int32_t) { abstractJobOperation(); }
int32_t ICustomCommandJob::getTag2() { abstractJobOperation(); }
void ICustomCommandJob::setTag2(int32_t) { abstractJobOperation(); }
bool ICustomCommandJob::getResultPending() { abstractJobOperation(); }
void ICustomCommandJob::setResultPending(bool) { abstractJobOperation(); }
void ICustomCommandJob::reportErrorToCCJSubmitter(const IPtr<IErrorObject>&, bool, bool) {
  abstractJobOperation();
}
bool ICustomCommandJob::getSummaryResults() { abstractJobOperation(); }
void ICustomCommandJob::setSummaryResults(bool) { abstractJobOperation(); }
std::string ICustomCommandJob::getObjectAsStringWithSecrets() { abstractJobOperation(); }
void ICustomCommandJob::markSecretSubstitutionVariable(const std::string&) {
  abstractJobOperation();
}
bool ICustomCommandJob::isSecretSubstitutionVariable(const std::string&) { abstractJobOperation(); }

// The base class is initialised before the members, so the message is built from the three strings
// while they are still whole; only then are they moved into the fields.
ECCJVersionStampException::ECCJVersionStampException(std::string jobType,
                                                     std::string expectedVersion,
                                                     std::string foundVersion)
    : Exception("Versoin stamp mismatch while unserializing a Custom Command Job of type: " +
                jobType + "\r\n" + "Expected version: " + expectedVersion + "\r\n" +
                "Found version: " + foundVersion + "\r\n"),
      JobType(std::move(jobType)),
      FoundVersion(std::move(foundVersion)),
      ExpectedVersion(std::move(expectedVersion)) {}

// Maps, for example, "TCustomCommandJob_runpgm" to "RUN_PROGRAM". A class outside the table
// raises, so a derived class under another name has no job type.
std::string customCommandJobTypeOfClass(const std::string& className) {
  for (const JobKind& kind : kJobKinds)
    if (className == kind.className) return kind.jobType;
  throw Exception("(TCustomCommandJob.getCustomCommandJobType) Unknown custom command job type: " +
                  className);
}

// Checks run from the general to the particular: class, then stamp, then presence of fields. The
// class comes first because a stamp only means something within one class. No field reaches the
// job until all three have passed.
void setCustomCommandJobFromString(
    ICustomCommandJob& job, const std::string& text,
    const std::function<void(const std::string& name, const std::string& value)>&
        unserializeField) {
  std::string className, versionStamp;
  TDynamicNameValuePairArray fields;
  decodeVersionStampedClassObject(text, className, versionStamp, fields);
  TObject* self = job.getObjectInstance();
  // A job without an object gets an empty own name here, which the class comparison below then
  // works with, so no null pointer is followed.
  const std::string ownClassName = self ? self->ClassName() : std::string();
  if (className != ownClassName)
    throw Exception("(TCustomCommandJob.setObjectFromString) Class name of the encoded object(" +
                    className + ") does not match our class name: " + ownClassName);
  const std::string ownStamp = job.getVersionStamp();
  if (versionStamp != ownStamp)
    throw ECCJVersionStampException(job.getCustomCommandJobType(), ownStamp, versionStamp);
  if (holdsNoFields(fields))
    throw Exception("(TCustomCommandJob.setObjectFromString) Encoded field array is empty.");
  // Fields are applied one at a time with no way back. If unserializeField throws on the third
  // field, the first two are already in the job, so a job whose reading failed should be
  // discarded.
  for (const TNameValuePair& field : fields) unserializeField(field.name, field.value);
}

// The type is checked even for a removal, so an empty maker with an unknown type raises. Removing
// a known type that has no maker does nothing.
void registerCustomCommandJobKind(const std::string& jobType, TCustomCommandJobMaker maker) {
  if (!isJobType(jobType))
    throw Exception("(registerCustomCommandJobKind) Unknown custom command job type: " + jobType);
  std::lock_guard<std::mutex> guard(makersLock());
  if (maker)
    makers()[jobType] = std::move(maker);
  else
    makers().erase(jobType);
}

// The lock is taken afresh for each kind, so the list is not registered as one step: if the third
// kind raises, the first two stay registered, and other threads may see part of the list.
void registerCustomCommandJobKinds(const std::vector<TCustomCommandJobKind>& kinds) {
  for (const TCustomCommandJobKind& kind : kinds)
    registerCustomCommandJobKind(kind.jobType, kind.maker);
}

IPtr<ICustomCommandJob> createCustomCommandJobByType(const std::string& callerName,
                                                     const std::string& jobType) {
  const std::string prefix = "(" + callerName + ":createCustomCommandJobByType) ";
  if (!isJobType(jobType)) throw Exception(prefix + "Unknown custom command job type: " + jobType);
  // The maker is copied under the lock and called after its release. The mutex is not recursive,
  // so a maker that used the registry while it was held would deadlock; the copy also stays valid
  // if another thread replaces or removes the entry meanwhile.
  TCustomCommandJobMaker maker;
  {
    std::lock_guard<std::mutex> guard(makersLock());
    auto it = makers().find(jobType);
    if (it != makers().end()) maker = it->second;
  }
  // A known type without a maker gets its own message, which tells a program that did not register
  // the kind from a misspelt type.
  if (!maker)
    throw Exception(prefix + "No maker is registered for the custom command job type: " + jobType);
  IPtr<ICustomCommandJob> job = maker();
  // Callers use the result without a null test, as decodeCCJ does, so a maker that returns nothing
  // has to raise here.
  if (!job)
    throw Exception(prefix + "The maker of the custom command job type made no job: " + jobType);
  return job;
}
