/*
 * Holds the common state of custom command jobs and moves it between memory and text. Writing goes
 * from jobText through serializeFields and putField into serialisation_, which is then encoded
 * with a version stamp; reading goes from setObjectFromString to unserializeField, which expects
 * the same field names. Secret values are written in full or as a mask, and a masked substitution
 * variable is read back as empty but still secret. The job also passes errors to its submitter
 * when it has a way back, and the exception class at the end carries a job that failed.
 */
#include "robot/custom_command_job_base.h"

#include <utility>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/pipes_primitives.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"
#include "transport/ccj_messages.h"

namespace {

// These names are part of the job text. Writer and reader share the constants, and the reader
// raises on a name it does not know, so a new key field needs a branch there as well.
constexpr const char* kKeyThreadId = "threadIdWhoCreatedMe";
constexpr const char* kKeyAuthor = "authorDisplayAsName";
constexpr const char* kKeyRobot = "robotName";
constexpr const char* kKeyScript = "scriptName";
constexpr const char* kKeyCommand = "commandName";
constexpr const char* kKeyCommandBlock = "commandBlockName";

// Integers of job texts are decimal: what else the library would read ("$10", "0x10") is refused.
void checkDecimalText(const std::string& text) {
  if (!isIntegerString(text)) throw EConvertError("'" + text + "' is not a valid integer value");
}

TSharedNameVariantPairArray newArray() { return std::make_shared<TDynamicNameVariantPairArray>(); }

// Puts an empty array in place of null, which lets the rest of the class dereference its three
// arrays without a check.
TSharedNameVariantPairArray arrayOrNew(const TSharedNameVariantPairArray& value) {
  return value ? value : newArray();
}

std::string keyFieldsText(const TCustomCommandJobKeyFields& keys) {
  // The thread ID is written as a signed number because the reader parses a signed 32-bit integer:
  // 4000000000 goes out as -294967296, and the reader's cast to uint32_t restores it.
  return encode_nvp({{kKeyThreadId, IntToStr(int32_t(keys.threadIdWhoCreatedMe))},
                     {kKeyAuthor, keys.authorDisplayAsName},
                     {kKeyRobot, keys.robotName},
                     {kKeyScript, keys.scriptName},
                     {kKeyCommand, keys.commandName},
                     {kKeyCommandBlock, keys.commandBlockName}});
}

// Fields the text does not hold keep their values.
void unserializeCustomCommandJobKeyFields(const std::string& text,
                                          TCustomCommandJobKeyFields& keys) {
  for (const TNameValuePair& field : decode_nvp(text)) {
    if (field.name == kKeyThreadId)
      keys.threadIdWhoCreatedMe = uint32_t(jobTextToInteger(field.value));
    else if (field.name == kKeyAuthor)
      keys.authorDisplayAsName = field.value;
    else if (field.name == kKeyRobot)
      keys.robotName = field.value;
    else if (field.name == kKeyScript)
      keys.scriptName = field.value;
    else if (field.name == kKeyCommand)
      keys.commandName = field.value;
    else if (field.name == kKeyCommandBlock)
      keys.commandBlockName = field.value;
    else
      throw Exception("(unserializeCustomCommandJobKeyFields) Invalid field name: " + field.name);
  }
}

// Empty, Null and the empty text hide nothing.
bool holdsValue(const Variant& value) {
  return !VarIsEmpty(value) && !VarIsNull(value) &&
         !(value.VType() == varString && value.AsString().empty());
}

// The type is tested first, so only a string value is compared with the mask.
bool isMask(const Variant& value) {
  return value.VType() == varString && value.AsString() == CCJ_SECRET_MASK;
}

// The array's text; unless withSecrets, a secret pair that holds a value shows the mask.
std::string pairsText(const TDynamicNameVariantPairArray& pairs, bool withSecrets) {
  if (withSecrets) return encode_nvp2(pairs);
  // The mask goes into a copy; the job keeps its real values and can still be written with secrets
  // later. A secret without a value stays empty, so the text does not suggest that one is set.
  TDynamicNameVariantPairArray shown = pairs;
  for (TNameVariantPair& pair : shown)
    if (pair.secret && holdsValue(pair.value)) pair.value = Variant(std::string(CCJ_SECRET_MASK));
  return encode_nvp2(shown);
}

}  // namespace

