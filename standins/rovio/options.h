#pragma once
// The stand-in's command line. Main thread, at start.
#include <string>
#include <vector>

namespace rvstandin {

extern const char* const kUsage;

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
  bool help = false;
};

// The logins come from the environment (ROVIO_STANDIN_PASSWORD, ROVIO_STANDIN_GUEST), never
// from the command line. False with `error` for an unknown option, a bad port, an address
// outside 127.x or a guest login without a colon.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

}  // namespace rvstandin
