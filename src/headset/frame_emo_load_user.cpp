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
  promptNewUserName = new TVSI_PromptComponent(this);
  promptNewUserName->SetName("promptNewUserName");
  promptNewUserName->vsi_Prompt = "Enter the user name here";
  promptNewUserName->vsi_PromptFormTitle = "Enter a New User Name ";
  promptNewUserName->vsi_HelpText = "Enter the name of the new User in the box below.";
  // A name is a name: nothing that reaches outside the profiles folder. An empty answer ends
  // the prompt (and does nothing).
  promptNewUserName->vsi_OnValidate = [](TVSI_PromptComponent*, const std::string& entry, bool&,
                                         std::string& errMsgIfAny) {
    errMsgIfAny = userProfileNameProblem(entry);
    return errMsgIfAny.empty();
  };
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
  const std::string blank = profileFileNameToUserName(BLANK_USER_PROFILE_FILE_NAME);
  for (const std::string& file :
       getFileNames(getEmotivProfilesFolder(true) + "*." + EMOTIV_PROFILE_FILE_EXTENSION)) {
    if (!SameText(ExtractFileExt(file), std::string(".") + EMOTIV_PROFILE_FILE_EXTENSION)) continue;
    const std::string name = profileFileNameToUserName(file);
    if (SameText(name, blank)) continue;
    items->Add(name);
  }
  cmdLoadUserProfile->SetEnabled(items->Count() > 0);
}

void TframeEmoLoadUser::cmdNewUserProfileClick(TObject*) {
  std::string name;
  promptNewUserName->getInputString(name);
  if (name.empty()) return;
  const std::string fileName = userNameToProfileFileName(name);
  const std::string path = getEmotivProfilesFolder(true) + fileName;
  if (FileExists(path)) {
    MessageBox(0,
               "FILE: " + path + "\r\n" +
                   "Already exists.  Please choose another user name or load the existing "
                   "profile.",
               "Error", MB_OK | MB_ICONERROR);
    return;
  }
  getGlobalEmoStatePublisher()->newUser(fileName, 0);
  lastChosenProfile_ = name;
}

void TframeEmoLoadUser::cmdLoadUserProfileClick(TObject*) {
  const int index = lstUserProfileNames->ItemIndex();
  if (index < 0 || index >= lstUserProfileNames->Items()->Count()) {
    MessageBox(0, "Please select a user profile name from the list first.",
               "No Profile Name Selected", MB_OK | MB_ICONWARNING);
    return;
  }
  const std::string name = Trim(ExtractFileName(lstUserProfileNames->Items()->Get(index)));
  if (name.empty())
    throw Exception("(TframeEmoLoadUser.cmdLoadUserProfileClick) The list item is empty.");
  // The list shows file names without their ".emu": the file is the name with it again.
  getGlobalEmoStatePublisher()->loadUserProfile(
      name + std::string(".") + EMOTIV_PROFILE_FILE_EXTENSION, 0);
  lastChosenProfile_ = name;
}
