#pragma once
// The job-server stand-in: one connection to a program's job-server port on 127.0.0.1, the
// identity handshake, heartbeats both ways, custom command jobs run one at a time in arrival
// order (program and Python script jobs, with a time-out) and answered each with its job on the
// requester's header and request ID, the journal, the faults and the control channel.
//
// Threads: the main thread alone; run() pumps its queue until the stand-in ends. Sockets, timers
// and the job's program are watched there; nothing blocks. The pipe key goes into the cipher and
// nowhere else: neither the journal, nor standard output, nor the identity's arguments hold it.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/control_verbs.h"
#include "../common/journal.h"
#include "faults.h"
#include "job_process.h"
#include "options.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"
#include "robot/custom_command_job_kinds.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_kinds.h"

namespace jsstandin {

class StandIn {
 public:
  StandIn(const Options& options, standin::Journal& journal);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // The exit code: 0 asked to end or closed by the program, 2 the port or the control port
  // unreachable, 3 refused by the program.
  int run();

 private:
  // One job as received, run and answered.
  struct Job {
    int seq = 0;
    IPtr<ICustomCommandJob> job;
    IPtr<IPipeMessageHeaderHelper> header;
    std::string requestID;
    std::string jobID;
    std::string type;
    std::string state = "queued";  // queued, running, held, answered, dropped
    std::string result = "-";
    int holdFault = 0;  // the hold-answer fault holding it
    std::string fault;  // the label of the answer fault applied
  };

  void onWindowMessage(TMessage& message);
  void connect();
  void onConnected(WORD error);
  void onClosed(WORD error);
  void onBytes();
  void onFrame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& cipheredBody);
  void onIdentityRequest(const IPtr<IPipeMessageHeaderHelper>& header);
  void sendIdentity();
  void onJobFrame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body);
  void startNextJob();
  void runProgramJob(Job& job, const IPtr<ICustomCommandJob_runpgm>& runpgm);
  void runPythonJob(Job& job, const IPtr<ICustomCommandJob_pyscript>& pyscript);
  void finishJob(Job& job);
  void journalRun(const Job& job, const std::string& commandLine, int64_t ms);
  void answer(Job& job);
  void sendHeartbeat();

  void send(const std::string& frame, const std::string& fault = "");
  void journalFrame(const std::string& direction, const IPtr<IPipeMessageHeaderHelper>& header,
                    const std::string& body, const std::string& fault = "");
  void end(const std::string& reason, int code);
  // The control channel's verbs: the shared ones and JOBS.
  void addVerbs();
  int armFault(const standin::ControlLine& line, std::string& error);
  int releaseHeld(int id);
  Job* findJob(int seq);

  Options options_;
  standin::Journal& journal_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  std::unique_ptr<standin::ControlVerbs> control_;
  std::unique_ptr<TWSocket> socket_;
  std::unique_ptr<TAccumulatePipeMessage> accumulator_;
  HWND window_ = 0;
  JobProcess process_;
  Faults faults_;
  std::deque<std::unique_ptr<Job>> jobs_;  // every job of the run, in arrival order
  Job* running_ = nullptr;
  std::string runningScript_;  // the script file of the Python job that runs, if one runs
  std::string identityRequestID_;
  bool identitySent_ = false;
  bool connected_ = false;
  bool ending_ = false;
  int heartbeats_ = 0;
  std::vector<std::string> heartbeatIDs_;
};

}  // namespace jsstandin
