#pragma once
// TRemlinkLogicTestTab: the logic form's "Other" tab, a developer's test bench: "Test Skype
// Command" sends the edit box's command (default "GET SKYPEVERSION") under the second edit box's
// command ID (default "#{1abc}") through the Skype comm manager; "Test" encodes a pipe message
// "DATA_LINK_UNSOLICITED_TRANSMISSION" carrying "Hello from Remlink." with the form's pipe cipher
// and then raises "() Not implemented yet."; "Skype User Managerment" shows the Skype user
// management form; "Listen" posts the frame start-up message to the form's help frame; "STOP"
// and the two timers (timLED 500 ms, timNextEvent 10 000 ms, both disabled) do nothing; the
// owner-drawn list box answers an item height of 20.
//
// GUI thread only (a thread checker guards every entry). It never sends anything but the typed
// Skype command, and writes no file.
#include <memory>
#include <string>

#include "foundation/text/vigenere_cipher.h"
#include "plat/thread_checker.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/list_box.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

inline constexpr const char* REMLINK_TEST_SKYPE_COMMAND = "GET SKYPEVERSION";
inline constexpr const char* REMLINK_TEST_SKYPE_COMMAND_ID = "#{1abc}";
inline constexpr const char* REMLINK_TEST_PIPE_MESSAGE_BODY = "Hello from Remlink.";
inline constexpr int REMLINK_TEST_LIST_ITEM_HEIGHT = 20;

class TRemlinkLogicTestTab {
 public:
  // Makes the tab "Other" (tabOther) on pages and its controls, owned by owner.
  TRemlinkLogicTestTab(TComponent* owner, TPageControl* pages);
  ~TRemlinkLogicTestTab();
  TRemlinkLogicTestTab(const TRemlinkLogicTestTab&) = delete;
  TRemlinkLogicTestTab& operator=(const TRemlinkLogicTestTab&) = delete;

  TTabSheet* tabOther = nullptr;
  TEdit* edtSkypeCommand = nullptr;
  TEdit* edtSkypeCommandID = nullptr;
  TButton* btnTestSkypeCommand = nullptr;
  TButton* btnTest = nullptr;
  TButton* btnSkypeUserManagement = nullptr;
  TButton* btnListen = nullptr;
  TButton* btnStop = nullptr;
  TListBox* lstOwnerDrawn = nullptr;
  TTimer* timLED = nullptr;
  TTimer* timNextEvent = nullptr;

  // The Skype user management form "Skype User Managerment" shows (nil: nothing is shown).
  void setSkypeUserManagementForm(TCustomForm* form);
  // The frame "Listen" posts the frame start-up message to (nil: none).
  void setHelpFrame(TWinControl* frame);
  // What "Test Skype Command" sent last, as the comm manager queued it.
  const std::string& lastSentText() const { return lastSentText_; }
  // What "Test" encoded last.
  const std::string& lastPipeMessage() const { return lastPipeMessage_; }

 private:
  void btnTestSkypeCommandClick();
  void btnTestClick();
  void btnSkypeUserManagementClick();
  void btnListenClick();

  plat::ThreadChecker guiThread_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TCustomForm* skypeUserManagementForm_ = nullptr;
  TWinControl* helpFrame_ = nullptr;
  std::string lastSentText_;
  std::string lastPipeMessage_;
};
