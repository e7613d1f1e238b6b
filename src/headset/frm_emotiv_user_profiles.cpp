/*
 * Runs the profile picker as a modal round trip. showEmotivUserProfiles refreshes the list and
 * shows the form made earlier; a profile-changed event from the headset component then sets mrOk,
 * which the caller gets back as true. The two sides meet through the global frmEmotivUserProfiles,
 * which the constructor sets, so a form must exist before the call.
 */
#include "headset/frm_emotiv_user_profiles.h"

#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"

TfrmEmotivUserProfiles* frmEmotivUserProfiles = nullptr;

TfrmEmotivUserProfiles::TfrmEmotivUserProfiles(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmEmotivUserProfiles");
  SetCaption("Form Template Basic");
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameEmoLoadUser1 = addControl<TframeEmoLoadUser>(this, "frameEmoLoadUser1");
  btnCancel = addControl<TButton>(this, "btnCancel");
  btnCancel->SetCaption("Cancel");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->OnClick = [this](TObject*) {
    // A modal form closes by its modal result.
    if (!isShowingModal(this)) Close();
  };
  VSI_EmotivComponent1 = new TVSI_EmotivComponent(this);
  VSI_EmotivComponent1->initializeDynamicInstance("VSI_EmotivComponent1");
  VSI_EmotivComponent1->vsi_OnEmoProfileChangedEvent =
      [this](TVSI_EmotivComponent*, const IPtr<IEmoProfileChangedLine>&, const std::string&,
             const std::string& newProfileUserName) { profileChanged(newProfileUserName); };
  frmEmotivUserProfiles = this;
}

TfrmEmotivUserProfiles::~TfrmEmotivUserProfiles() {
  // The comparison keeps the registration of a newer form when an older one is destroyed after it.
  if (frmEmotivUserProfiles == this) frmEmotivUserProfiles = nullptr;
}

void TfrmEmotivUserProfiles::startUpForm() {
  // Cleared before the activation, so a profile reported while the component starts is not wiped.
  lastLoadedProfile_.clear();
  VSI_EmotivComponent1->setActive(true);
}

void TfrmEmotivUserProfiles::closeForm(bool) {
  if (VSI_EmotivComponent1) VSI_EmotivComponent1->setActive(false);
}

// Any reported change counts, whoever asked for it. When the form is not modal it stays open, and
// only the name and the list are updated.
void TfrmEmotivUserProfiles::profileChanged(const std::string& newProfileUserName) {
  lastLoadedProfile_ = newProfileUserName;
  if (isShowingModal(this)) SetModalResult(mrOk);
  frameEmoLoadUser1->refreshProfileList();
}

bool showEmotivUserProfiles() {
  TfrmEmotivUserProfiles* form = frmEmotivUserProfiles;
  if (!form)
    throw Exception("(showEmotivUserProfiles) The user profiles form has not been created yet.");
  form->frameEmoLoadUser1->forgetLastChoice();
  form->frameEmoLoadUser1->refreshProfileList();
  return form->ShowModal() == mrOk;
}
