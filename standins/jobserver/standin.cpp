#include "standin.h"

#include <cstdio>
#include <cstdlib>

#include "plat/command_line.h"
#include "plat/files.h"
#include "plat/known_folders.h"
#include "plat/messages.h"
#include "plat/owner_only_files.h"
#include "plat/timers.h"
#include "plat/windows.h"
#include "python_outcome.h"
#include "python_script.h"
#include "rtl/windows_1252.h"

namespace jsstandin {

namespace {

// The fixed timer IDs stay below kSlowAnswerTimerBase, which lets onWindowMessage know a job's
// timer by its ID alone: job 1 uses 1001.
constexpr UINT_PTR kIdentifyTimer = 1;
constexpr UINT_PTR kHeartbeatTimer = 2;
constexpr UINT_PTR kRetryTimer = 3;
// Timers of slow answers: this number plus the job's sequence number.
constexpr UINT_PTR kSlowAnswerTimerBase = 1000;

// Bytes of a body that one journal line shows. The cut is made in the journal's text; the frame
// itself goes out whole.
constexpr size_t kJournalBodyLimit = 2000;
constexpr const char* kOptionPipeKey = "--pipe-key";

// Flushed because standard output to a pipe is usually buffered, and a test waiting for a line
// would not see it in time.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Gives "-" for a null header or an absent field, so a journal line keeps all its places and the
// callers can compare the result without a check of their own.
std::string field(const IPtr<IPipeMessageHeaderHelper>& header, const char* name) {
  if (!header || !header->variableExists(name)) return "-";
  Variant value;
  header->getVariable(name, value);
  return VarToStr(value);
}

// A job's key in the JOBS list and the journal: "<type> <job ID>".
std::vector<std::string> jobNames(const std::string& type, const std::string& jobID) {
  return {type, jobID};
}

}  // namespace

StandIn::StandIn(const Options& options, standin::Journal& journal)
    : options_(options), journal_(journal), cipher_(std::make_unique<TJvVigenereCipher>()) {
  // The accumulator gets a cipher object of its own further down, since it takes ownership; both
  // must hold the same key, or frames would be split under one key and read under another.
  cipher_->setKey(options_.pipeKey.empty() ? std::string(DEFAULT_PIPE_KEY) : options_.pipeKey);
  auto accumulatorCipher = std::make_unique<TJvVigenereCipher>();
  accumulatorCipher->setKey(cipher_->Key());
  accumulator_ = std::make_unique<TAccumulatePipeMessage>(std::move(accumulatorCipher));
  window_ = AllocateHWnd([this](TMessage& m) { onWindowMessage(m); });
  // Creates control_, which run uses without a null check.
  addVerbs();
}

StandIn::~StandIn() {
  // A Python job still running when the stand-in ends leaves no script behind.
  if (!runningScript_.empty()) DeleteFile(runningScript_);
  // The socket's and the control channel's handlers capture this and reach window_ through the
  // timers, so both go before the window does.
  socket_.reset();
  control_.reset();
  DeallocateHWnd(window_);
}

int StandIn::run() {
  if (!control_->listen(options_.controlPort)) {
    std::fprintf(stderr, "hub-jobserver-standin: the control port %d cannot be taken\n",
                 options_.controlPort);
    say("exit control-port");
    return 2;
  }
  say("listening control-port=" + std::to_string(control_->port()));
  journal_.add("note", "-",
               "start port=" + std::to_string(options_.port) +
                   " control-port=" + std::to_string(control_->port()));
  connect();
  MSG msg;
  int code = 0;
  for (;;) {
    // GetMessage gives 0 for the quit message, whose wParam is the code passed to end, and a
    // negative value for an error, which becomes exit code 2.
    const BOOL r = GetMessage(&msg, 0, 0, 0);
    if (r == 0) {
      code = int(msg.wParam);
      break;
    }
    if (r < 0) {
      code = 2;
      break;
    }
    DispatchMessage(&msg);
  }
  return code;
}

void StandIn::end(const std::string& reason, int code) {
  // The first reason wins: after a denied connection the program's close would call end again, and
  // the exit line and code 3 must stay as they are.
  if (ending_) return;
  ending_ = true;
  journal_.add("note", "-", "exit " + reason);
  say("exit " + reason);
  // Only queues the quit message. The calling handler runs on, so callers return after end, and
  // onBytes and startNextJob look at ending_.
  PostQuitMessage(code);
}

void StandIn::onWindowMessage(TMessage& m) {
  if (m.Msg != WM_TIMER) return;
  const UINT_PTR id = m.WParam;
  if (id == kIdentifyTimer) {
    // Timers repeat until killed, so the one-shot timers are killed before their work; the
    // heartbeat timer is left running.
    KillTimer(window_, kIdentifyTimer);
    sendIdentity();
  } else if (id == kHeartbeatTimer) {
    sendHeartbeat();
  } else if (id == kRetryTimer) {
    KillTimer(window_, kRetryTimer);
    connect();
  } else if (id > kSlowAnswerTimerBase) {
    KillTimer(window_, id);
    if (Job* job = findJob(int(id - kSlowAnswerTimerBase))) answer(*job);
  }
}

// ---------------- the connection ----------------

void StandIn::connect() {
  // Each attempt has a new socket. A retry comes here from the timer, so the old socket is not
  // destroyed inside its own callback.
  socket_ = std::make_unique<TWSocket>();
  socket_->Addr = "127.0.0.1";
  socket_->Port = std::to_string(options_.port);
  socket_->OnSessionConnected = [this](TWSocket*, WORD error) { onConnected(error); };
  socket_->OnSessionClosed = [this](TWSocket*, WORD error) { onClosed(error); };
  socket_->OnDataAvailable = [this](TWSocket*, WORD) { onBytes(); };
  // Bytes left over from an earlier connection must not be joined to the first frame of this one.
  accumulator_->resetAccumulator();
  identitySent_ = false;
  socket_->Connect();
}

void StandIn::onConnected(WORD error) {
  if (error == 0) {
    connected_ = true;
    journal_.add("note", "program", "connected port=" + std::to_string(options_.port));
    if (options_.heartbeatMs > 0) SetTimer(window_, kHeartbeatTimer, UINT(options_.heartbeatMs));
    return;
  }
  journal_.add("note", "program", "connect failed error=" + std::to_string(error));
  if (options_.retryMs > 0) {
    SetTimer(window_, kRetryTimer, UINT(options_.retryMs));
    return;
  }
  end("unreachable", 2);
}

void StandIn::onClosed(WORD error) {
  KillTimer(window_, kHeartbeatTimer);
  KillTimer(window_, kIdentifyTimer);
  // A refused connect closes too; its outcome was handled as the connect's.
  if (!connected_) return;
  journal_.add("note", "program", "closed error=" + std::to_string(error));
  end("closed", 0);
}

void StandIn::onBytes() {
  const std::string data = socket_->ReceiveStr();
  // One read may bring several frames or a part of one; the accumulator keeps the rest for the
  // next call. Frames that are already in records when accumulateData throws are still handled,
  // and the error is journalled after them.
  TDynamicPipeMessageRecordArray records;
  std::string error;
  try {
    accumulator_->accumulateData("hub-jobserver-standin", int32_t(data.size()), data, records);
  } catch (const Exception& e) {
    error = e.Message;
  }
  for (TPipeMessageRecord& r : records) {
    if (ending_) return;
    onFrame(r.header, r.body);
  }
  if (!error.empty()) journal_.add("in", "program", "unreadable " + error);
}

void StandIn::send(const std::string& frame, const std::string& fault) {
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  bool read = false;
  try {
    read = decodePipeMessage_headerfields(cipher_.get(), frame, header, body);
  } catch (const Exception&) {
    read = false;
  }
  if (read)
    journalFrame("out", header, decipherPipeText(cipher_.get(), body), fault);
  else
    journal_.add("out", "program", "undecipherable bytes=" + std::to_string(frame.size()), fault);
  if (socket_ && socket_->State() == wsConnected) socket_->SendStr(frame);
}

void StandIn::journalFrame(const std::string& direction, const IPtr<IPipeMessageHeaderHelper>& h,
                           const std::string& body, const std::string& fault) {
  // The journal writes "%", CR, LF and NUL escaped; the body comes last, as it is.
  std::string text = field(h, PIPE_MESSAGE_FIELD_MESSAGE_ID);
  text += " type=" + field(h, PIPE_MESSAGE_FIELD_REQUEST_TYPE);
  text += " id=" + field(h, PIPE_MESSAGE_FIELD_REQUEST_ID);
  text += " object=" + field(h, PIPE_MESSAGE_FIELD_OBJECT_TYPE);
  text += " job=" + field(h, CCJ_FIELD_JOB_ID);
  text += " jobType=" + field(h, CCJ_FIELD_JOB_TYPE);
  text += " completed=" + field(h, CCJ_FIELD_JOB_IS_COMPLETED);
  text += " body=" + body.substr(0, kJournalBodyLimit);
  journal_.add(direction, "program", text, fault);
}

// Sorts a frame by message ID first and request type second. The decoders called from here take
// the body still ciphered, while the journal gets the deciphered text.
void StandIn::onFrame(const IPtr<IPipeMessageHeaderHelper>& header,
                      const std::string& cipheredBody) {
  const std::string messageID = field(header, PIPE_MESSAGE_FIELD_MESSAGE_ID);
  const std::string requestType = field(header, PIPE_MESSAGE_FIELD_REQUEST_TYPE);
  const std::string objectType = field(header, PIPE_MESSAGE_FIELD_OBJECT_TYPE);
  const std::string body = decipherPipeText(cipher_.get(), cipheredBody);
  // Job frames leave before the general journal line: their body may hold secrets, and onJobFrame
  // journals the masked form once the job is read. They also have their own disconnect check, by
  // job type and ID instead of request type.
  if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST && objectType == PIPE_OBJECT_TYPE_CCJ &&
      requestType == PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB) {
    onJobFrame(header, body);
    return;
  }
  journalFrame("in", header, body);
  if (auto f = faults_.take("disconnect", {requestType})) {
    journal_.add("note", "program", "disconnect", f->label());
    end("disconnected", 0);
    return;
  }
  if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST &&
      requestType == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY) {
    onIdentityRequest(header);
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST &&
             requestType == PIPE_REQUEST_TYPE_HEARTBEAT_CHECK) {
    // The requester's ID goes back with the answer; a check without one is left unanswered.
    if (header->hasPipeRequestID())
      send(encodeHeartbeatCheckResult(cipher_.get(), header->getPipeRequestID()));
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_RESULT &&
             requestType == PIPE_REQUEST_TYPE_HEARTBEAT_CHECK) {
    // The answer to one of ours: journalled above, never answered again.
  } else if (messageID == PIPE_MESSAGE_ID_SERVER_IS_READY) {
    TApplicationIdentityRec peer;
    bool read = false;
    try {
      // A body that cannot be read, by a false result or an exception, leads to a journal note,
      // and no "ready" line is printed.
      read = decodeServerIsReadyMessage(cipher_.get(), header, cipheredBody, peer);
    } catch (const Exception&) {
      read = false;
    }
    if (read)
      say("ready peer=" + standin::percentEncode(peer.exeFileName) + " pid=" +
          std::to_string(peer.processID) + " control-port=" + std::to_string(control_->port()));
    else
      journal_.add("note", "program", "server-is-ready without an identity");
  } else if (messageID == PIPE_MESSAGE_ID_ERROR) {
    IPtr<IPipeMessageErrorObject> error;
    std::string errorText;
    IPtr<IPipeMessageHeaderHelper> failed;
    std::string message;
    try {
      // The error object's own message is preferred. If decoding fails or gives no object, message
      // stays empty and the note falls back on errorText.
      if (decodeNewPipeMessageHeader(cipher_.get(), header, cipheredBody, error, errorText,
                                     failed) &&
          error)
        error->getErrorMessage(message);
    } catch (const Exception&) {
    }
    journal_.add("note", "program", "error " + (message.empty() ? errorText : message));
    // A starts-with test, so further text after these words does not matter. Other errors are
    // noted and the connection goes on.
    if (message.rfind("Connection denied", 0) == 0) {
      say("denied");
      end("denied", 3);
    }
  }
}

