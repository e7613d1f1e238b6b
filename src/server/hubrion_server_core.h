#pragma once
// THubrionServerCore: the robot server's core under its main form. It holds the remote command
// dispatch (the one entry of every robot command, the server's simple commands and their
// replies, the bulk settings update, the queueing of robot jobs, the two menu checks that refuse
// robot commands), the four Rovio connection machines' handlers and the operations that start
// them (the master connection, the command link, the connection LED and countdown), the robot's
// streams with their host, the session recording (its commands, store writers, movie job and the
// movie maker's outcome) and the Skype call events. It is a plain class that the main form
// owns: it owns no control; it works on the state and the machines the form holds
// (THubrionServerState, TRovioConnectionMachines) and reaches the form only through its face
// (THubrionServerFace). It is handed the ports (THubrionServerPorts): the package builder, the
// Skype link's comm manager and the data module's answers; it reads no process-wide getter of
// them.
//
// Threads: GUI thread only (the thread that made it); every operation checks it. The streams'
// own threads reach the streams host, never the core.
// Never: it waits for the robot (every answer goes back through the requester) or shows a
// dialog; it never reads a control of the form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/error_objects.h"
#include "plat/thread_checker.h"
#include "rtl/interfaces.h"
#include "server/hubrion_server_face.h"
#include "server/hubrion_server_ports.h"
#include "server/hubrion_server_state.h"
#include "server/rovio_connection_machines.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

class IRovioStreamOperations;
class IStateMachineStepResult;
class ISkypeIncomingCallIsReady;
class IStartRecordingReelwright;
class TMainFormStreamsHost;
class TObject;
class TRovioStreams;
class TServerSoundProcessing;
class TVSI_StateMachine;
class TVSI_StateMachineStep;

class THubrionServerCore {
 public:
  // The face, the ports, the state and the machines are the form's and outlive the core; the
  // sound processing is the form's too. The ports may be filled after the core is made, before
  // its first operation (the streams host made here reads no port before then). Binds the
  // machines' handlers and hands the sound processing the state's gains.
  THubrionServerCore(THubrionServerFace& face, const THubrionServerPorts& ports,
                     THubrionServerState& state, TRovioConnectionMachines& machines,
                     TServerSoundProcessing& soundProcessing);
  ~THubrionServerCore();
  THubrionServerCore(const THubrionServerCore&) = delete;
  THubrionServerCore& operator=(const THubrionServerCore&) = delete;

