/*
 * Copies the regex sub-matches of an error reply into the parser's fields and builds an error
 * object from them on request, leaving other interface queries to TSkypeData.
 */
#include "skype/skype_error_parser.h"

bool TSKD_SkypeError::doParseNewData(const std::string&) {
  // "CALL 12 FAILUREREASON 3" gives "FAILUREREASON 3" here, since \K in the pattern drops the
  // prefix.
  errorText_ = trimmedSubMatch(0);
  keyword_ = subMatch(1);
  number_ = subMatchAsInteger(2);
  description_ = highestMatchedSubExpr() > 2 ? trimmedSubMatch(3) : std::string();
  return true;
}

IPtr<IErrorObject> TSKD_SkypeError::getErrorObject() {
  return IPtr<IErrorObject>(new TErrorObject(errorText_, SKYPE_ERROR, false, false, "", nullptr));
}

HRESULT TSKD_SkypeError::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IErrorObject::IID) {
    if (!obj) return E_POINTER;
    // The new object's one reference goes to the caller.
    *obj = static_cast<IErrorObject*>(getErrorObject().detach());
    return S_OK;
  }
  return TSkypeData::QueryInterface(iid, obj);
}
