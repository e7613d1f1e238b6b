/*
 * Runs one voice test as a message-driven sequence: configure supplies the phrases and recognition
 * parts, btnTestClick checks the phrase and starts listening, and WMRecoResult ends listening and
 * decides whether OK is enabled. Between those steps phrase_ holds the phrase under test and
 * subscribed_ records whether the listener subscription must be undone. Starting again, a result
 * and the form's destruction all go through stopListening, so it has to work in whatever state the
 * test is.
 */
#include "media/test_voice_command_form.h"

#include <memory>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "media/microphone_broadcaster.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

const char* const kEmptyPhrase =
    "The voice command you have entered is empty (or contains only punctuation).";
const char* const kSamePhrase = "The voice command you have entered is the same as the old one.";

}  // namespace

TfrmTestVoiceCommand::TfrmTestVoiceCommand(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Test Voice Command");
  SetBounds(0, 0, 480, 400);
  lblPrompt = newPlacedChild<TLabel>(this, "lblPrompt", 8, 8, 460, 13);
  lblPrompt->SetCaption("Voice command:");
  edtVoiceCommand = newPlacedChild<TEdit>(this, "edtVoiceCommand", 8, 24, 360, 21);
  edtVoiceCommand->SetCharCase(ecUpperCase);
  btnTest = newPlacedChild<TButton>(this, "btnTest", 376, 22, 90, 25);
  btnTest->SetCaption("Test");
  lblStatus = newPlacedChild<TLabel>(this, "lblStatus", 8, 56, 360, 13);
  frameLED = newPlacedChild<TframeLEDWithStatus>(this, "frameLED", 376, 52, 90, 24);
  frameHelp = newPlacedChild<TframeHelpInstructionsLite>(this, "frameHelp", 8, 84, 460, 240);
  btnOK = newPlacedChild<TButton>(this, "btnOK", 296, 336, 80, 25);
  btnOK->SetCaption("OK");
  btnOK->SetModalResult(mrOk);
  // OK stays off until a result matches, so the dialog cannot be accepted by this button without a
  // successful test.
  btnOK->SetEnabled(false);
  btnCancel = newPlacedChild<TButton>(this, "btnCancel", 384, 336, 80, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetModalResult(mrCancel);
  btnTest->OnClick = EventOf(this, &TfrmTestVoiceCommand::btnTestClick);
  edtVoiceCommand->OnChange = EventOf(this, &TfrmTestVoiceCommand::edtVoiceCommandChange);
  OnDestroy = EventOf(this, &TfrmTestVoiceCommand::FormDestroy);
  // The recogniser and the audio routing report by messages to this window, so their results are
  // handled on the GUI thread.
  SetMessageHandler(WM_RECO_RESULT, &TfrmTestVoiceCommand::WMRecoResult);
  SetMessageHandler(WM_RECO_THREAD_ERROR, &TfrmTestVoiceCommand::WMRecoThreadError);
  SetMessageHandler(WM_AUDIO_BUFFER_NOTICE, &TfrmTestVoiceCommand::WMAudioBufferNotice);
  showHelp(TEST_VOICE_COMMAND_HELP_TYPE);
}

TfrmTestVoiceCommand::~TfrmTestVoiceCommand() = default;

void TfrmTestVoiceCommand::configure(const std::string& oldPhrase, const TVoicePhrasesInUse& inUse,
                                     const std::vector<std::string>& otherContextPhrases,
                                     TAudioSceneManager* sceneManager, TRecoSyncCalls* calls,
                                     TAudioConnectionManager* routing) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Normalised here because btnTestClick compares it with normalised text. An empty old phrase
  // means nothing is being replaced, and the "same as the old one" check is skipped.
  oldPhrase_ = normalizeVoicePhrase(oldPhrase);
  inUse_ = inUse;
  otherContext_ = otherContextPhrases;
  scene_ = sceneManager;
  calls_ = calls;
  routing_ = routing;
  edtVoiceCommand->SetText(oldPhrase_);
}

void TfrmTestVoiceCommand::showHelp(const std::string& page) {
  helpPage_ = page;
  frameHelp->loadOrCreateInstructions(page);
}

void TfrmTestVoiceCommand::edtVoiceCommandChange(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // phrase() returns the phrase as tested, not the edit's current text, so a match must not stay
  // acceptable once the text changes.
  btnOK->SetEnabled(false);
}

