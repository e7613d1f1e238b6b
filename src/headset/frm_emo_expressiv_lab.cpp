/*
 * Builds a window for watching facial-expression events from a headset and for loading, creating
 * and saving user profiles. The constructor makes the tabs, buttons and frames and wires the
 * clicks. The initialize click sets up the shared headset objects first and then activates the
 * expression component and the sensitivities frame. The profile handlers ask the shared publisher
 * for their work and show the outcome through setPanel, which needs the status bar panels added in
 * the constructor. On close, the message is cleared and the expression component is switched off.
 */
#include "headset/frm_emo_expressiv_lab.h"

#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/text_filters.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/frame_emo_expressiv_sensitivities.h"
#include "headset/frame_emo_load_user.h"
#include "headset/frame_emotiv_sensor_map.h"
#include "headset/sound_fx.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "plat/paths.h"
#include "shellkit/help_frames.h"
#include "shellkit/prompt_component.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"
#include "vcl/status_bar.h"

namespace {

constexpr int32_t kLabEngine = 0;
constexpr int kMessagePanel = 0;
constexpr int kProfilePanel = 2;

// Fetched anew on each call and not kept in the form, so the constructor does not depend on the
// publisher having been made.
IPtr<IEmoStatePublisher> labPublisher() { return getGlobalEmoStatePublisher(); }

}  // namespace

TfrmEmoExpressivLab::TfrmEmoExpressivLab(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmEmoExpressivLab");
  SetCaption("Emotiv Expressiv Lab");
  SetBounds(0, 0, 720, 520);
  restorePositionAtStartUp_ = true;
  statusBar = StatusBar1;
  statusBar->SetSimplePanel(false);
  // setPanel, messageText and profileText index these panels by number, so all three must be added
  // here before any of them runs. The 50 pixel panel in the middle gets no text from this form.
  for (int width : {300, 50, 300}) statusBar->Panels()->Add()->SetWidth(width);
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");
  tabMain = newTabSheet(this, pagMain, "tabMain", "Main");
  emoExpressiv1 = createDynamicExpressivComponent(this, "emoExpressiv1");
  emoExpressiv1->SetParent(tabComponents);
  emoExpressiv1->vsi_SharedRetriggerFilterCollection = true;
  // The generic parameter pack accepts whatever arguments the event passes, since the sound does
  // not depend on them.
  emoExpressiv1->OnExp_LookLeft_begin = [](auto&&...) { playSoundFX("look_left_1", false); };
  emoExpressiv1->OnExp_LookRight_begin = [](auto&&...) { playSoundFX("look_right_1", false); };

  cmdInitializeEmotiv = addControl<TButton>(tabMain, "cmdInitializeEmotiv");
  cmdInitializeEmotiv->SetCaption("Initialize Emotiv");
  cmdInitializeEmotiv->SetBounds(8, 8, 120, 25);
  cmdLoadUser = addControl<TButton>(tabMain, "cmdLoadUser");
  cmdLoadUser->SetCaption("Load User");
  cmdLoadUser->SetHint("Load an existing user from disk");
  cmdLoadUser->SetBounds(136, 8, 90, 25);
  cmdNewUser = addControl<TButton>(tabMain, "cmdNewUser");
  cmdNewUser->SetCaption("New User");
  cmdNewUser->SetHint("Create a new user");
  cmdNewUser->SetBounds(232, 8, 90, 25);
  cmdSaveUser = addControl<TButton>(tabMain, "cmdSaveUser");
  cmdSaveUser->SetCaption("Save User");
  cmdSaveUser->SetHint("Saves the user to disk and flushed the data buffers for a full save");
  cmdSaveUser->SetBounds(328, 8, 90, 25);
  // VCL shows a control's hint only while its ShowHint property is on, so setting the hint texts
  // alone is not enough.
  for (TButton* b : {cmdLoadUser, cmdNewUser, cmdSaveUser}) b->SetShowHint(true);
  frameEmotivSensorMap1 = addControl<TframeEmotivSensorMap>(tabMain, "frameEmotivSensorMap1");
  frameEmotivSensorMap1->SetLeft(8);
  frameEmotivSensorMap1->SetTop(40);
  frameEmoExpressivSensitivities1 =
      addControl<TframeEmoExpressivSensitivities>(tabMain, "frameEmoExpressivSensitivities1");
  frameEmoExpressivSensitivities1->SetLeft(200);
  frameEmoExpressivSensitivities1->SetTop(40);
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(tabMain, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alBottom);
  promptNewUserName = newUserNamePrompt(this, "promptNewUserName");

  cmdInitializeEmotiv->OnClick = [this](TObject* s) { cmdInitializeEmotivClick(s); };
  cmdLoadUser->OnClick = [this](TObject* s) { cmdLoadUserClick(s); };
  cmdNewUser->OnClick = [this](TObject* s) { cmdNewUserClick(s); };
  cmdSaveUser->OnClick = [this](TObject* s) { cmdSaveUserClick(s); };
}

