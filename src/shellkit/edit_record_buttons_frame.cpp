/*
 * Builds three buttons whose clicks are posted as messages to the owner's window, and closes the
 * gap when the Delete button is hidden. The owner must hide that button before the frame start-up
 * message arrives, because the layout is adjusted just once.
 */
#include "shellkit/edit_record_buttons_frame.h"

#include <string>

#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"

namespace {

TButton* makeButton(TframeEditRecordButtons* frame, const std::string& name,
                    const std::string& caption, int left) {
  auto* b = new TButton(frame);
  b->SetName(name);
  b->SetCaption(caption);
  b->SetParent(frame);
  b->SetBounds(left, 8, 97, 25);
  return b;
}

}  // namespace

TframeEditRecordButtons::TframeEditRecordButtons(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 320, 41);
  btnDelete = makeButton(this, "btnDelete", "Delete", 8);
  btnCancel = makeButton(this, "btnCancel", "Cancel Editing", 112);
  btnSave = makeButton(this, "btnSave", "Save Changes", 216);
  btnDelete->OnClick = [this](TObject*) { notifyOwner(WM_EDIT_RECORD_DELETE); };
  btnSave->OnClick = [this](TObject*) { notifyOwner(WM_EDIT_RECORD_SAVE); };
  btnCancel->OnClick = [this](TObject*) { notifyOwner(WM_EDIT_RECORD_CANCEL); };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEditRecordButtons::WMFrameStartup);
}

// An owner that is null or not a windowed control makes the click do nothing.
void TframeEditRecordButtons::notifyOwner(UINT message) {
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (!owner) return;
  PostMessage(owner->Handle(), message, kEditRecordButtonsWParam, LPARAM(Handle()));
}

void TframeEditRecordButtons::WMFrameStartup(TMessage&) {
  // A second pass would find Cancel already at Delete's place and put Save on top of it.
  if (startedUp_) return;
  startedUp_ = true;
  if (btnDelete->Visible()) return;
  // Read before Cancel moves, since Save takes over its old place: Cancel goes from 112 to 8 and
  // Save from 216 to 112.
  const int cancelLeft = btnCancel->Left();
  btnCancel->SetLeft(btnDelete->Left());
  btnSave->SetLeft(cancelLeft);
}