// ---------------- identification ----------------

void StandIn::onIdentityRequest(const IPtr<IPipeMessageHeaderHelper>& header) {
  // Kept in a member because a late answer is sent from the timer, when this header is gone. A
  // second request within the delay replaces the ID and restarts the timer, so one answer follows,
  // to the newer request.
  identityRequestID_ = header->hasPipeRequestID() ? header->getPipeRequestID() : "";
  switch (options_.identify) {
    case Identify::never:
      journal_.add("note", "program", "identity request left unanswered");
      return;
    case Identify::late: SetTimer(window_, kIdentifyTimer, UINT(options_.identifyLateMs)); return;
    case Identify::now:
    case Identify::bad: sendIdentity(); return;
  }
}

// Also called without a new request, by the identity-again fault. The request ID is then the last
// one asked with; if there was none, the launch request ID is used, and without that the field is
// left out.
void StandIn::sendIdentity() {
  TApplicationIdentityRec identity;
  getLocalApplicationIdentity(identity);
  // The key on the stand-in's own command line stays here.
  std::erase_if(identity.commandLineArguments,
                [](const TNameVariantPair& pair) { return pair.name == kOptionPipeKey; });
  // The rest of the identity stays valid, so the missing temporary ID is the one thing wrong with
  // it.
  if (options_.identify == Identify::bad) identity.applicationTemporaryID.clear();
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  if (!identityRequestID_.empty())
    header->setPipeRequestID(identityRequestID_);
  else if (!identity.launchRequestID.empty())
    header->setPipeRequestID(identity.launchRequestID);
  identitySent_ = true;
  send(encodePipeMessage(cipher_.get(), header, encodeApplicationIdentity(identity), true));
}

