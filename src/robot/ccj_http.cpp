#include "robot/ccj_http.h"

#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

TCustomCommandJob_http::TCustomCommandJob_http(
    bool isMasterScriptJob, bool callsOtherKinetroveCommands, const std::string& url,
    TMyHttpRequestType requestType, const std::string& userName, const std::string& password)
    : TCustomCommandJob(isMasterScriptJob, callsOtherKinetroveCommands),
      FUrl(url),
      FRequestType(requestType),
      FUserName(userName),
      FPassword(password) {
  FTimeOutSeconds = 0;
}

std::string TCustomCommandJob_http::getKindReport() {
  return std::string(" ---------------------------------HTTP = ") + CRLF + "Url = " + FUrl + CRLF +
         "RequestType = " + myHttpRequestTypeToString(FRequestType) + CRLF +
         "TimeOut Seconds = " + IntToStr(FTimeOutSeconds) + CRLF + "UserName = " + FUserName +
         CRLF + "Password = " + (FPassword.empty() ? "" : CCJ_SECRET_MASK) + CRLF +
         "Response Document Length = " + IntToStr(int64_t(FResponseDocument.size())) + CRLF;
}

void TCustomCommandJob_http::serializeFields(bool withSecrets) {
  TCustomCommandJob::serializeFields(withSecrets);
  putField("FUrl", FUrl);
  putField("FRequestType", myHttpRequestTypeToString(FRequestType));
  putField("FUserName", FUserName);
  putField("FPassword", withSecrets || FPassword.empty() ? FPassword : CCJ_SECRET_MASK);
  putField("FResponseDocument", FResponseDocument);
  putField("FResponseStatusCode", IntToStr(FResponseStatusCode));
}

void TCustomCommandJob_http::unserializeField(const std::string& name, const std::string& value) {
  if (name == "FUrl")
    FUrl = value;
  else if (name == "FRequestType")
    FRequestType = stringToMyHttpRequestType(value);
  else if (name == "FUserName")
    FUserName = value;
  else if (name == "FPassword")
    FPassword = unmaskedSecret(value);
  else if (name == "FResponseDocument")
    FResponseDocument = value;
  else if (name == "FResponseStatusCode")
    FResponseStatusCode = StrToInt(value);
  else
    TCustomCommandJob::unserializeField(name, value);
}
