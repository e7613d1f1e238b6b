// The Rovio configuration wizard as a carrier of pipe messages (ITinySocketInterface): what the
// request result manager delivers to the wizard's extended resource ID, and the job results
// among it. GUI thread only.
#include "foundation/text/vigenere_cipher.h"
#include "robot/ccj_http.h"
#include "robot/rovio_configuration_wizard.h"
#include "rtl/exception.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"

namespace {

// Gives the prefix of the exception texts: "ccjCompleted" becomes
// "(TfrmWizardRovioConfiguration.ccjCompleted) ".
std::string carrierAt(const std::string& method) {
  return "(TfrmWizardRovioConfiguration." + method + ") ";
}

// Both parts must agree: an equal resourceID under another applicationTemporaryID is a different
// resource.
bool sameResourceID(const TExtendedResourceID& a, const TExtendedResourceID& b) {
  return a.applicationTemporaryID == b.applicationTemporaryID && a.resourceID == b.resourceID;
}

}  // namespace

// Raises instead of returning a result, so the lines after a call run only for the wizard's own
// ID.
void TfrmWizardRovioConfiguration::checkOurResourceID(const TExtendedResourceID& resourceID,
                                                      const std::string& method,
                                                      const std::string& message) const {
  if (!sameResourceID(resourceID, resourceID_)) throw Exception(carrierAt(method) + message);
}

// Does nothing, whatever ID is given.
void TfrmWizardRovioConfiguration::disconnectRemoteClient(const TExtendedResourceID&) {}

// Turns a pipe message that carries an error into a failure of the page's step: the header is
// decoded first, then the ID is checked, then the body is decoded into the error object. A stage
// that fails raises, so a return is always true.
bool TfrmWizardRovioConfiguration::sendErrorToRemoteClient(const std::string& pipeMessage,
                                                           const std::string&,
                                                           const TExtendedResourceID& resourceID,
                                                           bool) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string method = "sendErrorToRemoteClient";
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  if (!decodePipeMessage_headerfields(cipher_.get(), pipeMessage, header, body) || !header)
    throw Exception(carrierAt(method) + "Unable to retrieve the pipe message's header fields.");
  checkOurResourceID(resourceID, method,
                     "Received a pipe message with an extended resource ID that does not match "
                     "ours.");
  IPtr<IPipeMessageErrorObject> error;
  IPtr<IPipeMessageHeaderHelper> failedHeader;
  std::string errorText;
  // A decode that succeeds but yields no error object raises too, so pageFailed never gets nil
  // from here, which would mean a failure without details.
  if (!decodeNewPipeMessageHeader(cipher_.get(), header, body, error, errorText, failedHeader) ||
      !error)
    throw Exception(
        carrierAt(method) +
        "Decoding of received error object failed with the error message: " + errorText);
  pageFailed(IPtr<IErrorObject>(error), true);
  return true;
}

// Here the ID is checked before decoding, so a message for another resource raises whether or not
// it can be read.
bool TfrmWizardRovioConfiguration::sendPipeMessageToRemoteClient(
    const TExtendedResourceID& resourceID, const std::string& pipeMessage) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string method = "sendPipeMessageToRemoteClient";
  checkOurResourceID(resourceID, method,
                     "Received a pipe message with an extended resource ID that does not match "
                     "ours.");
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  if (!decodePipeMessage_headerfields(cipher_.get(), pipeMessage, header, body) || !header)
    throw Exception(carrierAt(method) + "Unable to retrieve the pipe message's header fields.");
  // Both must match: other messages, and data link results of other request types, are accepted
  // with true and ignored.
  if (header->getPipeMessageID() != "DATA_LINK_RESULT" ||
      header->getPipeRequestType() != "CUSTOM_COMMAND_JOB_REQUEST")
    return true;
  const IPtr<ICustomCommandJob> job =
      decodeCCJ(cipher_.get(), IPtr<INewPipeMessageFromDataLink>(new TNewPipeMessageFromDataLink(
                                   IPtr<ITinySocketInterface>(this), resourceID, header, body)));
  if (!job)
    throw Exception(carrierAt(method) + "The custom command job decoding operation failed.");
  // Decoding comes before this test, so a job that cannot be decoded raises on any page. A good
  // result that arrives when the test page is not active is dropped, still with true.
  if (wizRovioConfiguration->ActivePage() == wizPageTestYourSettings.page) ccjCompleted(job);
  return true;
}

// A broadcast gets the same ID check: one not addressed to the wizard raises.
bool TfrmWizardRovioConfiguration::sendBroadcastMessageToRemoteClient(
    const TExtendedResourceID& resourceID, const std::string& message) {
  return sendPipeMessageToRemoteClient(resourceID, message);
}

// Never answers false: an ID that is not the wizard's raises.
bool TfrmWizardRovioConfiguration::hasConnectionForResourceID(
    const TExtendedResourceID& resourceID) {
  checkOurResourceID(resourceID, "isMember",
                     "The extended resource ID given does not match ours (local mode).");
  return true;
}

void TfrmWizardRovioConfiguration::ccjCompleted(const IPtr<ICustomCommandJob>& job) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!job)
    throw Exception(carrierAt("ccjCompleted") +
                    "The custom command job object received was unassigned.");
  IPtr<ICustomCommandJob_http> http;
  if (!Supports<ICustomCommandJob_http>(job, http))
    throw Exception(carrierAt("ccjCompleted") +
                    "The custom command job object received was not an HTTP job.");
  // The error flag alone decides; the status code is read only after a failure, to pick the tab.
  if (!http->getResponseErrorOccurred()) {
    pageSucceeded(nullptr);
    return;
  }
  const int32_t status = http->getResponseStatusCode();
  // Cleared first so that a tab left by an earlier failure cannot remain for a status without its
  // own, say 500 after 404.
  customTabToSelect_.clear();
  selectTabForStatus(status);
  pageFailed(IPtr<IErrorObject>(new TErrorObject(http->getResponseErrorMessage(), "HTTP_ERROR",
                                                 false, false, "", nullptr)),
             true);
}
