/*
 * Builds a tab of developer controls and routes each working button to a private handler. The
 * constructor makes the controls through two local helpers, and the buttons' closures call back
 * into this object. The setters supply the windows that two of the handlers act on, while two
 * stored strings keep the last command and the last encoded message for reading afterwards.
 * Setters, click handlers and the destructor all check guiThread_ before anything else.
 */
#include "client/remlink_logic_test_tab.h"

#include "foundation/messaging/message_numbers.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "skype/skype_comm_manager_interface.h"
#include "transport/pipe_message_kinds.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kTestTabMessageID = "DATA_LINK_UNSOLICITED_TRANSMISSION";

// The button's sender argument is dropped, so a handler takes no parameters; the closure is moved
// into the button and lives as long as OnClick holds it.
TButton* newTestTabButton(TComponent* owner, TWinControl* parent, const char* name,
                          const char* caption, std::function<void()> click) {
  auto* button = newNamedChild<TButton>(owner, parent, name);
  button->SetCaption(caption);
  button->SetAlign(alTop);
  button->OnClick = [click = std::move(click)](TObject*) { click(); };
  return button;
}

// Switched off before its interval is set, and its handler is empty, so even enabling it would run
// no work.
TTimer* newIdleTestTabTimer(TComponent* owner, const char* name, UINT interval) {
  auto* timer = new TTimer(owner);
  timer->SetName(name);
  timer->SetEnabled(false);
  timer->SetInterval(interval);
  timer->OnTimer = [](TObject*) {};
  return timer;
}

}  // namespace

// The controls belong to owner, not to this object, while the button closures hold a plain this
// pointer. The object must therefore live as long as a click can still arrive.
TRemlinkLogicTestTab::TRemlinkLogicTestTab(TComponent* owner, TPageControl* pages)
    : cipher_(newPipeMessageCipher()) {
  tabOther = newTabSheet(owner, pages, "tabOther", "Other");
  edtSkypeCommand = newNamedChild<TEdit>(owner, tabOther, "edtSkypeCommand");
  edtSkypeCommand->SetText(REMLINK_TEST_SKYPE_COMMAND);
  edtSkypeCommand->SetAlign(alTop);
  edtSkypeCommandID = newNamedChild<TEdit>(owner, tabOther, "edtSkypeCommandID");
  edtSkypeCommandID->SetText(REMLINK_TEST_SKYPE_COMMAND_ID);
  edtSkypeCommandID->SetAlign(alTop);
  btnTestSkypeCommand =
      newTestTabButton(owner, tabOther, "btnTestSkypeCommand", "Test Skype Command",
                       [this] { btnTestSkypeCommandClick(); });
  btnTest = newTestTabButton(owner, tabOther, "btnTest", "Test", [this] { btnTestClick(); });
  btnSkypeUserManagement =
      newTestTabButton(owner, tabOther, "btnSkypeUserManagement", "Skype User Managerment",
                       [this] { btnSkypeUserManagementClick(); });
  btnListen =
      newTestTabButton(owner, tabOther, "btnListen", "Listen", [this] { btnListenClick(); });
  btnStop = newTestTabButton(owner, tabOther, "btnStop", "STOP", [] {});
  lstOwnerDrawn = newNamedChild<TListBox>(owner, tabOther, "lstOwnerDrawn");
  // The variable owner-draw style is what makes the list box ask OnMeasureItem for heights; the
  // answer is the same for every index.
  lstOwnerDrawn->SetStyle(lbOwnerDrawVariable);
  lstOwnerDrawn->SetAlign(alClient);
  lstOwnerDrawn->OnMeasureItem = [](TWinControl*, int, int& Height) {
    Height = REMLINK_TEST_LIST_ITEM_HEIGHT;
  };
  timLED = newIdleTestTabTimer(owner, "timLED", 500);
  timNextEvent = newIdleTestTabTimer(owner, "timNextEvent", 10000);
}

TRemlinkLogicTestTab::~TRemlinkLogicTestTab() { HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_); }

void TRemlinkLogicTestTab::setSkypeUserManagementForm(TCustomForm* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  skypeUserManagementForm_ = form;
}

void TRemlinkLogicTestTab::setHelpFrame(TWinControl* frame) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  helpFrame_ = frame;
}

// Both edit boxes are read at click time, so a changed command or ID counts from the next click.
// lastSentText_ is handed over for the comm manager to fill.
void TRemlinkLogicTestTab::btnTestSkypeCommandClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  getGlobalSkypeCommManager()->SendSkypeCommand(edtSkypeCommandID->Text(), edtSkypeCommand->Text(), lastSentText_);
}

void TRemlinkLogicTestTab::btnTestClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  lastPipeMessage_ = encodePipeMessage_idOnly(cipher_.get(), kTestTabMessageID,
                                              REMLINK_TEST_PIPE_MESSAGE_BODY, true);
  throw Exception("() Not implemented yet.");
}

void TRemlinkLogicTestTab::btnSkypeUserManagementClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (skypeUserManagementForm_) skypeUserManagementForm_->Show();
}

void TRemlinkLogicTestTab::btnListenClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // Posted rather than sent: the click returns at once and the frame acts when the message loop
  // reaches the message.
  if (helpFrame_) PostMessage(helpFrame_->Handle(), WM_FRAMESTARTUP, 0, 0);
}