void StandIn::sendHeartbeat() {
  // Counting up keeps the IDs apart: {HEARTBEAT-1}, then {HEARTBEAT-2}.
  const std::string id = "{HEARTBEAT-" + std::to_string(++heartbeats_) + "}";
  send(encodeHeartbeatCheckResult(cipher_.get(), id));
}

// ---------------- jobs ----------------

void StandIn::onJobFrame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body) {
  auto job = std::make_unique<Job>();
  // Jobs are not removed from jobs_, so its size plus one is a free number: the first job is 1,
  // and refused jobs count too.
  job->seq = int(jobs_.size()) + 1;
  job->header = header;
  job->requestID = header->hasPipeRequestID() ? header->getPipeRequestID() : "";
  job->jobID = field(header, CCJ_FIELD_JOB_ID);
  job->type = field(header, CCJ_FIELD_JOB_TYPE);
  std::string readError;
  // An unknown type or an unreadable body leaves job->job null and the reason in readError. The
  // journal line below then has an empty body, since there is no masked form to show.
  try {
    IPtr<ICustomCommandJob> made = createCustomCommandJobByType("hub-jobserver-standin", job->type);
    made->setObjectFromString(body);
    job->job = made;
  } catch (const Exception& e) {
    readError = e.Message;
  }
  // The journal shows the job as it may be logged: secrets masked.
  journalFrame("in", header, job->job ? job->job->getObjectAsString() : std::string());
  if (auto f = faults_.take("disconnect", jobNames(job->type, job->jobID))) {
    journal_.add("note", "program", "disconnect at job " + job->jobID, f->label());
    end("disconnected", 0);
    return;
  }
  // Without a request ID no answer could be matched to its request. A refused job is still stored,
  // so the JOBS list shows it with its reason, but its state keeps startNextJob from running it.
  if (!job->job || job->requestID.empty()) {
    job->state = "refused";
    job->result = standin::percentEncode(readError.empty() ? "no request ID" : readError);
    jobs_.push_back(std::move(job));
    send(encodePipeMessage_invalidRequest(
        cipher_.get(), readError.empty() ? "Missing Request ID field." : readError, header));
    return;
  }
  jobs_.push_back(std::move(job));
  startNextJob();
}

