/*
 * Turns custom command jobs into text and pipe messages, and received messages back into jobs. On
 * the way out the job supplies its own text, doEncodePipeMessage_ccj puts the identifying fields
 * into a header, and encodePipeMessage joins the two; the two result writers above it only settle
 * the IDs, the request type and the header. On the way in decodeCCJ checks the header, deciphers
 * the body, gets an empty job from the factory and lets that job read the text. The package
 * functions serve the job text itself, and setCustomCommandJobFromString reads through them.
 */
#include "transport/ccj_messages.h"

#include <vector>

#include "foundation/records/pipes_primitives.h"
#include "rtl/exception.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"

namespace {

// The reader compares the first element's name with this exact text, so changing it makes packages
// that are already written unreadable.
constexpr const char* kVersionStamp = "versionStamp";

constexpr int32_t kHeaderCapacity = 10;

// Takes the name from the object behind the interface, so the package names the concrete job
// class. setCustomCommandJobFromString compares that name with the reading job's own class, which
// ties a job text to one class.
std::string classNameOf(ICustomCommandJob* job) {
  if (!job)
    throw Exception(
        "(encodeClassObjectFields) The custom command job interface object is unassigned.");
  TObject* self = job->getObjectInstance();
  if (!self)
    throw Exception("(encodeClassObjectFields) The custom command job has no object instance.");
  return self->ClassName();
}

}  // namespace

std::string encodeClassObjectFields(ICustomCommandJob* job,
                                    const TDynamicNameValuePairArray& fields) {
  return encodeElement(classNameOf(job), encode_nvp(fields));
}

std::string encodeVersionStampedClassObject(ICustomCommandJob* job, const std::string& versionStamp,
                                            const TDynamicNameValuePairArray& fields) {
  const std::string classElement = encodeClassObjectFields(job, fields);
  return encodeElement(kVersionStamp, versionStamp) + "," + classElement;
}

// Writes className before decode_nvp runs, so a failure there can leave the caller with a new name
// and old fields. decodeVersionStampedClassObject passes locals for that reason.
void decodeClassObjectFields(const std::string& element, std::string& className,
                             TDynamicNameValuePairArray& fields) {
  std::string value;
  decodeElement(element, className, value);
  fields = decode_nvp(value);
}

void decodeVersionStampedClassObject(const std::string& text, std::string& className,
                                     std::string& versionStamp,
                                     TDynamicNameValuePairArray& fields) {
  const std::vector<std::string> parts = splitPackage("decodeVersionStampedClassObject", text, 2);
  std::string name, stamp;
  decodeElement(parts[0], name, stamp);
  // The stamp is recognised by name as well as by position: a package with its two elements
  // swapped is refused here instead of having its class name taken for a stamp.
  if (name != kVersionStamp)
    throw Exception(
        "(decodeVersionStampedClassObject) First field in package was not the Version Stamp, "
        "element name found: " +
        name);
  // Everything is decoded into locals and moved out at the end, so a malformed second element
  // leaves all three of the caller's variables as they were.
  std::string decodedClassName;
  TDynamicNameValuePairArray decodedFields;
  decodeClassObjectFields(parts[1], decodedClassName, decodedFields);
  className = std::move(decodedClassName);
  versionStamp = std::move(stamp);
  fields = std::move(decodedFields);
}

