#pragma once
// TfrmEvernoteNoteDetails: the note details form. Its embedded browser shows the note-creation
// service's page, on which a remote user picks the note's e-mail-in address, notebook, tags and
// comment and may sign in to the note service; the form keeps the browser on the system's own
// and the two services' domains (any other address opens in the default browser), takes the
// sign-in's callback address out of the browser's way and continues it with the stored details,
// and on the page's record or cancel button reads the choices, stores them, tells its caller
// (message 1167, wParam 1 or 0) and closes. Its details build the start-recording request.
//
// GUI thread only. It never logs an address, a detail or an OAuth value, and the note service's
// page is loaded only when its address is set.
#include <string>

#include "plat/types.h"
#include "shellkit/note_details.h"
#include "shellkit/shell_form.h"

class TButton;
class TChromium;
class TEdit;
class TframeHelpInstructionsLite;

class TfrmEvernoteNoteDetails : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmEvernoteNoteDetails, TShellForm)
  explicit TfrmEvernoteNoteDetails(TComponent* AOwner);
  ~TfrmEvernoteNoteDetails() override;

  // Remembers the caller and shows the form; an unassigned caller raises "(getEvernoteNoteDetails)
  // The calling form is unassigned." The text is not used.
  void getEvernoteNoteDetails(TWinControl* caller, const std::string& unused = "");
  // A new start-recording request from the details.
  IPtr<IStartRecordingReelwright> buildStartRecordingReelwright() const;

  const TEvernoteNoteDetails& details() const { return details_; }
  const TEvernoteOAuthValues& oauthValues() const { return oauth_; }
  const std::string& callbackUrl() const { return callbackUrl_; }
  // True after the record button, false after the cancel button.
  bool recordFlag() const { return record_; }
  // The page's address ("" when the note-creation service's address is not set).
  static std::string noteDetailsPageUrl();

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TEdit* txtUrl = nullptr;
  TChromium* Chromium1 = nullptr;
  TButton* btnReload = nullptr;

 protected:
  void startUpForm() override;

 private:
  void Chromium1BeforeBrowse(const std::string& url, bool isMainFrame, bool& cancel);
  void Chromium1LoadEnd(const std::string& url);
  void WMNoteDetailsDone(TMessage& message);
  void gatherDetails(bool record);
  void btnReloadClick(TObject* Sender);

  TWinControl* caller_ = nullptr;
  TEvernoteNoteDetails details_;
  TEvernoteOAuthValues oauth_;
  std::string callbackUrl_;
  bool record_ = false;
};
