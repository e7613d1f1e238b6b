/*
 * Tries a reply against three interfaces in turn; the first match decides the single send call
 * made on the requester.
 */
#include "robot/easy_reply_delivery.h"

#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"

bool deliverReplyByKind(ITinySocketEasyInterface& requester, const IPtr<IInterface>& item) {
  // An error object is an associative array too: it is asked for first.
  IPtr<IErrorObject> errorObject;
  IPtr<IAssociativeArray> result;
  IPtr<IPostMessageUserData> posted;
  // The posted object comes last because only its name is sent; testing it earlier could reduce a
  // richer reply to a name.
  if (Supports<IErrorObject>(item, errorObject))
    requester.sendErrorToRemoteClient(errorObject, false);
  else if (Supports<IAssociativeArray>(item, result))
    requester.sendSimpleResult(result);
  else if (Supports<IPostMessageUserData>(item, posted))
    requester.sendMessageToRemoteClient(posted->getName());
  else
    return false;
  return true;
}
