#include "common/rovio_road.h"

namespace hubtest {

namespace {

// The CSeq header's value of an RTSP request ("" when it has none).
std::string cseqOf(const RovioRequest& r) {
  // The first header that starts with CSeq decides: "CSeq: 2" gives "2".
  for (const std::string& h : r.headers)
    if (h.rfind("CSeq", 0) == 0) {
      std::string v = h.substr(h.find(':') + 1);
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
      return v;
    }
  return "";
}

}  // namespace

const std::vector<std::string>& rovioConnectRoad() {
  static const std::vector<std::string> road = {
      "http POST /rev.cgi HTTP/1.0 | Cmd=nav&action=19&IR=0",
      "http POST /ChangeMicVolume.cgi HTTP/1.0 | MicVolume=31",
      "http POST /ChangeSpeakerVolume.cgi HTTP/1.0 | SpeakerVolume=31",
      "http POST /ChangeResolution.cgi HTTP/1.0 | ResType=1",
      "http POST /ChangeFramerate.cgi HTTP/1.0 | Framerate=15",
      "http POST /ChangeCompressRatio.cgi HTTP/1.0 | Ratio=2",
      "http POST /ChangeBrightness.cgi HTTP/1.0 | Brightness=6",
      "http GET /GetData.cgi HTTP/1.1",
      "rtsp DESCRIBE rtsp://127.0.0.1/webcam RTSP/1.0 | CSeq 1",
      "rtsp SETUP rtsp://127.0.0.1/webcam/track1 RTSP/1.0 | CSeq 2",
      "rtsp PLAY rtsp://127.0.0.1/webcam RTSP/1.0 | CSeq 3",
      "http POST /GetAudio.cgi HTTP/1.1",
  };
  return road;
}

// Entries keep the journal's order, and a command request without a body still ends in " | ".
std::vector<std::string> rovioRoad(RovioStandinProcess& rovio, uint64_t since) {
  std::vector<std::string> out;
  for (const RovioRequest& r : rovio.requests(since)) {
    if (r.where.rfind("rtsp:", 0) == 0)
      out.push_back("rtsp " + r.requestLine + " | CSeq " + cseqOf(r));
    else if (r.requestLine.rfind("GET /GetData.cgi", 0) == 0 ||
             r.requestLine.rfind("POST /GetAudio.cgi", 0) == 0)
      out.push_back("http " + r.requestLine);
    else
      out.push_back("http " + r.requestLine + " | " + r.body);
  }
  return out;
}

// The count is a running balance of the journal's notes: two "connect " notes and one "closed"
// note of the kind give 1.
int openRovioConnections(RovioStandinProcess& rovio, const std::string& kind) {
  int open = 0;
  for (const std::string& line : rovio.journal()) {
    const RovioJournalLine j = parseRovioJournalLine(line);
    if (j.direction != "note" || j.where.rfind(kind, 0) != 0) continue;
    if (j.text.rfind("connect ", 0) == 0) ++open;
    if (j.text.rfind("closed", 0) == 0) --open;
  }
  return open;
}

uint64_t rovioJournalEnd(RovioStandinProcess& rovio) {
  const std::vector<std::string> lines = rovio.journal();
  // An empty journal gives 1, the default `since` of rovioRoad; after a last line numbered 41 the
  // result is 42, so rovioRoad from there skips what came before.
  return lines.empty() ? 1 : parseRovioJournalLine(lines.back()).seq + 1;
}

}  // namespace hubtest