// ---------------- field texts ----------------

int32_t jobTextToInteger(const std::string& text) {
  // The check has to come before StrToInt, which would accept the hexadecimal forms.
  checkDecimalText(text);
  return StrToInt(text);
}

std::string windowHandleToJobText(HWND handle) { return UIntToStr(uint64_t(handle)); }

HWND jobTextToWindowHandle(const std::string& text) {
  checkDecimalText(text);
  // Parsed as 64 bits so that the range can be tested before the cast: 4294967295 is accepted,
  // while 4294967296 or a negative number raises ERangeError.
  const int64_t value = StrToInt64(text);
  if (value < 0 || value > int64_t(UINT32_MAX)) throw ERangeError("Range check error");
  return HWND(value);
}

// A mask that comes back means the secret is not known here, so it becomes empty text and is not
// used as if it were the secret itself.
std::string unmaskedSecret(const std::string& text) { return text == CCJ_SECRET_MASK ? "" : text; }

// ---------------- TCustomCommandJob ----------------

TCustomCommandJob::TCustomCommandJob(bool isMasterScriptJob, bool callsOtherKinetroveCommands)
    : TPostMessageUserData(CCJ_NAME_NOT_SET),
      FIsMasterScriptJob(isMasterScriptJob),
      FCallsOtherKinetroveCommands(callsOtherKinetroveCommands),
      FJobID(createGUID()),
      FAryInputParameters(newArray()),
      FAryOutputVariables(newArray()),
      FArySubstitutionVariables(newArray()) {
  // Records the constructing thread and, like the new job ID, is only a starting value: a job
  // filled from text takes over the ones the text holds.
  FCustomCommandJobKeyFields.threadIdWhoCreatedMe = GetCurrentThreadId();
}

// The array is shared with the caller, not copied, so later changes on either side are seen by
// both. The other two setters work the same way.
void TCustomCommandJob::setInputParameters(const TSharedNameVariantPairArray& value) {
  FAryInputParameters = arrayOrNew(value);
}

void TCustomCommandJob::setOutputVariables(const TSharedNameVariantPairArray& value) {
  FAryOutputVariables = arrayOrNew(value);
}

void TCustomCommandJob::setSubstitutionVariables(const TSharedNameVariantPairArray& value) {
  FArySubstitutionVariables = arrayOrNew(value);
}

// Marks every variable whose name matches without regard to case, and does nothing if there is
// none. The flag sits on the pair, so call this after setSubstitutionVariables, which brings in
// another array with its own flags.
void TCustomCommandJob::markSecretSubstitutionVariable(const std::string& name) {
  for (TNameVariantPair& pair : *FArySubstitutionVariables)
    if (AnsiSameText(pair.name, name)) pair.secret = true;
}

bool TCustomCommandJob::isSecretSubstitutionVariable(const std::string& name) {
  for (const TNameVariantPair& pair : *FArySubstitutionVariables)
    if (pair.secret && AnsiSameText(pair.name, name)) return true;
  return false;
}

std::string TCustomCommandJob::getCustomCommandJobType() {
  return customCommandJobTypeOfClass(ClassName());
}

void TCustomCommandJob::putField(const std::string& name, const std::string& value) {
  setNameValuePair(name, value, serialisation_);
}

// A text does not carry the flag: a masked value stands for a secret, and so does a device
// configuration field that holds one, so that a job read back from its local form (from the
// job server) masks the device password again.
void TCustomCommandJob::readSubstitutionVariables(const std::string& value) {
  // Decoded into a local array that replaces the member only at the end, so a text that cannot be
  // decoded leaves the present variables as they were.
  TSharedNameVariantPairArray pairs =
      std::make_shared<TDynamicNameVariantPairArray>(decode_nvp2(value));
  for (TNameVariantPair& pair : *pairs) {
    if (isMask(pair.value)) {
      // The mask is replaced by empty text so that it cannot pass for the value, while the flag
      // keeps the fact that the variable is secret.
      pair.value = Variant(std::string());
      pair.secret = true;
    }
    if (isSecretDeviceConfigField(pair.name)) pair.secret = true;
  }
  FArySubstitutionVariables = std::move(pairs);
}

