/*
 * Puts a help document into a frame: a group box with a read-only memo, filled when the
 * WM_FRAMESTARTUP message arrives and not in the constructor. The constructors only build the
 * controls and bind the handlers; the start-up handler then picks the document name, and
 * initialized_ lets that happen once. Both frames share the helpers for building the box, choosing
 * the folder and name, and handling clicks. The lite frame adds a fixed text, substitutions and a
 * blinking box, while the other one enters itself in the global frame registry. DestroyContents
 * must let go of what hangs on the memo before the controls go.
 */
#include "server/help_frames.h"

#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "server/help_documents.h"

namespace {

constexpr TColor kBlinkColor = clMaroon;  // red 128, green 0, blue 0

// The group box "Help" filling the frame and the read-only memo filling the group box.
void makeHelpBox(TFrame* frame, TGroupBox*& grpHelp, TRichEdit*& memoInstructions) {
  // The frame owns both controls, so they are freed with it and the two pointers must not be
  // deleted. The parent is a separate matter: the memo sits inside the group box, so alClient
  // makes it fill the box and not the frame.
  grpHelp = new TGroupBox(frame);
  grpHelp->SetName("grpHelp");
  grpHelp->SetParent(frame);
  grpHelp->SetAlign(alClient);
  grpHelp->SetCaption("Help");
  memoInstructions = new TRichEdit(frame);
  memoInstructions->SetName("memoInstructions");
  memoInstructions->SetParent(grpHelp);
  memoInstructions->SetAlign(alClient);
  memoInstructions->SetReadOnly(true);
  memoInstructions->SetScrollBars(ssBoth);
}

// Ctrl+click reloads the memo's document, Shift+click (without Ctrl) opens it for editing.
void helpMemoMouseDown(TRichEdit* memo, TShiftState Shift,
                       const TDynamicNameValuePairArray& substitutions) {
  if (Shift & ssCtrl)
    reloadHelpDocument(memo, DEFAULT_HELP_FOLDER, substitutions);
  else if (Shift & ssShift)
    editHelpDocument(memo, DEFAULT_HELP_FOLDER);
}

// An empty folder stands for the default one, so callers may leave the folder out.
std::string helpFolderOr(const std::string& folder) {
  return folder.empty() ? std::string(DEFAULT_HELP_FOLDER) : folder;
}

// The memo's hint names the document to show; else the frame's own one.
std::string startUpDocumentName(const TFrame* frame, const TRichEdit* memo) {
  return memo->Hint().empty() ? defaultHelpDocumentName(frame) : memo->Hint();
}

}  // namespace

// ---- TframeHelpInstructionsLite ----

TframeHelpInstructionsLite::TframeHelpInstructionsLite(TComponent* AOwner) : TFrame(AOwner) {
  makeHelpBox(this, grpHelp, memoInstructions);
  // Read here so that a tick before the start-up message already has a colour to go back to;
  // WMInitialize reads it again later.
  initialColor_ = grpHelp->Color();
  timBlink = new TTimer(this);
  timBlink->SetName("timBlink");
  // The timer is made switched off, so the box keeps its colour until the timer is enabled. At 333
  // ms a tick, one full blink takes two ticks, about 666 ms.
  timBlink->SetEnabled(false);
  timBlink->SetInterval(333);
  timBlink->OnTimer = EventOf(this, &TframeHelpInstructionsLite::timBlinkTimer);
  memoInstructions->OnMouseDown =
      EventOf(this, &TframeHelpInstructionsLite::memoInstructionsMouseDown);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeHelpInstructionsLite::WMInitialize);
}

TframeHelpInstructionsLite::~TframeHelpInstructionsLite() = default;

void TframeHelpInstructionsLite::DestroyContents() {
  // The name holder is found through the memo, so it is freed while the memo still exists. The
  // pointers are cleared at the end, which makes a second call skip this step.
  if (memoInstructions) freeHelpDocumentNameHolder(memoInstructions);
  TFrame::DestroyContents();
  memoInstructions = nullptr;
  grpHelp = nullptr;
  timBlink = nullptr;
}

