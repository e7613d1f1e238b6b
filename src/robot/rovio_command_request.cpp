/*
 * Takes a robot command URL apart into host, port and CGI path, and composes the raw HTTP POST
 * text that carries one command string. The parser raises on whatever it cannot use, so a result
 * it returns has a port in range and a path that is not empty. The builder makes no checks of its
 * own and copies host and path into its lines as they come, so it relies on parts that went
 * through the parser.
 */
#include "robot/rovio_command_request.h"

#include "foundation/text/encodings.h"
#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

bool hasControlCharacter(const std::string& text) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there, fall
  // below 0x20 and count as a control character.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

TRovioCommandUrl parseRovioCommandUrl(const std::string& url) {
  IPtr<IRegExpr> expression(new TRegExprHolder("(?si)http://(.*?):(.*?)/(.*?)$"));
  if (!expression->exec(url))
    throw Exception("(TClientThread_roviosendcmd_.Execute::doPost) Unable to parse the URL: " +
                    url);
  TRovioCommandUrl parts;
  parts.host = Trim(regExprSubMatch(*expression, 1));
  parts.cgiPath = Trim(regExprSubMatch(*expression, 3));
  // The host and the script go into the request's lines as they are: a line break (or any
  // control character, or a blank in the host) would write lines of its own into the request.
  if (hasControlCharacter(parts.host) || parts.host.find(' ') != std::string::npos ||
      hasControlCharacter(parts.cgiPath))
    throw Exception("(TClientThread_roviosendcmd_.Execute::doPost) Unable to parse the URL: " +
                    url);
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
  if (parts.cgiPath.empty())
    throw Exception(
        "(TClientThread_roviosendcmd_.Execute::doPost) The CGI script name was empty: " + url);
  return parts;
}

std::string buildRovioCommandRequest(const TRovioCommandUrl& url, const std::string& userName,
                                     const std::string& password,
                                     const std::string& commandString) {
  std::string request;
  request += "POST /" + url.cgiPath + " HTTP/1.0" + CRLF;
  request += std::string("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8") + CRLF;
  request += std::string("Connection: keep-alive") + CRLF;
  request += std::string("Keep-Alive: timeout=30, max=3 header") + CRLF;
  request += std::string("Content-Type: application/xml; charset=UTF-8") + CRLF;
  request += std::string("User-Agent: Kinetrove") + CRLF;
  request += "Host: " + url.host + CRLF;
  request += std::string("Cache-Control: no-cache") + CRLF;
  request += buildBasicAuthHeader(userName, password) + CRLF;
  // The length is counted in bytes, as HTTP requires; a two-byte UTF-8 character counts as two.
  request += "Content-Length: " + IntToStr(int64_t(commandString.size())) + CRLF;
  request += CRLF;
  request += commandString;
  return request;
}