// Each name written here needs its branch in unserializeField, which raises on an unknown name; a
// field added on one side only either is lost or makes the text unreadable. withSecrets affects
// just the three pair arrays.
void TCustomCommandJob::serializeFields(bool withSecrets) {
  putField("FRepeatCount", IntToStr(FRepeatCount));
  putField("FIsMasterScriptJob", booleanToString(FIsMasterScriptJob));
  putField("FCallsOtherKinetroveCommands", booleanToString(FCallsOtherKinetroveCommands));
  putField("FJobID", FJobID);
  putField("FCustomCommandJobStatistics", FCustomCommandJobStatistics.getObjectAsString());
  putField("FAryInputParameters", pairsText(*FAryInputParameters, withSecrets));
  putField("FAryOutputVariables", pairsText(*FAryOutputVariables, withSecrets));
  putField("FArySubstitutionVariables", pairsText(*FArySubstitutionVariables, withSecrets));
  putField("FRunCommandFrameWindowHandle", windowHandleToJobText(FRunCommandFrameWindowHandle));
  putField("FTimeOutSeconds", IntToStr(FTimeOutSeconds));
  putField("FResponseErrorMessage", FResponseErrorMessage);
  putField("FResponseErrorOccurred", booleanToString(FResponseErrorOccurred));
  putField("FResponseTimeOutOccurred", booleanToString(FResponseTimeOutOccurred));
  putField("FResponseJobSuccessfullyAborted", booleanToString(FResponseJobSuccessfullyAborted));
  putField("FCustomCommandJobKeyFields", keyFieldsText(FCustomCommandJobKeyFields));
}

// Fields are applied one at a time, so an exception from a bad value leaves the job with the
// fields read before it already changed.
void TCustomCommandJob::unserializeField(const std::string& name, const std::string& value) {
  if (name == "FRepeatCount")
    FRepeatCount = jobTextToInteger(value);
  else if (name == "FIsMasterScriptJob")
    FIsMasterScriptJob = stringToBoolean(value);
  else if (name == "FCallsOtherKinetroveCommands")
    FCallsOtherKinetroveCommands = stringToBoolean(value);
  else if (name == "FJobID")
    FJobID = value;
  else if (name == "FCustomCommandJobStatistics")
    FCustomCommandJobStatistics.setObjectFromString(value);
  else if (name == "FAryInputParameters")
    FAryInputParameters = std::make_shared<TDynamicNameVariantPairArray>(decode_nvp2(value));
  else if (name == "FAryOutputVariables")
    FAryOutputVariables = std::make_shared<TDynamicNameVariantPairArray>(decode_nvp2(value));
  else if (name == "FArySubstitutionVariables")
    readSubstitutionVariables(value);
  else if (name == "FRunCommandFrameWindowHandle")
    FRunCommandFrameWindowHandle = jobTextToWindowHandle(value);
  else if (name == "FTimeOutSeconds")
    FTimeOutSeconds = jobTextToInteger(value);
  else if (name == "FResponseErrorMessage")
    FResponseErrorMessage = value;
  else if (name == "FResponseErrorOccurred")
    FResponseErrorOccurred = stringToBoolean(value);
  else if (name == "FResponseTimeOutOccurred")
    FResponseTimeOutOccurred = stringToBoolean(value);
  else if (name == "FResponseJobSuccessfullyAborted")
    FResponseJobSuccessfullyAborted = stringToBoolean(value);
  else if (name == "FCustomCommandJobKeyFields")
    unserializeCustomCommandJobKeyFields(value, FCustomCommandJobKeyFields);
  else
    throw Exception(
        "(TCustomCommandJob.unserializeField) The following field name is invalid or is not "
        "supported yet: " +
        name);
}

