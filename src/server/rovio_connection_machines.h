#pragma once
// TRovioConnectionMachines: the four Rovio machines of the server (connect in its fifteen steps,
// disconnect, reconnect the sound, the full report) with their steps, the request step that runs
// the disconnect at a call's end and the timer that paces the full report's repeats. A plain
// record of the components: the main form holds it (these are the form's own fields, under
// their names), makeRovioConnectionMachines makes the machines, and the server core
// (THubrionServerCore) binds their handlers and runs them.
//
// Threads: the GUI thread makes them and reads the record. Never: the record owns a component
// (the owner handed to makeRovioConnectionMachines frees them).
class TComponent;
class TWinControl;
class TRequestStepComponent;
class TTimer;
class TVSI_StateMachine;
class TVSI_StateMachineStep;

struct TRovioConnectionMachines {
  // Runs the disconnect machine for the end of a call.
  TRequestStepComponent* RQS_DisconnectRovio_ = nullptr;

  TVSI_StateMachine* statemConnectToRovio_ = nullptr;
  TVSI_StateMachineStep* stepSessionRecording_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepAlreadyConnectedCheck_ = nullptr;
  TVSI_StateMachineStep* stepStartSendCommands_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepDisableObstacleDetect_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetMicVolumeToMax_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetSpeakerVolumeToMax_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetVideoResolution_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetVideoFrameRate_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetVideoCompressionRatio_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSetVideoBrightnessToMax_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepStartVideo_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepStartAudioIn_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepStartAudioOut_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepConnectToSkype_conn2rovio_ = nullptr;
  TVSI_StateMachineStep* stepSuccess_conn2rovio_ = nullptr;

  TVSI_StateMachine* statemDisconnectFromRovio_ = nullptr;
  TVSI_StateMachineStep* stepStopSessionRecording_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepStopUpdates_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepStopVideo_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepStopAudioIn_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepStopAudioOut_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepStopSendCommands_disconnrovio_ = nullptr;
  TVSI_StateMachineStep* stepSuccess_disconnrovio_ = nullptr;

  TVSI_StateMachine* statemReconnectAudio_ = nullptr;
  TVSI_StateMachineStep* stepReconnectAudioIn_reconnaud_ = nullptr;
  TVSI_StateMachineStep* stepReconnectAudioOut_reconnaud_ = nullptr;
  TVSI_StateMachineStep* stepSuccess_reconnaud_ = nullptr;

  TVSI_StateMachine* statemFullRovioReport_ = nullptr;
  TVSI_StateMachineStep* stepCheckSendCmdsConnect_fullrovreport_ = nullptr;
  TVSI_StateMachineStep* stepRequestRovioReport_fullrovreport_ = nullptr;
  TVSI_StateMachineStep* stepCheckForFullReport_fullrovreport_ = nullptr;
  TVSI_StateMachineStep* stepSuccess_fullrovreport_ = nullptr;

  // A report that lacks fields is asked again once this has run out (one report interval), so
  // the robot is never asked sooner.
  TTimer* timFullReportRepeat_ = nullptr;
};

// The four machines with their steps and the disconnect request step, as designed, owned by
// owner and parented to parent (nil: none); the repeat timer is the caller's.
void makeRovioConnectionMachines(TComponent* owner, TWinControl* parent,
                                 TRovioConnectionMachines& machines);
