#pragma once
// Custom command jobs on the wire: the version-stamped package that is a job's text, the
// writers of job messages (a job result goes back on the requester's own header, with the
// requester's request ID) and the reader that rebuilds a job from a received frame.
//
// Version-stamped package, two elements, not compacted as a whole:
//   versionStamp:"<stamp>",<job class name>:"<encode_nvp of the fields>"
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/interfaces.h"
#include "transport/custom_command_job.h"
#include "transport/pipe_message_header.h"
#include "transport/received_frame.h"

std::string encodeVersionStampedClassObject(ICustomCommandJob* job, const std::string& versionStamp,
                                            const TDynamicNameValuePairArray& fields);
// The second element: the job's class name holding encode_nvp of the fields.
std::string encodeClassObjectFields(ICustomCommandJob* job,
                                    const TDynamicNameValuePairArray& fields);

void decodeVersionStampedClassObject(const std::string& text, std::string& className,
                                     std::string& versionStamp, TDynamicNameValuePairArray& fields);
void decodeClassObjectFields(const std::string& element, std::string& className,
                             TDynamicNameValuePairArray& fields);

// A job message. The ccj and pipe fields go into the given header (add-or-replace) or into a
// new one when none is given; the body (the job text) is enciphered, so a cipher is needed.
// The job is read before the header is touched: a job that fails leaves the header unchanged.
std::string doEncodePipeMessage_ccj(const std::string& requestID, const std::string& messageID,
                                    const std::string& requestType,
                                    const IPtr<IPipeMessageHeaderHelper>& header,
                                    const IPtr<ICustomCommandJob>& job, TJvVigenereCipher* cipher);

// A job result: DATA_LINK_RESULT for CUSTOM_COMMAND_JOB_REQUEST.
std::string encodePipeMessage_ccjResult(const std::string& requestID, TJvVigenereCipher* cipher,
                                        const IPtr<ICustomCommandJob>& job,
                                        const IPtr<IPipeMessageHeaderHelper>& header);

// The answer to whoever asked for the job: a job result on the job's return-to-sender header,
// carrying that header's request ID.
std::string encodePipeMessage_customCommandJobResult(TJvVigenereCipher* cipher,
                                                     const IPtr<ICustomCommandJob>& job);

// The job carried by a received job result, made by the factory of job kinds and filled from
// the deciphered body.
IPtr<ICustomCommandJob> decodeCCJ(TJvVigenereCipher* cipher,
                                  const IPtr<INewPipeMessageFromDataLink>& frame);