// Null for a number that no stored job has.
StandIn::Job* StandIn::findJob(int seq) {
  for (auto& j : jobs_)
    if (j->seq == seq) return j.get();
  return nullptr;
}

// Starts the oldest queued job if none is running. Called when a job arrives and when one
// finishes, so the queue empties without a timer.
void StandIn::startNextJob() {
  if (running_ || ending_) return;
  for (auto& j : jobs_) {
    if (j->state != "queued") continue;
    Job& job = *j;
    // Set before the run begins: a program that cannot start calls finishJob before start returns,
    // and finishJob must find running_ pointing at this job to clear it.
    running_ = &job;
    job.state = "running";
    TCustomCommandJobStatistics* statistics = job.job->getCustomCommandJobStatistics();
    statistics->setIDOfThreadThatRanTheJob("hub-jobserver-standin main thread");
    statistics->setStartTime(Now());
    IPtr<ICustomCommandJob_runpgm> runpgm;
    IPtr<ICustomCommandJob_pyscript> pyscript;
    if (Supports(job.job, runpgm)) {
      runProgramJob(job, runpgm);
    } else if (Supports(job.job, pyscript)) {
      runPythonJob(job, pyscript);
    } else {
      // A job of another type is not refused as a bad request: it is answered as a finished job
      // that carries an error.
      job.job->setResponseErrorOccurred(true);
      job.job->setResponseErrorMessage("The job server does not run jobs of type " + job.type +
                                       ".");
      job.result = "not-run";
      finishJob(job);
    }
    // One job per call. If this one has already ended, finishJob has itself started the next, and
    // going on with the loop would get in its way.
    return;
  }
}

