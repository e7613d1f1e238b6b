#include "robot/ccj_http.h"

#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

namespace {

// The URL with the password of a "user:password@" part masked: everything between the first
// ":" after the scheme and the last "@". A password that holds "/", "?" or "@" is masked
// whole; more is masked than the password only when the URL has no user part but an "@"
// after a ":" (in its path or query), never less.
std::string urlWithPasswordMasked(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t at = url.rfind('@');
  if (at == std::string::npos || at < start) return url;
  const size_t colon = url.find(':', start);
  if (colon == std::string::npos || colon + 1 >= at) return url;
  return url.substr(0, colon + 1) + CCJ_SECRET_MASK + url.substr(at);
}

}  // namespace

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
  return std::string(" ---------------------------------HTTP = ") + CRLF +
         "Url = " + urlWithPasswordMasked(FUrl) + CRLF +
         "RequestType = " + myHttpRequestTypeToString(FRequestType) + CRLF +
         "TimeOut Seconds = " + IntToStr(FTimeOutSeconds) + CRLF + "UserName = " + FUserName +
         CRLF + "Password = " + (FPassword.empty() ? "" : CCJ_SECRET_MASK) + CRLF +
         "Response Document Length = " + IntToStr(int64_t(FResponseDocument.size())) + CRLF;
}

void TCustomCommandJob_http::serializeFields(bool withSecrets) {
  TCustomCommandJob::serializeFields(withSecrets);
  putField("FUrl", withSecrets ? FUrl : urlWithPasswordMasked(FUrl));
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
    FResponseStatusCode = jobTextToInteger(value);
  else
    TCustomCommandJob::unserializeField(name, value);
}
