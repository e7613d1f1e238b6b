#pragma once
// TMiniNavRecording: the driving screen's session recording controls. RECORD asks for the note
// details (the note details form, when the program has one, answers with message 1167); a
// confirmed request goes to the server as START_RECORDING_REELWRIGHT, and the recording display
// (elapsed time, the note size meter) starts only on the server's answer. STOP RECORDING sends
// STOP_RECORDING_REELWRIGHT and shows "Stopping…" until the server answers: its answer, its
// error or the time-out reset the controls for the next session; a stop the busy rule dropped
// leaves STOP RECORDING showing. The end of a call resets them too.
//
// GUI thread only (the form's). It never blocks; it shows no box of its own.
#include <cstdint>
#include <functional>
#include <string>

#include "client/mini_nav_commands.h"
#include "plat/thread_checker.h"
#include "shellkit/peak_meter.h"
#include "shellkit/recording_time_frame.h"
#include "transport/skype_records.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"

// The ellipsis in Windows-1252.
inline constexpr const char* MINI_NAV_STOPPING_CAPTION = "Stopping\x85";
inline constexpr const char* MINI_NAV_STOP_RECORDING_CAPTION = "STOP RECORDING";
inline constexpr int32_t MINI_NAV_NOTE_SIZE_LIMIT_MB_AT_START = 25;

// What the recording controls need of the form and the session.
class TMiniNavRecordingFace {
 public:
  virtual void addSessionLogLine(const std::string& text) = 0;
  // The attached Skype user's own name ("" without a Skype link).
  virtual std::string currentSkypeUserName() = 0;
  // The ratio the server reported while connecting (MB per second of recording).
  virtual double compressionRatioMBperSec() = 0;

 protected:
  ~TMiniNavRecordingFace() = default;
};

class TMiniNavRecording {
 public:
  // The controls are made with owner as their owner, on parent.
  TMiniNavRecording(TComponent* owner, TWinControl* parent, TMiniNavRecordingFace& face,
                    TMiniNavCommandPath& commands);
  TMiniNavRecording(const TMiniNavRecording&) = delete;
  TMiniNavRecording& operator=(const TMiniNavRecording&) = delete;

  // --- design-time components ---
  TButton* cmdRecord;          // "RECORD"
  TButton* cmdStopRecording;   // "STOP RECORDING", hidden at start
  TframeRecordingTime* frameRecordingTime1;
  TPeakMeter* peakEvernoteNoteLimit;
  TImage* imgEvernoteTint;

  // Opens the note details form for the user name (it posts 1167 when it closes). Unset: the
  // program has no note details form; RECORD then asks for a movie kept on the server.
  std::function<void(const std::string& userName)> vsi_GetEvernoteNoteDetails;
  // The note details form's filled start-recording request (on 1167 with wParam 1).
  std::function<IPtr<IStartRecordingReelwright>()> vsi_BuildStartRecordingReelwright;

  void cmdRecordClick();
  void cmdStopRecordingClick();
  // Message 1167: confirmed (wParam 1) or cancelled (0).
  void noteDetailsClosed(bool confirmed);
  // A confirmed request: the limit and hints from its user level, then the start command.
  void startRecording(const IPtr<IStartRecordingReelwright>& request);
  // The server's answer to a recording command: a simple result, or an error or time-out.
  void commandAnswered(const std::string& name, bool succeeded);
  // The busy rule dropped a recording command.
  void commandDropped(const std::string& name);
  void resetRecordingControls();
  void resetNoteSizeMeter() { peakEvernoteNoteLimit->SetPosition(0); }

  bool isRecording() const { return recording_; }
  int32_t noteSizeLimitMB() const { return noteSizeLimitMB_; }
  // Each tick of the recording time: the meter follows the note's estimated size.
  void updateNoteSizeMeter();

 private:
  void showStopButton(const char* caption, bool enabled);

  TMiniNavRecordingFace& face_;
  TMiniNavCommandPath& commands_;
  bool recording_ = false;
  int32_t noteSizeLimitMB_ = MINI_NAV_NOTE_SIZE_LIMIT_MB_AT_START;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

// A recording command (start or stop), upper-cased name compared.
bool isRecordingCommand(const std::string& name);
