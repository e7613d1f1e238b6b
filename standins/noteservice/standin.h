#pragma once
// The note-service stand-in: one HTTP listener on a loopback address serving the note-details
// page, the sign-in (a redirect to the callback with the sign-in's three values), the forum page
// behind the guest's Basic login and the create-note script, which journals its thirteen fields;
// the control channel of the stand-ins with its faults (error: the script's reply holds
// "!ERROR!"; 500: the request answers HTTP 500; hold: the answer waits for RELEASE). Every
// request and answer goes to the journal; the guest's password, the sign-in's token and verifier
// never do (they are journalled as "<hidden> ok|bad"). Main thread only; nothing blocks.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../common/control_verbs.h"
#include "../common/fault_list.h"
#include "../common/journal.h"
#include "../rovio/basic_auth.h"
#include "../rovio/request_reader.h"
#include "pages.h"
#include "plat/socket_server.h"

namespace nsstandin {

struct Options {
  std::string address = "127.0.0.1";
  int httpPort = 0;
  int controlPort = 0;
  std::string log;
  std::string guest;  // "user:pass" from NOTESERVICE_STANDIN_GUEST; "" for none
  bool help = false;
};

extern const char* const kUsage;
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

class StandIn {
 public:
  StandIn(const Options& options, standin::Journal& journal);
  ~StandIn();
  int run();

 private:
  struct Reply {
    std::string bytes;
    std::string status;
    std::string fault;
    bool closeAfter = false;
  };
  struct Connection {
    int id = 0;
    TWSocketClient* socket = nullptr;
    rvstandin::RequestReader reader;
    std::optional<std::pair<int, Reply>> held;  // fault ID and the reply it holds
    bool closing = false;
  };

  void onData(Connection& c);
  Reply answer(const rvstandin::Request& r);
  Reply page(const rvstandin::Request& r, int code, const std::string& headers,
             const std::string& body);
  std::string journalRequest(const rvstandin::Request& r, bool withBody) const;
  void journalNoteFields(const std::string& where, const FormFields& fields);
  void send(Connection& c, const Reply& r);
  int release(int id);
  int arm(const standin::ControlLine& l, std::string& error);

  Options options_;
  standin::Journal& journal_;
  rvstandin::BasicAuth forumLogin_;
  Account account_;
  standin::FaultList faults_;
  TWSocketServer http_;
  std::map<TWSocketClient*, std::unique_ptr<Connection>> connections_;
  std::unique_ptr<standin::ControlVerbs> control_;
  int nextConnection_ = 1;
  bool quit_ = false;
};

}  // namespace nsstandin
