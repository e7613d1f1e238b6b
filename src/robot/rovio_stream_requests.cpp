/*
 * Joins the request texts for the robot's camera, speaker and microphone. The HTTP requests are
 * written out whole, while the RTSP ones start from a shared head and add their own header lines.
 * A caller passes the same counter through one RTSP exchange, so that its requests are numbered in
 * order.
 */
#include "robot/rovio_stream_requests.h"

#include "foundation/text/encodings.h"
#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

namespace {

std::string rovioHostAndPort(const TDeviceConfiguration_remote& config) {
  return config.ipAddress + ":" + IntToStr(config.port);
}

// The counter is passed on by reference, so the caller sees it raised. The callers append their
// header lines straight to the returned text.
std::string rovioRtspHead(const std::string& host, int& sequence, const char* method,
                          const char* suffix) {
  std::string request;
  buildRtspRequest(host, sequence, method, request, suffix);
  return request;
}

}  // namespace

std::string buildRovioCameraRequest(const TDeviceConfiguration_remote& config) {
  // The first of the two closing CRLFs ends the authorization line and the second makes the empty
  // line that ends the head.
  return std::string("GET /GetData.cgi HTTP/1.1") + CRLF + "Host: " + rovioHostAndPort(config) +
         CRLF + "Accept: text/html, */*" + CRLF + "Accept-Encoding: *, identity" + CRLF +
         buildBasicAuthHeader(config.userName, config.password) + CRLF + CRLF;
}

std::string buildRovioSpeakerRequest(const TDeviceConfiguration_remote& config) {
  return buildRovioSpeakerRequest(rovioHostAndPort(config), config.userName, config.password);
}

std::string buildRovioSpeakerRequest(const std::string& host, const std::string& userName,
                                     const std::string& password) {
  // The length is the largest signed 32-bit number. It lets the caller go on sending audio as one
  // body: at 8000 bytes a second it would last about three days.
  return std::string("POST /GetAudio.cgi HTTP/1.1") + CRLF + "User-Agent: Kinetrove" + CRLF +
         "Host: " + host + CRLF + "Content-Length: 2147483647" + CRLF + "Cache-Control: no-cache" +
         CRLF + buildBasicAuthHeader(userName, password) + CRLF + CRLF;
}

std::string buildRovioRtspDescribe(const std::string& host, int& sequence,
                                   const std::string& authorizationLine) {
  // The authorization line must not be empty, since the CRLF after it would then already end the
  // head.
  return rovioRtspHead(host, sequence, "DESCRIBE", "") + "Accept: application/sdp" + CRLF +
         "User-Agent: fakeagent" + CRLF + authorizationLine + CRLF + CRLF;
}

std::string buildRovioRtspSetup(const std::string& host, int& sequence) {
  // The suffix makes the request name one track instead of the whole stream. The transport line
  // asks for the media over TCP.
  return rovioRtspHead(host, sequence, "SETUP", "/track1") + "Transport: RTP/AVP/TCP;unicast" +
         CRLF + CRLF;
}

// The session ID is the one the server gave in its reply to SETUP. The open range "0-" plays from
// the start with no end set.
std::string buildRovioRtspPlay(const std::string& host, int& sequence,
                               const std::string& sessionID) {
  return rovioRtspHead(host, sequence, "PLAY", "") + "Session: " + sessionID + CRLF +
         "Range: npt=0-" + CRLF + "User-Agent: fakeagent" + CRLF + CRLF;
}

// Needs the same session ID as PLAY, since it names the session to be ended.
std::string buildRovioRtspTeardown(const std::string& host, int& sequence,
                                   const std::string& sessionID) {
  return rovioRtspHead(host, sequence, "TEARDOWN", "") + "Session: " + sessionID + CRLF +
         "User-Agent: fakeagent" + CRLF + CRLF;
}