std::string doEncodePipeMessage_ccj(const std::string& requestID, const std::string& messageID,
                                    const std::string& requestType,
                                    const IPtr<IPipeMessageHeaderHelper>& header,
                                    const IPtr<ICustomCommandJob>& job, TJvVigenereCipher* cipher) {
  const std::string prefix = "(doEncodePipeMessage_ccj) ";
  // The three texts are checked before the job is asked for anything, so an empty ID costs no
  // serialisation and leaves the header untouched.
  if (requestID.empty()) throw Exception(prefix + "Request ID is empty.");
  if (messageID.empty()) throw Exception(prefix + "Message ID is empty.");
  if (requestType.empty()) throw Exception(prefix + "Request Type is empty.");
  if (!job) throw Exception(prefix + "The custom command job interface object is unassigned.");

  // Everything that may fail on the job comes before the header is changed.
  const std::string jobID = job->getJobID();
  const std::string jobType = job->getCustomCommandJobType();
  const std::string author = job->getCustomCommandJobKeyFields().authorDisplayAsName;
  TCustomCommandJobStatistics* statistics = job->getCustomCommandJobStatistics();
  if (!statistics)
    throw Exception(prefix + "The custom command job statistics object is unassigned.");
  const bool isCompleted = statistics->getIsCompleted();
  const std::string body = job->getObjectAsString();

  // A given header is shared, not copied: the fields set below show up in the caller's own header
  // after the call. With no header, the message gets a new one that holds just these fields.
  IPtr<IPipeMessageHeaderHelper> fields =
      header ? header
             : IPtr<IPipeMessageHeaderHelper>(
                   new TPipeMessageHeaderHelper(true, kHeaderCapacity, false));
  // Replacing matters when a request's header is reused for its answer: the request's message ID
  // has to give way to the result's, or decodeCCJ would refuse the message.
  fields->addOrReplaceVariable(PIPE_MESSAGE_FIELD_OBJECT_TYPE,
                               Variant(std::string(PIPE_OBJECT_TYPE_CCJ)));
  fields->addOrReplaceVariable(CCJ_FIELD_JOB_ID, Variant(jobID));
  fields->addOrReplaceVariable(CCJ_FIELD_JOB_TYPE, Variant(jobType));
  fields->addOrReplaceVariable(CCJ_FIELD_AUTHOR_DISPLAY_AS_NAME, Variant(author));
  fields->addOrReplaceVariable(CCJ_FIELD_JOB_IS_COMPLETED, Variant(isCompleted));
  fields->addOrReplaceVariable(PIPE_MESSAGE_FIELD_REQUEST_ID, Variant(requestID));
  fields->addOrReplaceVariable(PIPE_MESSAGE_FIELD_MESSAGE_ID, Variant(messageID));
  fields->addOrReplaceVariable(PIPE_MESSAGE_FIELD_REQUEST_TYPE, Variant(requestType));
  return encodePipeMessage(cipher, fields, body, true);
}

std::string encodePipeMessage_ccjResult(const std::string& requestID, TJvVigenereCipher* cipher,
                                        const IPtr<ICustomCommandJob>& job,
                                        const IPtr<IPipeMessageHeaderHelper>& header) {
  return doEncodePipeMessage_ccj(requestID, PIPE_MESSAGE_ID_DATA_LINK_RESULT,
                                 PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB, header, job, cipher);
}

// Checks the route back before anything is encoded. The return-to-sender object is only tested for
// presence; sending the finished text is left to the caller.
std::string encodePipeMessage_customCommandJobResult(TJvVigenereCipher* cipher,
                                                     const IPtr<ICustomCommandJob>& job) {
  const std::string prefix = "(encodePipeMessage_customCommandJobResult) ";
  if (!job) throw Exception(prefix + "The custom command job interface object is unassigned.");
  if (!job->getReturnToSender())
    throw Exception(prefix + "The return-to-sender interface object is unassigned.");
  IPtr<IPipeMessageHeaderHelper> header = job->getReturnHeaderFields();
  if (!header)
    throw Exception(prefix + "The return-to-sender header fields interface object is unassigned.");
  // This tests that the field is present. A request ID that is present but empty passes here and
  // is refused later by doEncodePipeMessage_ccj.
  if (!header->hasPipeRequestID())
    throw Exception(prefix +
                    "The return-to-sender header fields interface object does not contain a "
                    "request step ID.");
  return encodePipeMessage_ccjResult(header->getPipeRequestID(), cipher, job, header);
}

// Reads what encodePipeMessage_ccjResult writes. The message ID, request type and object type must
// all match before the body is deciphered, so a frame of another kind is refused on its header
// alone.
IPtr<ICustomCommandJob> decodeCCJ(TJvVigenereCipher* cipher,
                                  const IPtr<INewPipeMessageFromDataLink>& frame) {
  if (!frame) throw Exception("(decodeCCJ) The received pipe message object is unassigned.");
  IPtr<IPipeMessageHeaderHelper> frameHeader = frame->getHeaderFields();
  IPtr<IPipeMessageHeaderHelper_ccj> header(new TPipeMessageHeaderHelper_ccj(frameHeader, false));
  if (frameHeader->getPipeMessageID() != PIPE_MESSAGE_ID_DATA_LINK_RESULT)
    throw Exception("(decodeCCJ) The message id was not that of a data link result.");
  if (frameHeader->getPipeRequestType() != PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB)
    throw Exception(
        "(decodeCCJ) The (original) request type was not that of a custom command job.");
  if (frameHeader->getPipeObjectType() != PIPE_OBJECT_TYPE_CCJ)
    throw Exception("(decodeCCJ) object type was not that of a custom command job.");
  const std::string body = decipherPipeText(cipher, frame->getBody());
  // The job type comes from the header, because the factory needs it before the body can be read.
  // The job then reads its own text, and an exception from that reading leaves the caller without
  // a job.
  IPtr<ICustomCommandJob> job =
      createCustomCommandJobByType("decodeCCJFromMBE", header->getCcjJobType());
  job->setObjectFromString(body);
  return job;
}
