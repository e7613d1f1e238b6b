#pragma once
// TfrmTestVoiceCommand ("Test Voice Command"): a person types a voice command (shown upper
// case), presses Test and says it; the dialog refuses an empty, unchanged or already used phrase,
// puts the phrase in the recogniser's context in place of the old one, starts recognition from
// BROADCASTER_LOCAL_MICROPHONE ("Beginning recognition..."), blinks its LED while sound arrives,
// shows "Recognized text: " + the text when the result comes, and enables OK only when the
// recognised text is the phrase. Its help pages follow the steps: "test-voice-command-1.rtf"
// (typing), "test-voice-command-2.rtf" (listening), "test-voice-command-3-success.rtf" and
// "test-voice-command-3-fail.rtf" (the outcome).
//
// GUI thread only (the thread checker holds every handler there).
// Never: it never blocks the GUI thread: the recogniser's calls wait with messages running.
#include <string>
#include <vector>

#include "media/audio_scene_manager.h"
#include "media/reco_sync_calls.h"
#include "media/voice_phrases.h"
#include "plat/thread_checker.h"
#include "shellkit/help_frames.h"
#include "shellkit/led_with_status_frame.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/label.h"

inline constexpr const char* TEST_VOICE_COMMAND_HELP_TYPE = "test-voice-command-1.rtf";
inline constexpr const char* TEST_VOICE_COMMAND_HELP_LISTEN = "test-voice-command-2.rtf";
inline constexpr const char* TEST_VOICE_COMMAND_HELP_SUCCESS = "test-voice-command-3-success.rtf";
inline constexpr const char* TEST_VOICE_COMMAND_HELP_FAIL = "test-voice-command-3-fail.rtf";

class TfrmTestVoiceCommand : public TForm {
 public:
  RTL_CLASS_NAME(TfrmTestVoiceCommand, TForm)
  explicit TfrmTestVoiceCommand(TComponent* AOwner);
  ~TfrmTestVoiceCommand() override;

  TLabel* lblPrompt;
  TEdit* edtVoiceCommand;
  TButton* btnTest;
  TButton* btnOK;
  TButton* btnCancel;
  TLabel* lblStatus;
  TframeLEDWithStatus* frameLED;
  TframeHelpInstructionsLite* frameHelp;

  // What the dialog works with: the phrase being replaced, the phrases already in use, the
  // rest of the recogniser's context, and the recognition parts (not owned).
  void configure(const std::string& oldPhrase, const TVoicePhrasesInUse& inUse,
                 const std::vector<std::string>& otherContextPhrases,
                 TAudioSceneManager* sceneManager, TRecoSyncCalls* calls,
                 TAudioConnectionManager* routing);

  void btnTestClick(TObject* Sender);
  void FormDestroy(TObject* Sender);

  std::string phrase() const { return phrase_; }
  std::string recognizedText() const { return recognized_; }
  std::string helpPage() const { return helpPage_; }

 private:
  void edtVoiceCommandChange(TObject* Sender);
  void WMRecoResult(TMessage& message);
  void WMRecoThreadError(TMessage& message);
  void WMAudioBufferNotice(TMessage& message);
  void showHelp(const std::string& page);
  void stopListening();

  plat::ThreadChecker checker_;
  std::string oldPhrase_;
  TVoicePhrasesInUse inUse_;
  std::vector<std::string> otherContext_;
  TAudioSceneManager* scene_ = nullptr;
  TRecoSyncCalls* calls_ = nullptr;
  TAudioConnectionManager* routing_ = nullptr;
  std::string phrase_;
  std::string recognized_;
  std::string helpPage_;
  bool subscribed_ = false;
};
