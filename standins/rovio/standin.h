#pragma once
// The robot stand-in: the HTTP listener (CGI commands and the status report, the MJPEG camera
// of GetData.cgi, the speaker sink of GetAudio.cgi), the RTSP listener of the microphone, the
// scripted faults and the control channel, all on the main thread's sockets; one pacing timer
// (5 ms, plat's clock) sends the camera's pictures and the microphone's frames when due and the
// delayed replies. Every request and answer goes to the journal; a Basic authorization never
// does. Main thread only; nothing here blocks: a held reply waits for RELEASE, never for time.
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/control_verbs.h"
#include "../common/journal.h"
#include "basic_auth.h"
#include "camera_pictures.h"
#include "faults.h"
#include "mic_sound.h"
#include "options.h"
#include "plat/socket_server.h"
#include "request_reader.h"
#include "robot_state.h"

namespace rvstandin {

class StandIn {
 public:
  StandIn(const Options& options, standin::Journal& journal);
  ~StandIn();
  // Listens, prints the ready line, serves until QUIT; the exit code.
  int run();

 private:
  // silent: nothing more is read or sent (closing, or a camera head without a boundary).
  enum class Mode { commands, camera, speaker, silent };
  struct Reply {
    std::string bytes;
    std::string status;  // the status line, for the journal
    size_t bodyLength = 0;
    bool closeAfter = false;
    std::string fault;  // labels of the faults applied
  };
  struct Held {
    int faultId = 0;  // hold: released by RELEASE; delay: 0
    plat::Ticks due = plat::kNever;
    Reply reply;
  };
  struct HttpConnection {
    int id = 0;
    TWSocketClient* socket = nullptr;
    RequestReader reader;
    Mode mode = Mode::commands;
    std::optional<Held> held;  // a reply not yet sent; later requests wait behind it
    plat::Ticks lastActivity = 0;  // a kept connection idle past its time-out is closed
    // camera
    uint64_t pictures = 0;
    plat::Ticks base = 0;  // the pace's start and its picture count there
    uint64_t baseCount = 0;
    int rate = 15;
    int stallFault = 0;  // a stalled picture: its fault ID, and the bytes not yet sent
    std::string stallRest;
    plat::Ticks lastSent = 0;    // the last bytes of the camera (a picture or an idle CR LF)
    plat::Ticks pauseUntil = 0;  // idle camera mode: no picture before then
  };
  struct RtspConnection {
    int id = 0;
    TWSocketClient* socket = nullptr;
    RequestReader reader;
    bool authorized = false;
    bool playing = false;
    std::string session;
    std::unique_ptr<MicSound> mic;
    plat::Ticks start = 0;
  };

  bool listen(TWSocketServer& server, int port);
  // Keeps a connection record per accepted client of the server, named kind + number.
  template <class Connection>
  void watch(TWSocketServer& server,
             std::map<TWSocketClient*, std::unique_ptr<Connection>>& connections,
             const std::string& kind, void (StandIn::*onData)(Connection&));
  void onTick();

  // HTTP
  void httpData(HttpConnection& c);
  void httpRequest(HttpConnection& c, const Request& r);
  Reply commandReply(const Request& r, const std::string& cgi, const std::string& parameters,
                     Login login, std::string& faults, std::optional<Held>& hold);
  // The robot's answer to a request: its status line in the request's version, the headers,
  // the body; a request that keeps its connection is told so, any other is closed after it.
  Reply answer(const Request& r, int code, const std::string& headers, const std::string& body);
  // 401 for a login that is missing or wrong, in the realm of that CGI.
  Reply unauthorized(const Request& r, const std::string& cgi, Login login);
  Login loginOf(const Request& r) const;
  void sendReply(HttpConnection& c, const Reply& r);
  void startCamera(HttpConnection& c, const Request& r, Login login, const std::string& text);
  void cameraTick(HttpConnection& c, plat::Ticks now);
  // Between parts: a bare CR LF once a second while no picture comes.
  void cameraIdle(HttpConnection& c, plat::Ticks now);
  void speakerBytes(HttpConnection& c, const std::string& bytes);
  void closeHttp(HttpConnection& c, const std::string& why);

  // RTSP
  void rtspData(RtspConnection& c);
  void rtspRequest(RtspConnection& c, const Request& r);
  void rtspTick(RtspConnection& c, plat::Ticks now);

  void applyModes();
  // The control channel's verbs: the shared ones, REPORT, MODE and SPEAKER.
  void addVerbs();
  int release(int id);
  std::string journalRequest(const Request& r, Login login, bool withBody) const;

  Options options_;
  standin::Journal& journal_;
  BasicAuth auth_;
  RobotState robot_;
  Faults faults_;
  CameraPictures pictures_;
  std::vector<int16_t> micSamples_;
  TWSocketServer http_;
  TWSocketServer rtsp_;
  std::unique_ptr<standin::ControlVerbs> control_;
  std::map<TWSocketClient*, std::unique_ptr<HttpConnection>> httpConnections_;
  std::map<TWSocketClient*, std::unique_ptr<RtspConnection>> rtspConnections_;
  int nextConnection_ = 1;
  std::FILE* speaker_ = nullptr;
  uint64_t speakerBytes_ = 0;
  HWND timer_ = 0;
  bool quit_ = false;
};

}  // namespace rvstandin