namespace {

int32_t timeOutOf(const IPtr<ICustomCommandJob>& job, int defaultSeconds) {
  // A job's own time-out counts when it is above 0: with a default of 60, a job's 5 gives 5, and 0
  // or a negative number gives 60.
  const int32_t t = job->getTimeOutSeconds();
  return t > 0 ? t : defaultSeconds;
}

void setTimedOut(const IPtr<ICustomCommandJob>& job, int32_t seconds) {
  // Both flags are set, so a requester that looks at the error flag alone also notices the
  // time-out.
  job->setResponseTimeOutOccurred(true);
  job->setResponseErrorOccurred(true);
  job->setResponseErrorMessage("Job timed out after " + std::to_string(seconds) + " seconds.");
}

}  // namespace

void StandIn::runProgramJob(Job& job, const IPtr<ICustomCommandJob_runpgm>& runpgm) {
  const std::string path = runpgm->getApplicationFileName();
  // Each input becomes one argument "name=value", quoted as a whole, so a value with spaces stays
  // in one piece. A null input list leaves the program's path alone.
  std::string commandLine = plat::quoteArgument(path);
  if (TSharedNameVariantPairArray inputs = job.job->getInputParameters())
    for (const TNameVariantPair& p : *inputs)
      commandLine += " " + plat::quoteArgument(p.name + "=" + VarToStr(p.value));
  const int32_t seconds = timeOutOf(job.job, options_.defaultTimeoutSeconds);
  // The handler holds job by reference. That works because jobs_ stores pointers, so a job stays
  // in place while more arrive; the interface is captured by value to keep it alive until the
  // program ends.
  process_.start(path, commandLine, seconds,
                 [this, &job, runpgm, path, commandLine, seconds](const JobProcessOutcome& o) {
                   if (!o.started) {
                     runpgm->setResponseErrorOccurred(true);
                     runpgm->setResponseErrorMessage("Unable to start program: " + path);
                     job.result = "not-started";
                   } else {
                     runpgm->setResponseOutputCaptured(o.output);
                     // Both streams come through one pipe and cannot be told apart, so all the
                     // text is in the captured output and this field is empty.
                     runpgm->setResponseErrorOutputCaptured("");
                     runpgm->setResponseExitCode(o.timedOut ? -1 : o.exitCode);
                     if (o.timedOut) setTimedOut(job.job, seconds);
                     job.result = o.timedOut ? "timeout" : "exit=" + std::to_string(o.exitCode);
                   }
                   // The outcome must be read before finishJob: after a failed start it is
                   // process_'s own member, and finishJob may start the next job, which resets it.
                   journalRun(job, commandLine, o.ms);
                   finishJob(job);
                 });
}

