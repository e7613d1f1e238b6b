#pragma once
// The stand-in's command line. Main thread, at start.
#include <cstdint>
#include <string>
#include <vector>

namespace rvstandin {

extern const char* const kUsage;

// The ways in which real robots differ, each off by default; the command line sets them at
// start, the control channel's MODE verb later.
struct Modes {
  bool oldFirmware = false;  // the first firmware: the report has no ui_status item
  int busyMs = 0;            // > 0: a go-home runs that long and answers 2 to moves meanwhile
  int cameraIdleMs = 0;      // > 0: the camera pauses that long after every cameraIdleEvery pictures
  int cameraIdleEvery = 1;
  bool noLogin = false;  // the factory default: no login asked, everyone is administrator
};

// One mode "name=value" (the names of MODE: old-firmware, busy, camera-idle, camera-idle-every,
// no-login); false for an unknown name or a bad value.
bool setMode(Modes& modes, const std::string& name, const std::string& value);

struct Options {
  std::string address = "127.0.0.1";
  int httpPort = 0;  // 0: chosen
  int rtspPort = 0;
  int controlPort = 0;
  std::string user = "admin";
  // $ROVIO_STANDIN_PASSWORD, else "admin".
  std::string password = "admin";
  std::string guest;  // "user:pass", from $ROVIO_STANDIN_GUEST
  std::string log;
  std::string speakerFile;  // default <log>.speaker.pcm
  std::string micWav;
  std::string jpegDir;
  bool movingPicture = false;  // the moving test picture in place of the embedded one
  bool acceptAnyCgi = false;
  uint64_t logMaxBytes = 10 << 20;  // the journal file's cap (0: none)
  int logKeep = 3;                  // old journal files kept
  bool help = false;
  Modes modes;
};

// The logins come from the environment (ROVIO_STANDIN_PASSWORD, ROVIO_STANDIN_GUEST), never
// from the command line. False with `error` for an unknown option, a bad port, an address
// outside 127.x or a guest login without a colon.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

}  // namespace rvstandin