void TfrmTestVoiceCommand::btnTestClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string phrase = normalizeVoicePhrase(edtVoiceCommand->Text());
  btnOK->SetEnabled(false);
  if (phrase.empty()) {
    ShowMessage(std::string(kEmptyPhrase) + "\r\n\r\n" + "Please try a different voice command.");
    return;
  }
  if (!oldPhrase_.empty() && phrase == oldPhrase_) {
    ShowMessage(std::string(kSamePhrase) +
                "Please try a different voice command, or change the old voice command first.");
    return;
  }
  const std::string conflict = voiceCommandConflict(phrase, inUse_);
  if (!conflict.empty()) {
    ShowMessage(conflict);
    return;
  }
  if (!scene_ || !calls_ || !routing_)
    throw Exception("(TfrmTestVoiceCommand.btnTestClick) The speech recognition parts are not set.");
  // Ends a test still running from an earlier press, so the window is not subscribed twice.
  stopListening();
  phrase_ = phrase;
  recognized_.clear();
  std::vector<std::string> context;
  for (const std::string& other : otherContext_) {
    const std::string normal = normalizeVoicePhrase(other);
    // Leaves out the old phrase, which is being replaced, and the new one, which is added once
    // after the loop. With old A, others A, B, C and new C, the context becomes B, C.
    if (!normal.empty() && normal != oldPhrase_ && normal != phrase)
      context.push_back(voicePhraseToContextPhrase(normal));
  }
  context.push_back(voicePhraseToContextPhrase(phrase));
  calls_->setContext_ext(context);
  routing_->subscribeToListener(LISTENER_SPEECH_RECOGNITION_ENGINE, Handle(),
                                "TfrmTestVoiceCommand");
  // Set before recognition starts, so that if the start raises, the next stopListening still
  // removes the subscription.
  subscribed_ = true;
  scene_->startSpeechRecognition(BROADCASTER_LOCAL_MICROPHONE, Handle());
  lblStatus->SetCaption("Beginning recognition...");
  showHelp(TEST_VOICE_COMMAND_HELP_LISTEN);
}

// Can be called repeatedly and before configure: null parts are skipped, and subscribed_ lets the
// unsubscribe happen once for each subscription.
void TfrmTestVoiceCommand::stopListening() {
  if (scene_ && scene_->isListening()) scene_->stopSpeechRecognition();
  if (subscribed_ && routing_)
    routing_->unsubscribeFromListener(LISTENER_SPEECH_RECOGNITION_ENGINE, Handle());
  subscribed_ = false;
  frameLED->setBlinking(false);
}

void TfrmTestVoiceCommand::WMAudioBufferNotice(TMessage& message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IPostMessageUserData> notice;
  parsePostedMessageData(message, WM_AUDIO_BUFFER_NOTICE, notice);
  // A notice still queued when listening ended must not turn the LED back on; the isBlinking test
  // avoids restarting the blink for each buffer.
  if (subscribed_ && !frameLED->isBlinking()) frameLED->setBlinking(true);
}

void TfrmTestVoiceCommand::WMRecoResult(TMessage& message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The message carries two heap objects that this handler now owns. Both are wrapped before the
  // early return so that they are freed even when no test has begun; the statistics are only
  // freed.
  std::unique_ptr<TStringHolder> text(reinterpret_cast<TStringHolder*>(message.WParam));
  std::unique_ptr<TStringHolder> statistics(reinterpret_cast<TStringHolder*>(message.LParam));
  if (phrase_.empty()) return;
  recognized_ = text ? text->text : "";
  stopListening();
  lblStatus->SetCaption("Recognized text: " + recognized_);
  // Compared in context form, since that is the form the recogniser was given. An empty or absent
  // result counts as a failed test.
  const bool match = !recognized_.empty() && recognized_ == voicePhraseToContextPhrase(phrase_);
  btnOK->SetEnabled(match);
  showHelp(match ? TEST_VOICE_COMMAND_HELP_SUCCESS : TEST_VOICE_COMMAND_HELP_FAIL);
}

void TfrmTestVoiceCommand::WMRecoThreadError(TMessage& message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  std::unique_ptr<TStringHolder> text(reinterpret_cast<TStringHolder*>(message.WParam));
  // Raises the recognition thread's error again on the GUI thread; the message is built from text
  // before unwinding frees it.
  throw Exception("(Thread Exception) " + (text ? text->text : std::string()) +
                  ", code = " + std::to_string(int64_t(message.LParam)));
}

void TfrmTestVoiceCommand::FormDestroy(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The destructor is defaulted, so listening is ended here, where Handle() is still needed to
  // unsubscribe.
  stopListening();
}