void StandIn::runPythonJob(Job& job, const IPtr<ICustomCommandJob_pyscript>& pyscript) {
  std::vector<std::string> outputNames;
  TSharedNameVariantPairArray outputs = job.job->getOutputVariables();
  if (outputs)
    for (const TNameVariantPair& p : *outputs) outputNames.push_back(p.name);
  std::string guid = createGUID();
  // Cuts off the first and last characters, so a GUID in braces gives a file name without them.
  if (guid.size() > 2) guid = guid.substr(1, guid.size() - 2);
  const std::string file = plat::tempFolder() + "/hub-jobserver-" + guid + ".py";
  // The job's text is Windows-1252, but Python reads source files as UTF-8 unless told otherwise.
  // The output takes the opposite way through pythonOutputToWindows1252.
  const std::string script =
      rtl::windows1252ToUtf8(packagedPythonScript(pyscript->getPythonScript(), outputNames));
  const int32_t seconds = timeOutOf(job.job, options_.defaultTimeoutSeconds);
  // The file is created for its owner before the script's text goes into it. If either step fails,
  // a file left half done is deleted and the job is answered with an error.
  if (!plat::makeOwnerOnlyFile(file) || !plat::writeWholeFile(file, script)) {
    DeleteFile(file);
    job.job->setResponseErrorOccurred(true);
    job.job->setResponseErrorMessage("Unable to write the script file: " + file);
    job.result = "not-written";
    finishJob(job);
    return;
  }
  // -u leaves Python's output unbuffered, so prints and a traceback reach the shared pipe in the
  // order they were written; -X utf8 fixes the encoding that the reader expects.
  const std::string commandLine =
      plat::quoteArgument(options_.python) + " -u -X utf8 " + plat::quoteArgument(file);
  // Remembered for the destructor: a process ended by JobProcess's own destructor does not call
  // the handler that deletes the file.
  runningScript_ = file;
  process_.start(
      "", commandLine, seconds,
      [this, &job, pyscript, outputs, file, commandLine, seconds](const JobProcessOutcome& o) {
        // Comes first, so the script is deleted after a failed start, a time-out and a normal end
        // alike.
        DeleteFile(file);
        runningScript_.clear();
        if (!o.started) {
          job.job->setResponseErrorOccurred(true);
          job.job->setResponseErrorMessage("Unable to start program: " + options_.python);
          job.result = "not-started";
        } else if (o.timedOut) {
          setTimedOut(job.job, seconds);
          job.result = "timeout";
        } else {
          // The path must be the one given to Python, because traceback lines are matched against
          // it.
          const PythonOutcome outcome =
              readPythonOutcome(pythonOutputToWindows1252(o.output), file);
          // Variables the script did not print keep the value they came with. No setter follows:
          // the values reach the answer through the array that getOutputVariables shares with the
          // job.
          if (outputs)
            for (TNameVariantPair& p : *outputs)
              for (const auto& [name, value] : outcome.outputs)
                if (name == p.name) p.value = Variant(value);
          // Decided by the printed traceback, not the exit code: a script that calls sys.exit(3)
          // prints none, so it sets no error here and its result is "exit=3".
          if (outcome.exception) {
            pyscript->setResponseErrorOccurred(true);
            pyscript->setResponseErrorMessage(outcome.lastLine);
            pyscript->setResponseExceptionClassName(outcome.className);
            pyscript->setResponseExceptionType(outcome.className);
            pyscript->setResponsePythonExceptionString(outcome.text);
            pyscript->setResponsePythonExceptionLineNumber(outcome.lineNumber);
            pyscript->setResponseExceptionVariableName(outcome.variableName);
            pyscript->setResponseExceptionTypeExtended(
                outcome.className == "NameError"           ? PY_ERR_UNDEFINED_VARIABLE
                : outcome.className == "UnboundLocalError" ? PY_ERR_GLOBAL_AND_LOCAL
                                                           : PY_ERR_UNKNOWN);
            job.result = "exception=" + standin::percentEncode(outcome.className);
          } else {
            job.result = "exit=" + std::to_string(o.exitCode);
          }
        }
        journalRun(job, commandLine, o.ms);
        finishJob(job);
      });
}

void StandIn::journalRun(const Job& job, const std::string& commandLine, int64_t ms) {
  journal_.add("note", "job",
               "run " + job.jobID + " " + job.result + " ms=" + std::to_string(ms) +
                   " command=" + commandLine);
}

