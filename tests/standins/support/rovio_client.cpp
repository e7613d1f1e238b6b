/*
 * Builds HTTP requests as text and reads the replies over a blocking loopback socket. A request
 * goes out through send(), and reply() then splits one response into status, body and headers.
 * rovioCommand does the whole exchange on a connection that lives only for the call.
 */
#include "standins/support/rovio_client.h"

#include "foundation/text/encodings.h"
#include "rtl/variant.h"
#include "transport/http_rtsp_response.h"

namespace hubtest {

std::string RovioReply::header(const std::string& name) const {
  // headers is null in a reply that was not filled. An absent name also gives "", so the result
  // does not tell an absent header from an empty one.
  if (!headers || !headers->variableExists(name)) return "";
  Variant v;
  headers->getVariable(name, v);
  return VarToStr(v);
}

RovioClient::RovioClient(WORD port) {
  socket_.Connect("127.0.0.1", port, 5000);
  socket_.ReadTimeoutMs = 10000;
}

RovioReply RovioClient::reply() {
  RovioReply r;
  getHttpRtspResponseAsString(&socket_, r.text, r.status, r.body, r.headers);
  return r;
}

bool RovioClient::closedByPeer() {
  try {
    // An empty read marks the end of the stream; a read that raises, as on a time-out, gives false
    // instead.
    while (!socket_.ReadAvailable().empty()) {
    }
    return true;
  } catch (const ESocketException&) {
    return false;
  }
}

std::string rovioAdminAuth() { return buildBasicAuthHeader("admin", "admin"); }

std::string rovioCommandRequest(const std::string& cgi, const std::string& body,
                                const std::string& authorization) {
  std::string r = "POST /" + cgi + " HTTP/1.0\r\n";
  r += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
  r += "Connection: keep-alive\r\n";
  r += "Keep-Alive: timeout=30, max=3 header\r\n";
  r += "Content-Type: application/xml; charset=UTF-8\r\n";
  r += "User-Agent: Kinetrove\r\n";
  r += "Host: 127.0.0.1\r\n";
  r += "Cache-Control: no-cache\r\n";
  // The argument is a whole header line without its line end, so "" leaves the header out.
  if (!authorization.empty()) r += authorization + "\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return r;
}

std::string rovioCameraRequest(const std::string& authorization) {
  std::string r = "GET /GetData.cgi HTTP/1.1\r\nHost: 127.0.0.1:80\r\n";
  r += "Accept: text/html, */*\r\nAccept-Encoding: *, identity\r\n";
  if (!authorization.empty()) r += authorization + "\r\n";
  return r + "\r\n";
}

RovioReply rovioCommand(WORD port, const std::string& cgi, const std::string& body,
                        const std::string& authorization) {
  RovioClient c(port);
  c.send(rovioCommandRequest(cgi, body, authorization));
  return c.reply();
}

}  // namespace hubtest