// The Components page was created first and holds just the expression component, so the page with
// the buttons is selected explicitly at start-up.
void TfrmEmoExpressivLab::startUpForm() { pagMain->SetActivePage(tabMain); }

void TfrmEmoExpressivLab::closeForm(bool) {
  setPanel(kMessagePanel, "");
  // The component becomes active only through the initialize click, so a form closed without that
  // click has nothing to switch off here.
  if (emoExpressiv1->isActive()) emoExpressiv1->setActive(false);
}

void TfrmEmoExpressivLab::setPanel(int index, const std::string& text) {
  statusBar->Panels()->Items(index)->SetText(text);
}

std::string TfrmEmoExpressivLab::messageText() const {
  return statusBar->Panels()->Items(kMessagePanel)->Text();
}

std::string TfrmEmoExpressivLab::profileText() const {
  return statusBar->Panels()->Items(kProfilePanel)->Text();
}

void TfrmEmoExpressivLab::cmdInitializeEmotivClick(TObject*) {
  // The shared objects come first: the component and the frame activated below work with the
  // headset.
  initializeGlobalEmotivObjects();
  emoExpressiv1->setActive(true);
  frameEmoExpressivSensitivities1->setActive(true);
}

void TfrmEmoExpressivLab::cmdLoadUserClick(TObject*) {
  vcl::FileDialogRequest request;
  request.owner = Handle();
  request.title = "Emotiv User Profiles";
  request.initialDir = getEmotivProfilesFolder(true);
  request.filter = buildFileDialogFilter("Emotiv Profile", "emu");
  request.defaultExt = "emu";
  const vcl::FileDialogResult chosen = vcl::dialogs()->openFile(request);
  // A cancelled dialog leaves both the loaded profile and the profile panel as they were.
  if (!chosen.ok) return;
  // Profiles are loaded by name from the profiles folder.
  const std::string name = ExtractFileName(chosen.fileName);
  labPublisher()->loadUserProfile(name, kLabEngine);
  setPanel(kProfilePanel, "CURRENT PROFILE: " + name);
}

void TfrmEmoExpressivLab::cmdNewUserClick(TObject*) {
  const std::string name = askAndMakeNewUserProfile(promptNewUserName);
  // An empty name means that no profile was made, so the panel goes on showing the previous one.
  if (!name.empty()) setPanel(kProfilePanel, name);
}

void TfrmEmoExpressivLab::cmdSaveUserClick(TObject*) {
  const std::string current = labPublisher()->getCurrentUserProfile(kLabEngine);
  // A non-empty name means the engine already has a profile, which is backed up and then updated
  // without asking anything. With no current profile, the code below asks for a name and saves
  // under it.
  if (!current.empty()) {
    if (backupUserProfile(labPublisher()))
      setPanel(kMessagePanel, "User profile successfully saved and archived.");
    setPanel(kProfilePanel, ExtractFileName(current));
    labPublisher()->updateUserProfile(kLabEngine);
    setPanel(kMessagePanel, "User profile updated.");
    return;
  }
  std::string name;
  promptNewUserName->getInputString(name);
  // No name was given, so nothing is saved and only the message panel changes.
  if (name.empty()) {
    setPanel(kMessagePanel, "Profile update aborted.");
    return;
  }
  // The extension is forced to "emu" because the load dialog filters on it; a profile saved with
  // another extension would not be listed there.
  labPublisher()->saveUserProfileAs(forceFileExtension(name, "emu"), kLabEngine);
  setPanel(kMessagePanel, "New user profile saved.");
}