  // --- remote command dispatch (remote_command_dispatch.cpp) ---
  // The one entry of every robot command: refused while a critical machine runs (but for its
  // own steps), logged, then a simple command, CLEAR, or a job for the Rovio command frame.
  void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                         const IPtr<ITinySocketEasyInterface>& requester,
                         const IPtr<IPipeMessageHeaderHelper>& returnHeaderFields);
  // A robot command by name with "name=value" parameters, through processCCJPackage.
  void sendRobotCommandToRovio_direct(const std::string& robotCommandName,
                                      const IPtr<ITinySocketEasyInterface>& requester,
                                      const std::vector<std::string>& parameters);
  void processSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                            const IPtr<ITinySocketEasyInterface>& requester);
  // notify False: the command sends no reply of its own (its refusals and errors still go).
  void dispatchSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                             const IPtr<ITinySocketEasyInterface>& requester, bool notify);
  void doBulkSettingsUpdate(const IPtr<ICustomCommandPackage>& package,
                            const IPtr<ITinySocketEasyInterface>& requester);
  void sendCommandToRobot(const IPtr<ICustomCommandJob>& job);
  void clearRobotCommands();
  void buildStateMachineErrMsg(const std::string& commandName, TVSI_StateMachine* stateMachine,
                               IPtr<IErrorObject>& errorObject);
  // Any thread: the two command tables.
  static bool isMotionCommand(const std::string& name);
  static bool isAuxiliaryCommand(const std::string& name);
  // The line, its time in front, to the Remote Requests Log.
  void logRemoteRequest(const std::string& text);

  // --- the Rovio connection machines (rovio_connection_machines.cpp) ---
  void connectRovio(const IPtr<ITinySocketEasyInterface>& requester);
  void disconnectRovio(const IPtr<ITinySocketEasyInterface>& requester);
  void reconnectRovioAudio(const IPtr<ITinySocketEasyInterface>& requester);
  void startFullRovioReport(const IPtr<ITinySocketEasyInterface>& requester);
  void setMasterConnection(const IPtr<ITinySocketEasyInterface>& requester);
  void clearMasterConnection();
  void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester);
  void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester);
  bool isConnectedLEDLit() const;
  // Ends what the machines and the disconnect request step hold, before the frames they use go.
  void shutDownConnectionMachines();

  // --- the robot's streams (main_form_streams_host.cpp) ---
  // The streams and their host (componentLogName: the host's log name).
  void makeStreams(const std::string& componentLogName);
  // Ends the three streams' threads, then their host.
  void freeStreams();
  // Also where the sound processing sends the robot's speaker sound.
  void setStreamOperations(IRovioStreamOperations* streams);
  // Hands the streams' host and the sound processing the state's gains and master connection as
  // they are now (after each change of them).
  void syncStreamsHost();

  // --- the recording (server_recording.cpp) ---
  // The movie maker's program file (<program folder>reelwrightmaker).
  static std::string movieMakerProgramPath();
  void doStartRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                  const IPtr<ITinySocketEasyInterface>& requester);
  // No answer at all for a second stop of one recording.
  void doStopRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                 const IPtr<ITinySocketEasyInterface>& requester);
  // Stops the writers, fills and writes the job and starts the movie maker; a failure ends the
  // recording state and reaches the guest. Nothing unless a recording is in progress.
  void dodoStopRecordingReelwright();
  void startVideoRecording();
  void startAudioInRecording();
  void startAudioOutRecording();
  void stopVideoRecording();
  void stopAudioInRecording();
  void stopAudioOutRecording();
  // The server's command line has email=<false>; a value that is no Boolean raises.
  static bool isEmailDisabledByCommandLine();
  // The text to the Log (notify) or Errors (report, never a box), then to the guest by chat.
  void notifyRecordingGuest(const IPtr<IStartRecordingReelwright>& request,
                            const std::string& text);
  void reportRecordingError(const IPtr<IStartRecordingReelwright>& request, const std::string& text,
                            const std::string& detail);
  // The movie maker has ended with the exit code.
  void movieMakerTerminated(uint32_t exitCode);

  // --- Skype call events (server_call_events.cpp) ---
  // A call of a telepresence user (letter case ignored) is answered; any other keeps ringing.
  // A nil detail raises.
  void answerIncomingCall(const IPtr<ISkypeIncomingCallIsReady>& intf);
  // Logs the call and shows the call manager form.
  void callInProgress();
  void ap2apStreamIsReady();
  // Stops a running recording, runs RQS_DisconnectRovio_, clears FAP2APStreamReady.
  void callIsFinished();
  // Error replies to a caller: not implemented, both raise.
  void sendPlainTextErrorToCaller(const std::string& text);
  void sendRichErrorDocumentToCaller(const std::string& text, const std::string& document);

 private:
  // --- the dispatch's own ---
  void doAdjustVideo(const IPtr<ICustomCommandPackage>& package);
  bool doChangeVolume(const std::string& handler, const std::string& what,
                      const IPtr<ICustomCommandPackage>& package,
                      const IPtr<ITinySocketEasyInterface>& requester, bool notify,
                      long double& multiplier);

  // --- the recording's own ---
  void doEmailPreProcessing(const std::string& host, const std::string& guest);
  void doFtpPreProcessing(const std::string& host, const std::string& guest);
  void sendChatToGuest(const IPtr<IStartRecordingReelwright>& request, const std::string& text);

  // --- the machines' own ---
  void bindConnectionMachineHandlers();
  // Errors of a run go to the machine's return-to-sender; afterRun runs when a run has ended.
  void bindMachineOutcome(TVSI_StateMachine* machine,
                          IPtr<ITinySocketEasyInterface>* returnToSender,
                          std::function<void()> afterRun = nullptr);
  void bindRobotCommandStep(TVSI_StateMachineStep* step, const std::string& command,
                            std::function<std::vector<std::string>()> parameters);
  void bindOperationStep(TVSI_StateMachineStep* step,
                         std::function<void(const IPtr<ITinySocketEasyInterface>&)> operation);
  IPtr<ITinySocketEasyInterface> stepInterface(TVSI_StateMachine* machine);
  void runMachine(TVSI_StateMachine* machine);
  void answerSimple(const IPtr<ITinySocketEasyInterface>& returnToSender, const std::string& text);
  void reportMachineError(const std::string& message);
  void setConnectedLED(bool lit);
  void undoFailedConnect();
  IRovioStreamOperations& streams(const std::string& where);
  IPtr<IStateMachineStepResult> stepSuccess_conn2rovio_Execute(TObject* Sender);
  IPtr<IStateMachineStepResult> stepSuccess_disconnrovio_Execute(TObject* Sender);
  void stepRequestRovioReport_fullrovreport_ProcessResults(TObject* Sender,
                                                           const IPtr<IPostMessageUserData>& intf);
  IPtr<IStateMachineStepResult> stepCheckForFullReport_fullrovreport_Execute(TObject* Sender);
  IPtr<IStateMachineStepResult> stepSuccess_fullrovreport_Execute(TObject* Sender);

  THubrionServerFace& face_;
  const THubrionServerPorts& ports_;
  THubrionServerState& state_;
  TRovioConnectionMachines& m_;
  TServerSoundProcessing& soundProcessing_;
  IPtr<ITinySocketEasyInterface> FConnectReturnToSender;
  IPtr<ITinySocketEasyInterface> FDisconnectReturnToSender;
  IPtr<ITinySocketEasyInterface> FReconnectReturnToSender;
  IPtr<ITinySocketEasyInterface_direct> undoRequester_;
  bool connectSucceeded_ = false;
  bool connectedLEDLit_ = false;
  std::unique_ptr<TMainFormStreamsHost> streamsHost_;
  std::unique_ptr<TRovioStreams> rovioStreams_;
  plat::ThreadChecker checker_;
};
