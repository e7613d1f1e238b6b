/*
 * Builds a tabbed page with a profile list and two buttons, and turns clicks into newUser and
 * loadUserProfile requests on the global publisher. The constructor only wires the controls; the
 * list is filled when WM_FRAMESTARTUP arrives, and refreshProfileList rebuilds it from the folder.
 * Names stand without their extension in the list and in lastChosenProfile_, and become file names
 * again just before a request. The prompt and the asking routine are free functions, so they can
 * be used without this frame.
 */
#include "headset/frame_emo_load_user.h"

#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

TVSI_PromptComponent* newUserNamePrompt(TComponent* owner, const std::string& name) {
  auto* prompt = new TVSI_PromptComponent(owner);
  prompt->SetName(name);
  prompt->vsi_Prompt = "Enter the user name here";
  prompt->vsi_PromptFormTitle = "Enter a New User Name ";
  prompt->vsi_HelpText = "Enter the name of the new User in the box below.";
  // A name is a name: nothing that reaches outside the profiles folder. An empty answer ends
  // the prompt (and does nothing).
  prompt->vsi_OnValidate = [](TVSI_PromptComponent*, const std::string& entry, bool&,
                              std::string& errMsgIfAny) {
    // The entry is accepted exactly when the problem text is empty, so the verdict and the message
    // shown cannot disagree.
    errMsgIfAny = userProfileNameProblem(entry);
    return errMsgIfAny.empty();
  };
  return prompt;
}

// The result is the name, not the file name. It is "" both for an empty answer and for a name
// already taken, so a caller cannot tell the two apart.
std::string askAndMakeNewUserProfile(TVSI_PromptComponent* prompt) {
  std::string name;
  prompt->getInputString(name);
  if (name.empty()) return "";
  const std::string fileName = userNameToProfileFileName(name);
  const std::string path = getEmotivProfilesFolder(true) + fileName;
  // Tested before the request, so the name of an existing profile never reaches newUser.
  if (FileExists(path)) {
    MessageBox(0,
               "FILE: " + path + "\r\n" +
                   "Already exists.  Please choose another user name or load the existing "
                   "profile.",
               "Error", MB_OK | MB_ICONERROR);
    return "";
  }
  getGlobalEmoStatePublisher()->newUser(fileName, 0);
  return name;
}

TframeEmoLoadUser::TframeEmoLoadUser(TComponent* AOwner) : TFrame(AOwner) {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");
  tabDisplay = newTabSheet(this, pagMain, "tabDisplay", "Display");
  pagMain->SetActivePage(tabDisplay);
  cmdNewUserProfile = newNamedChild<TButton>(this, tabDisplay, "cmdNewUserProfile");
  cmdNewUserProfile->SetCaption("New User");
  cmdNewUserProfile->SetHint("Create a new user");
  cmdLoadUserProfile = newNamedChild<TButton>(this, tabDisplay, "cmdLoadUserProfile");
  cmdLoadUserProfile->SetCaption("Load User");
  cmdLoadUserProfile->SetHint("Load an existing user from disk");
  cmdLoadUserProfile->SetEnabled(false);
  lstUserProfileNames = newNamedChild<TListBox>(this, tabDisplay, "lstUserProfileNames");
  promptNewUserName = newUserNamePrompt(this, "promptNewUserName");
  cmdNewUserProfile->OnClick = [this](TObject* s) { cmdNewUserProfileClick(s); };
  cmdLoadUserProfile->OnClick = [this](TObject* s) { cmdLoadUserProfileClick(s); };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoLoadUser::WMInitialize);
}

void TframeEmoLoadUser::WMInitialize(TMessage& message) {
  message.Result = 1;
  refreshProfileList();
}

void TframeEmoLoadUser::refreshProfileList() {
  TStrings* items = lstUserProfileNames->Items();
  items->Clear();
  // Brought to the same form as the listed names, so the comparison below is like with like.
  const std::string blank = profileFileNameToUserName(BLANK_USER_PROFILE_FILE_NAME);
  for (const std::string& file :
       getFileNames(getEmotivProfilesFolder(true) + "*." + EMOTIV_PROFILE_FILE_EXTENSION)) {
    // A Windows mask with a three-letter extension can also match longer ones through short file
    // names, so the extension is compared again, ignoring case.
    if (!SameText(ExtractFileExt(file), std::string(".") + EMOTIV_PROFILE_FILE_EXTENSION)) continue;
    const std::string name = profileFileNameToUserName(file);
    if (SameText(name, blank)) continue;
    items->Add(name);
  }
  cmdLoadUserProfile->SetEnabled(items->Count() > 0);
}

void TframeEmoLoadUser::cmdNewUserProfileClick(TObject*) {
  const std::string name = askAndMakeNewUserProfile(promptNewUserName);
  // An abandoned or refused name leaves the earlier choice standing.
  if (!name.empty()) lastChosenProfile_ = name;
}

void TframeEmoLoadUser::cmdLoadUserProfileClick(TObject*) {
  const int index = lstUserProfileNames->ItemIndex();
  // The index is negative while nothing is selected.
  if (index < 0 || index >= lstUserProfileNames->Items()->Count()) {
    MessageBox(0, "Please select a user profile name from the list first.",
               "No Profile Name Selected", MB_OK | MB_ICONWARNING);
    return;
  }
  // Any folder part is cut off, so the request carries a bare file name.
  const std::string name = Trim(ExtractFileName(lstUserProfileNames->Items()->Get(index)));
  if (name.empty())
    throw Exception("(TframeEmoLoadUser.cmdLoadUserProfileClick) The list item is empty.");
  // The list shows file names without their ".emu": the file is the name with it again.
  getGlobalEmoStatePublisher()->loadUserProfile(
      name + std::string(".") + EMOTIV_PROFILE_FILE_EXTENSION, 0);
  // Reached only if the request did not raise; otherwise the earlier choice stays.
  lastChosenProfile_ = name;
}
