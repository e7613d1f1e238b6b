#include "robot/rovio_command_request.h"

#include "foundation/text/encodings.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TRovioCommandUrl parseRovioCommandUrl(const std::string& url) {
  IPtr<IRegExpr> expression(new TRegExprHolder("(?si)http://(.*?):(.*?)/(.*?)$"));
  if (!expression->exec(url))
    throw Exception("(TClientThread_roviosendcmd_.Execute::doPost) Unable to parse the URL: " +
                    url);
  TRovioCommandUrl parts;
  parts.host = Trim(regExprSubMatch(*expression, 1));
  const std::string port = Trim(regExprSubMatch(*expression, 2));
  int32_t portNumber = 0;
  // A port the TCP client cannot take (beyond 0..65535) is no port number either.
  if (!isIntegerString(port) || !TryStrToInt(port, portNumber) || portNumber < 0 ||
      portNumber > 65535)
    throw Exception(
        "(TClientThread_roviosendcmd_.Execute::doPost) The port number string sub-match was not "
        "an integer : " +
        port);
  parts.port = portNumber;
  parts.cgiPath = Trim(regExprSubMatch(*expression, 3));
  if (parts.cgiPath.empty())
    throw Exception(
        "(TClientThread_roviosendcmd_.Execute::doPost) The CGI script name was empty: " + url);
  return parts;
}

std::string buildRovioCommandRequest(const TRovioCommandUrl& url, const std::string& userName,
                                     const std::string& password,
                                     const std::string& commandString) {
  static const std::string kLineEnd = "\r\n";
  std::string request;
  request += "POST /" + url.cgiPath + " HTTP/1.0" + kLineEnd;
  request += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8" + kLineEnd;
  request += "Connection: keep-alive" + kLineEnd;
  request += "Keep-Alive: timeout=30, max=3 header" + kLineEnd;
  request += "Content-Type: application/xml; charset=UTF-8" + kLineEnd;
  request += "User-Agent: Kinetrove" + kLineEnd;
  request += "Host: " + url.host + kLineEnd;
  request += "Cache-Control: no-cache" + kLineEnd;
  request += buildBasicAuthHeader(userName, password) + kLineEnd;
  request += "Content-Length: " + IntToStr(int64_t(commandString.size())) + kLineEnd;
  request += kLineEnd;
  request += commandString;
  return request;
}
