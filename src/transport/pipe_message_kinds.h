#pragma once
// The message kinds of the pipe frame that are not custom-command-job traffic: results,
// progress texts, errors, command packages, identities, heartbeats and server-is-ready.
//
// Writers return the finished frame text and encipher the body. Readers take a received frame
// as its header and its body as received, and always decipher the body with the given cipher.
#include <string>

#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/simple_results.h"

// The element of the identity text that carries the command line.
inline constexpr const char* IDENTITY_COMMAND_LINE_ELEMENT = "commandLineArguments";

// ---------------- writers ----------------
// A header given as nullptr means a new one (strict, capacity 10, no lock); a given header is
// changed in place.

// The header holds only pipeMessageID.
std::string encodePipeMessage_idOnly(TJvVigenereCipher* cipher, const std::string& messageID,
                                     const std::string& body, bool cipherBody);
std::string encodePipeMessage_simpleResult(TJvVigenereCipher* cipher, const std::string& requestID,
                                           const IPtr<IAssociativeArray>& result,
                                           IPtr<IPipeMessageHeaderHelper> header = nullptr);
std::string encodePipeMessage_ProgNotifyMsgResult(TJvVigenereCipher* cipher,
                                                  const std::string& requestID,
                                                  const std::string& message,
                                                  IPtr<IPipeMessageHeaderHelper> header = nullptr);
// The request ID is taken from the request's header, which is then used as the header.
std::string encodePipeMessage_errorAsResult(TJvVigenereCipher* cipher,
                                            const IPtr<IErrorObject>& errorObject,
                                            const IPtr<IPipeMessageHeaderHelper>& requestHeader);
// Keeps a request type the header holds; "GENERIC" when it holds none.
std::string encodePipeMessage_errorObjAsResult(TJvVigenereCipher* cipher,
                                               const std::string& requestID,
                                               const IPtr<IErrorObject>& errorObject,
                                               IPtr<IPipeMessageHeaderHelper> header = nullptr);
// An "ERROR" message: the error object travels in the header, the body is the failed request's
// header text (empty without one).
std::string encodePipeMessage_error(TJvVigenereCipher* cipher,
                                    const IPtr<IPipeMessageErrorObject>& errorObject,
                                    const IPtr<IPipeMessageHeaderHelper>& failedHeader = nullptr);
std::string encodePipeMessage_errorText(
    TJvVigenereCipher* cipher, const std::string& errorType, const std::string& text,
    const IPtr<IPipeMessageHeaderHelper>& failedHeader = nullptr);
std::string encodePipeMessage_invalidRequest(TJvVigenereCipher* cipher, const std::string& text,
                                             const IPtr<IPipeMessageHeaderHelper>& failedHeader);
std::string encodePipeMessage_invalidPipeMessage(
    TJvVigenereCipher* cipher, const std::string& text,
    const IPtr<IPipeMessageHeaderHelper>& failedHeader);
std::string encodePipeMessage_connectionDenied(TJvVigenereCipher* cipher, const std::string& text,
                                               const IPtr<IPipeMessageHeaderHelper>& failedHeader);
// Note the order: the request ID comes first.
std::string encodePipeMessage_ccjPackage(const std::string& requestID, TJvVigenereCipher* cipher,
                                         const IPtr<IAssociativeArray>& package,
                                         IPtr<IPipeMessageHeaderHelper> header = nullptr);
std::string encodePipeMessage_applicationIdentityRequest(
    TJvVigenereCipher* cipher, IPtr<IPipeMessageHeaderHelper> header = nullptr);
// The local identity; pipeRequestID is the request ID, else the launch request ID, else unset.
std::string encodePipeMessage_applicationIdentityResult(
    TJvVigenereCipher* cipher, const std::string& requestID,
    IPtr<IPipeMessageHeaderHelper> header = nullptr);
std::string encodeHeartbeatCheckResult(TJvVigenereCipher* cipher, const std::string& requestID,
                                       IPtr<IPipeMessageHeaderHelper> header = nullptr);
// Body: the local identity text.
std::string encodePipeMessage_serverIsReady(TJvVigenereCipher* cipher);
// The name/variant text of a TAssociativeArray holding the five identity fields in order.
std::string encodeApplicationIdentity(const TApplicationIdentityRec& identity);

// ---------------- readers ----------------
// `body` is the body as received (enciphered).

IPtr<ISimpleResult> decodePipeMessage_simpleResult(TJvVigenereCipher* cipher,
                                                   const IPtr<IPipeMessageHeaderHelper>& header,
                                                   const std::string& body);
IPtr<IProgressOrNotificationMessage> decodeProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
    const std::string& body);
IPtr<IProgressOrNotificationMessage> decodeCCJProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
    const std::string& body);
IPtr<IErrorObject> decodePipeMessage_errorObjAsResult(TJvVigenereCipher* cipher,
                                                      const IPtr<IPipeMessageHeaderHelper>& header,
                                                      const std::string& body);
// Reads an "ERROR" message. Reports by its result: false with errorText
// "(EClass:<class>) <message>"; outputs set before the failure keep their values.
// failedHeader is none when the body is empty.
bool decodeNewPipeMessageHeader(TJvVigenereCipher* cipher,
                                const IPtr<IPipeMessageHeaderHelper>& header,
                                const std::string& body, IPtr<IPipeMessageErrorObject>& errorObject,
                                std::string& errorText,
                                IPtr<IPipeMessageHeaderHelper>& failedHeader);
void decodeCCJPackage(TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
                      const std::string& body, IPtr<IPipeMessageHeaderHelper>& outHeader,
                      IPtr<ICustomCommandPackage>& package);
// True for a positive process ID with a temporary ID and an exe file name; otherwise (or on
// a caught error) false with a cleared identity. Raises when the text is no name/variant text.
bool decodeApplicationIdentityResult(const std::string& identityText,
                                     TApplicationIdentityRec& identity);
bool decodeApplicationIdentityMessage(TJvVigenereCipher* cipher,
                                      const std::string& expectedMessageID,
                                      const IPtr<IPipeMessageHeaderHelper>& header,
                                      const std::string& body, TApplicationIdentityRec& identity);
bool decodeApplicationIdentityResultMessage(TJvVigenereCipher* cipher,
                                            const IPtr<IPipeMessageHeaderHelper>& header,
                                            const std::string& body,
                                            TApplicationIdentityRec& identity);
bool decodeServerIsReadyMessage(TJvVigenereCipher* cipher,
                                const IPtr<IPipeMessageHeaderHelper>& header,
                                const std::string& body, TApplicationIdentityRec& identity);
// False for no header or one without a request type.
bool isApplicationIdentityRequestHeader(const IPtr<IPipeMessageHeaderHelper>& header);

// The same readers over a received frame (its header and its body as received).
IPtr<ISimpleResult> decodePipeMessage_simpleResult(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message);
IPtr<IProgressOrNotificationMessage> decodeProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message);
IPtr<IProgressOrNotificationMessage> decodeCCJProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message);
IPtr<IErrorObject> decodePipeMessage_errorObjAsResult(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message);
bool decodeNewPipeMessageHeader(TJvVigenereCipher* cipher,
                                const IPtr<INewPipeMessageFromDataLink>& message,
                                IPtr<IPipeMessageErrorObject>& errorObject, std::string& errorText,
                                IPtr<IPipeMessageHeaderHelper>& failedHeader);
void decodeCCJPackage(TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message,
                      IPtr<IPipeMessageHeaderHelper>& outHeader,
                      IPtr<ICustomCommandPackage>& package);
