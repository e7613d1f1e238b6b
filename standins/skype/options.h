#pragma once
// The stand-in's command line: the account (from the first argument starting "/username:",
// argv[0] included, or --account=), and the options of the usage text. SKYPE_STANDIN_OPTIONS in
// the environment is read first, so the command line overrides it. Main thread, at start; it
// never reads files (the contacts file is read by main).
#include <string>
#include <vector>

namespace skstandin {

struct Options {
  std::string account;
  int controlPort = 0;        // 0: chosen
  std::string log;            // "": <desktop folder>/skype-standin-<h>.log
  std::string auth = "auto";  // auto|pending|refuse|unavailable
  int pendingMs = 2000;
  std::string contacts;                // file of contact lines
  std::vector<std::string> directory;  // handles SEARCH USERS finds
  std::string version = "4.2.0.187";
  int firstId = 100;
  std::string contactPolicy = "auto";  // auto|program|never
  std::string answer = "program";      // program|auto|refuse|busy
};

// Reads the environment's options, then args (argv[0] first); false with `error` on a bad or
// unknown option or a missing account.
bool parseOptions(const std::vector<std::string>& args, const char* environment, Options& out,
                  std::string& error);

bool validAuthPolicy(const std::string& policy);
bool validAnswer(const std::string& answer);
bool validContactPolicy(const std::string& policy);

extern const char kUsage[];

}  // namespace skstandin