void TframeHelpInstructionsLite::loadInstructions(const std::string& name,
                                                  const std::string& folder) {
  // A fixed text takes the place of any document: name and folder are then ignored. Add appends,
  // so the text goes below whatever the memo already holds.
  if (!fixedText.empty()) {
    memoInstructions->Lines()->Add(fixedText);
    return;
  }
  loadHelpDocument(memoInstructions, substitutions, name, false, helpFolderOr(folder));
}

void TframeHelpInstructionsLite::loadOrCreateInstructions(const std::string& name,
                                                          const std::string& folder) {
  if (!fixedText.empty()) {
    memoInstructions->Lines()->Add(fixedText);
    return;
  }
  loadHelpDocumentCreateIfMissing(memoInstructions, helpFolderOr(folder), name, substitutions);
}

void TframeHelpInstructionsLite::initializeFrame() {
  if (initialized_) return;
  // Set before the load, so a load that raises or leads back here does not start a second one.
  initialized_ = true;
  // The start-up document is loaded without substitutions, since pairs set earlier are dropped
  // here. Pairs added afterwards serve later loads and the Ctrl+click reload.
  clearNameValuePairArray(substitutions);
  loadOrCreateInstructions(startUpDocumentName(this, memoInstructions));
  // Leaves a margin of 3 pixels left and right and 2 above and below: a client area of 300 by 200
  // gives Rect(3, 2, 297, 198). It is worked out once, from the size at start-up.
  memoInstructions->SetFormatRect(
      Rect(3, 2, memoInstructions->ClientWidth() - 3, memoInstructions->ClientHeight() - 2));
}

void TframeHelpInstructionsLite::WMInitialize(TMessage&) {
  // Without this test a repeated message during a blink could store maroon as the initial colour,
  // and the box would then stay maroon.
  if (initialized_) return;
  initializeFrame();
  initialColor_ = grpHelp->Color();
}

void TframeHelpInstructionsLite::memoInstructionsMouseDown(TObject*, TMouseButton,
                                                           TShiftState Shift, int, int) {
  helpMemoMouseDown(memoInstructions, Shift, substitutions);
}

void TframeHelpInstructionsLite::timBlinkTimer(TObject*) {
  // The box's present colour is the only blink state: from the initial colour a tick goes to
  // maroon, the next one back.
  grpHelp->SetColor(grpHelp->Color() == kBlinkColor ? initialColor_ : kBlinkColor);
}

// ---- TframeHelpInstructions ----

TframeHelpInstructions::TframeHelpInstructions(TComponent* AOwner) : TFrame(AOwner) {
  makeHelpBox(this, grpHelp, memoInstructions);
  memoInstructions->OnMouseDown = EventOf(this, &TframeHelpInstructions::memoInstructionsMouseDown);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeHelpInstructions::WMInitialize);
  globalRegisterFrame(this);
}

TframeHelpInstructions::~TframeHelpInstructions() = default;

void TframeHelpInstructions::DestroyContents() {
  // The memo pointer also tells whether the contents still exist, so the frame is unregistered
  // just once however often this runs.
  if (memoInstructions) {
    globalUnregisterFrame(this);
    freeHelpDocumentNameHolder(memoInstructions);
  }
  TFrame::DestroyContents();
  memoInstructions = nullptr;
  grpHelp = nullptr;
}

void TframeHelpInstructions::loadOrCreateInstructions(const std::string& name,
                                                      const std::string& folder) {
  // This frame has no substitutions, so the document is loaded with an empty list.
  loadHelpDocumentCreateIfMissing(memoInstructions, helpFolderOr(folder), name, {});
}

void TframeHelpInstructions::WMInitialize(TMessage&) {
  if (initialized_) return;
  initialized_ = true;
  loadOrCreateInstructions(startUpDocumentName(this, memoInstructions));
}

void TframeHelpInstructions::memoInstructionsMouseDown(TObject*, TMouseButton, TShiftState Shift,
                                                       int, int) {
  helpMemoMouseDown(memoInstructions, Shift, {});
}