// Every job that ran, or could not be run, passes here once. The next job starts whatever happens
// to this one's answer, so a held answer does not block the queue.
void StandIn::finishJob(Job& job) {
  job.job->getCustomCommandJobStatistics()->setEndTime(Now());
  // Cleared before startNextJob, which does nothing while a job is marked as running.
  if (running_ == &job) running_ = nullptr;
  const std::vector<std::string> names = jobNames(job.type, job.jobID);
  // The order counts when several faults fit: drop goes before hold and hold before slow, and one
  // fault at most is used up per job.
  if (auto f = faults_.take("drop-answer", names)) {
    job.state = "dropped";
    journal_.add("note", "job", "answer dropped " + job.jobID, f->label());
  } else if (auto f = faults_.take("hold-answer", names)) {
    job.state = "held";
    // The fault's ID lets releaseHeld find the job. A slow answer shares the state "held" but
    // leaves this at 0, so a release passes over it and its timer sends it.
    job.holdFault = f->id;
    job.fault = f->label();
  } else if (auto f = faults_.take("slow-answer", names)) {
    job.state = "held";
    job.fault = f->label();
    // For job 3 with ms=500 this is timer 1003, which sends the answer after half a second. The
    // label kept in job.fault marks the frame in the journal when it goes out.
    SetTimer(window_, kSlowAnswerTimerBase + UINT_PTR(job.seq), UINT(f->options.number("ms", 0)));
  } else {
    answer(job);
  }
  startNextJob();
}

// Sends the job back on the requester's own header and request ID. If encoding throws, the state
// becomes "failed" and nothing is sent.
void StandIn::answer(Job& job) {
  job.state = "answered";
  std::string frame;
  try {
    frame = encodePipeMessage_ccjResult(job.requestID, cipher_.get(), job.job, job.header);
  } catch (const Exception& e) {
    job.state = "failed";
    journal_.add("note", "job", "answer failed " + e.Message);
    return;
  }
  send(frame, job.fault);
}

// ---------------- control ----------------

void StandIn::addVerbs() {
  // The shared verbs do the parsing and replying; the hooks given here connect them to this
  // object's faults, held answers and end.
  standin::SharedVerbs shared{
      journal_, faults_,
      [this](const standin::ControlLine& l, std::string& error) { return armFault(l, error); },
      [this](int id) { return releaseHeld(id); }, [this] { end("quit", 0); }};
  shared.journalling = standin::ControlJournalling::none;
  shared.pingReply = "OK pong";
  shared.releasedPrefix = "";
  control_ = std::make_unique<standin::ControlVerbs>(std::move(shared));
  // Lists the jobs in order of arrival, including refused and dropped ones: number, job ID, type,
  // state and result. ID and type come from outside and are therefore encoded.
  control_->add("JOBS", [this](const standin::ControlLine&) {
    std::vector<std::string> lines;
    for (auto& j : jobs_)
      lines.push_back(std::to_string(j->seq) + " " + standin::percentEncode(j->jobID) + " " +
                      standin::percentEncode(j->type) + " " + j->state + " " + j->result);
    return standin::controlLines(lines);
  });
}

// Returns the new fault's ID, or 0 with error set, in which case nothing was armed.
int StandIn::armFault(const standin::ControlLine& l, std::string& error) {
  const int id = faults_.arm(l, error);
  if (!id) return 0;
  journal_.add("note", "control", "fault " + l.words[0] + "#" + std::to_string(id));
  const std::string kind = l.words[0];
  // These two kinds wait for no frame or job: they are taken from the list and acted on during the
  // same control request.
  if (kind == "garbage-frame" || kind == "identity-again") {
    auto f = faults_.take(kind, {});
    if (kind == "identity-again") {
      sendIdentity();
    } else {
      // A frame under another key: its header does not decipher.
      TJvVigenereCipher wrong;
      wrong.setKey("{00000000-0000-0000-0000-000000000000}");
      IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
      header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
      header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
      send(encodePipeMessage(&wrong, header, "garbage", true), f ? f->label() : "");
    }
  }
  return id;
}

// With id 0 all jobs held by hold-answer are released; otherwise those held by that fault. If
// faults 2 and 3 hold one job each, releaseHeld(3) answers the second and returns 1. An answered
// job is no longer "held", so a repeated release does not send it twice.
int StandIn::releaseHeld(int id) {
  int released = 0;
  for (auto& j : jobs_) {
    if (j->state != "held" || !j->holdFault) continue;
    if (id && j->holdFault != id) continue;
    ++released;
    answer(*j);
  }
  return released;
}

}  // namespace jsstandin