std::string TCustomCommandJob::jobText(bool withSecrets) {
  // The fields are collected in a member, so it is emptied first to keep an earlier call's entries
  // out; two calls on one job must not overlap.
  serialisation_.clear();
  serializeFields(withSecrets);
  return encodeVersionStampedClassObject(this, getVersionStamp(), serialisation_);
}

void TCustomCommandJob::setObjectFromString(const std::string& text) {
  // The callback gives the shared parser access to this job's fields, each name and value going
  // through unserializeField.
  setCustomCommandJobFromString(
      *this, text,
      [this](const std::string& name, const std::string& value) { unserializeField(name, value); });
}

std::string TCustomCommandJob::getReport() {
  return "Custom Command Job report:    Is Master script Job = " +
         booleanToString(FIsMasterScriptJob) + CRLF + "    Main Job user message: " + getName() +
         CRLF + "    Error Message = " + FResponseErrorMessage + CRLF +
         "    bErrorOccurred = " + booleanToString(FResponseErrorOccurred) + CRLF +
         "    bTimeOutOccurred = " + booleanToString(FResponseTimeOutOccurred) + CRLF +
         "    bJobSuccessfullyAborted = " + booleanToString(FResponseJobSuccessfullyAborted) +
         CRLF + getKindReport();
}

// The request ID needs a return to sender, header fields and an ID in those fields; if one is
// missing the result is empty text, not an exception.
std::string TCustomCommandJob::getReturnToSenderRequestID() {
  if (!returnToSender_ || !returnHeaderFields_ || !returnHeaderFields_->hasPipeRequestID())
    return "";
  return returnHeaderFields_->getPipeRequestID();
}

IPtr<IAssociativeArray> TCustomCommandJob::getInputParametersAsAssocArray() {
  return IPtr<IAssociativeArray>(new TAssociativeArray(*FAryInputParameters));
}

IPtr<IAssociativeArray> TCustomCommandJob::getOutputVariablesAsAssocArray() {
  return IPtr<IAssociativeArray>(new TAssociativeArray(*FAryOutputVariables));
}

void TCustomCommandJob::reportErrorToCCJSubmitter(const IPtr<IErrorObject>& errorObject,
                                                  bool closeConnection,
                                                  bool raiseWhenNoReturnToSender) {
  // Checked before the way back is looked at, so a null error object raises in every case, even
  // when raiseWhenNoReturnToSender is false.
  if (!errorObject)
    throw Exception(
        "(TCustomCommandJob.reportErrorToCCJSubmitter) The error object is unassigned.");
  if (returnToSender_) {
    returnToSender_->sendErrorToRemoteClient(errorObject, closeConnection);
    return;
  }
  // Without a way back the caller chooses: true raises an exception that carries this job, false
  // returns and the error object goes nowhere.
  if (raiseWhenNoReturnToSender)
    throw ECCJReturnToSenderUnassigned(
        IPtr<ICustomCommandJob>(this),
        "(TCustomCommandJob.reportErrorToCCJSubmitter) The return to sender interface is "
        "unassigned.");
}

// ---------------- exceptions ----------------

namespace {

// Called from the base class initialiser below, so a null job, or one that reports no error,
// raises a plain Exception before an ECustomCommandJob exists. One that does exist was therefore
// made from a job whose error flag was set.
std::string failedJobMessage(const IPtr<ICustomCommandJob>& job) {
  if (!job) throw Exception("(ECustomCommandJob.Create) The custom command job is unassigned.");
  if (!job->getResponseErrorOccurred())
    throw Exception("(ECustomCommandJob.Create) The custom command job did not error out.");
  return job->getResponseErrorMessage();
}

}  // namespace

// The job's error message becomes the exception's own message; the context text is kept apart and
// is not merged into it.
ECustomCommandJob::ECustomCommandJob(const IPtr<ICustomCommandJob>& job,
                                     const std::string& contextText)
    : Exception(failedJobMessage(job)), Job(job), ContextText(contextText) {}
