// The robot's media request texts: each line ended by CR LF, the RTSP ones numbered by the
// counter they raise, the speaker's authorization line last before the empty line.
#include "robot/rovio_stream_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/encodings.h"

namespace {

TEST(RovioStreamRequests, RtspRequestsAreNumberedByTheCounterTheyRaise) {
  // The expected texts reuse this header, so the comparisons pin where it stands in a request, not
  // how the credentials are encoded. It must come without its own line end: the "\r\n\r\n" after
  // it closes the header line and adds the empty one.
  const std::string auth = buildBasicAuthHeader("admin", "s3cret");
  int cseq = 0;
  struct Step {
    std::string text;
    int cseqAfter;
    std::string expected;
  };
  // Built in the order of a connection: the counter starts at 0, so DESCRIBE carries 1.
  std::vector<Step> steps;
  // Braced initializers are evaluated left to right, so the second cseq is read after the call has
  // raised it: 0 goes in, the text carries 1 and cseqAfter holds 1. Parentheses would not promise
  // that order.
  steps.push_back({buildRovioRtspDescribe("10.0.0.7", cseq, auth), cseq,
                   "DESCRIBE rtsp://10.0.0.7/webcam RTSP/1.0\r\nCSeq : 1\r\n"
                   "Accept: application/sdp\r\nUser-Agent: fakeagent\r\n" +
                       auth + "\r\n\r\n"});
  steps.push_back({buildRovioRtspSetup("10.0.0.7", cseq), cseq,
                   "SETUP rtsp://10.0.0.7/webcam/track1 RTSP/1.0\r\nCSeq : 2\r\n"
                   "Transport: RTP/AVP/TCP;unicast\r\n\r\n"});
  // The session text goes out unchanged here and in TEARDOWN; SETUP, which comes before, carries
  // none.
  steps.push_back({buildRovioRtspPlay("10.0.0.7", cseq, "0A1B2C3D"), cseq,
                   "PLAY rtsp://10.0.0.7/webcam RTSP/1.0\r\nCSeq : 3\r\nSession: 0A1B2C3D\r\n"
                   "Range: npt=0-\r\nUser-Agent: fakeagent\r\n\r\n"});
  steps.push_back({buildRovioRtspTeardown("10.0.0.7", cseq, "0A1B2C3D"), cseq,
                   "TEARDOWN rtsp://10.0.0.7/webcam RTSP/1.0\r\nCSeq : 4\r\n"
                   "Session: 0A1B2C3D\r\nUser-Agent: fakeagent\r\n\r\n"});
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].text, steps[i].expected);
    // Index 0 must leave the counter at 1 and index 3 at 4, so each builder raises it exactly
    // once.
    EXPECT_EQ(steps[i].cseqAfter, int(i) + 1);
  }
}

TEST(RovioStreamRequests, SpeakerAndCameraRequests) {
  TDeviceConfiguration_remote config;
  config.ipAddress = "192.168.1.40";
  config.port = 8080;
  config.userName = "admin";
  config.password = "pw";
  const std::string auth = buildBasicAuthHeader("admin", "pw");
  const std::string speakerTail =
      "User-Agent: Kinetrove\r\nHost: %HOST%\r\nContent-Length: 2147483647\r\n"
      "Cache-Control: no-cache\r\n" +
      auth + "\r\n\r\n";
  // Each call fills in its own copy, so the template keeps its placeholder for the next host. The
  // 6 is the length of "%HOST%"; without the placeholder, find gives npos and replace throws.
  const auto speaker = [&](const std::string& host) {
    std::string tail = speakerTail;
    tail.replace(tail.find("%HOST%"), 6, host);
    return "POST /GetAudio.cgi HTTP/1.1\r\n" + tail;
  };
  // The configuration's port 8080 shows up in the Host line, while the overload taking a bare host
  // adds none.
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"the server's speaker names the port", buildRovioSpeakerRequest(config),
       speaker("192.168.1.40:8080")},
      {"the host as given", buildRovioSpeakerRequest("192.168.1.40", "admin", "pw"),
       speaker("192.168.1.40")},
      {"the camera", buildRovioCameraRequest(config),
       "GET /GetData.cgi HTTP/1.1\r\nHost: 192.168.1.40:8080\r\nAccept: text/html, */*\r\n"
       "Accept-Encoding: *, identity\r\n" +
           auth + "\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

}  // namespace
