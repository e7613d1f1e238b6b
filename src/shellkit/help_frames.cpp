/*
 * Puts the help documents on screen. The base frame builds the group box and memo, and on the
 * start-up message calls the derived startUp unless initialized_ is set; the derived classes set
 * that flag, the base only tests it. The memo's hint chooses the first document, and the name the
 * memo then keeps serves the clicks. The Lite frame adds a fixed text, substitutions and blinking,
 * while the other one registers itself for its lifetime.
 */
#include "shellkit/help_frames.h"

#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "shellkit/help_documents.h"

namespace {

constexpr TColor kBlinkColor = clMaroon;  // red 128, green 0, blue 0

// The group box "Help" filling the frame and the read-only memo filling the group box.
void makeHelpBox(TFrame* frame, TGroupBox*& grpHelp, TRichEdit*& memoInstructions) {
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
  // Loading a document raises unless both scroll bars are set.
  memoInstructions->SetScrollBars(ssBoth);
}

std::string helpFolderOr(const std::string& folder) {
  return folder.empty() ? std::string(DEFAULT_HELP_FOLDER) : folder;
}

}  // namespace

// ---- TframeHelpBox ----

TframeHelpBox::TframeHelpBox(TComponent* AOwner) : TFrame(AOwner) {
  makeHelpBox(this, grpHelp, memoInstructions);
  memoInstructions->OnMouseDown = EventOf(this, &TframeHelpBox::memoInstructionsMouseDown);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeHelpBox::WMInitialize);
}

TframeHelpBox::~TframeHelpBox() = default;

// The name holder is reached through the memo, so it is freed before the base class tears the
// contents down. The null pointers let a second call pass.
void TframeHelpBox::DestroyContents() {
  if (memoInstructions) freeHelpDocumentNameHolder(memoInstructions);
  TFrame::DestroyContents();
  memoInstructions = nullptr;
  grpHelp = nullptr;
}

// A hint set before start-up wins over the default name; later the hint is the name of the last
// loaded document.
std::string TframeHelpBox::startUpDocumentName() const {
  return memoInstructions->Hint().empty() ? defaultHelpDocumentName(this)
                                          : memoInstructions->Hint();
}

void TframeHelpBox::WMInitialize(TMessage&) {
  if (initialized_) return;
  startUp();
}

// Ctrl+click reloads the memo's document, Shift+click (without Ctrl) opens it for editing.
void TframeHelpBox::memoInstructionsMouseDown(TObject*, TMouseButton, TShiftState Shift, int, int) {
  if (Shift & ssCtrl)
    reloadHelpDocument(memoInstructions, DEFAULT_HELP_FOLDER, reloadSubstitutions());
  else if (Shift & ssShift)
    editHelpDocument(memoInstructions, DEFAULT_HELP_FOLDER);
}

// ---- TframeHelpInstructionsLite ----

TframeHelpInstructionsLite::TframeHelpInstructionsLite(TComponent* AOwner) : TframeHelpBox(AOwner) {
  initialColor_ = grpHelp->Color();
  timBlink = new TTimer(this);
  timBlink->SetName("timBlink");
  timBlink->SetEnabled(false);
  timBlink->SetInterval(333);
  timBlink->OnTimer = EventOf(this, &TframeHelpInstructionsLite::timBlinkTimer);
}

TframeHelpInstructionsLite::~TframeHelpInstructionsLite() = default;

void TframeHelpInstructionsLite::loadInstructions(const std::string& name,
                                                  const std::string& folder) {
  // A fixed text wins over any document. Since nothing is loaded then, the memo gets no document
  // name, and without an earlier one a Ctrl+click does nothing.
  if (addFixedText()) return;
  loadHelpDocument(memoInstructions, substitutions, name, false, helpFolderOr(folder));
}

void TframeHelpInstructionsLite::loadOrCreateInstructions(const std::string& name,
                                                          const std::string& folder) {
  if (addFixedText()) return;
  loadHelpDocumentCreateIfMissing(memoInstructions, helpFolderOr(folder), name, substitutions);
}

void TframeHelpInstructionsLite::setFixedText(const std::string& text) {
  fixedText = text;
  // Before start-up the text is only stored, and initializeFrame adds it later. Afterwards an
  // empty text just clears the memo.
  if (!initialized_) return;
  memoInstructions->Lines()->Clear();
  addFixedText();
}

bool TframeHelpInstructionsLite::addFixedText() {
  if (fixedText.empty()) return false;
  memoInstructions->Lines()->Add(fixedText);
  return true;
}

void TframeHelpInstructionsLite::initializeFrame() {
  if (initialized_) return;
  initialized_ = true;
  // Pairs filled in earlier are lost here, so the first document is loaded without them; a form
  // has to add its pairs after start-up.
  clearNameValuePairArray(substitutions);
  loadOrCreateInstructions(startUpDocumentName());
  // Leaves 3 pixels at the sides and 2 above and below: a client area of 200 by 100 gives the
  // rectangle 3, 2, 197, 98.
  memoInstructions->SetFormatRect(
      Rect(3, 2, memoInstructions->ClientWidth() - 3, memoInstructions->ClientHeight() - 2));
}

// Reads the colour again because it may have changed since the constructor. After an early
// initializeFrame the message handler no longer gets here, and the constructor's colour stays.
void TframeHelpInstructionsLite::startUp() {
  initializeFrame();
  initialColor_ = grpHelp->Color();
}

void TframeHelpInstructionsLite::timBlinkTimer(TObject*) {
  // The current colour is the only blink state, so a full cycle takes two ticks, 666 ms.
  grpHelp->SetColor(grpHelp->Color() == kBlinkColor ? initialColor_ : kBlinkColor);
}

// ---- TframeHelpInstructions ----

TframeHelpInstructions::TframeHelpInstructions(TComponent* AOwner) : TframeHelpBox(AOwner) {
  globalRegisterFrame(this);
}

TframeHelpInstructions::~TframeHelpInstructions() = default;

void TframeHelpInstructions::DestroyContents() {
  // Must run before the base class sets the memo pointer to null, as that pointer keeps a second
  // call from unregistering again.
  if (memoInstructions) globalUnregisterFrame(this);
  TframeHelpBox::DestroyContents();
}

void TframeHelpInstructions::loadOrCreateInstructions(const std::string& name,
                                                      const std::string& folder) {
  loadHelpDocumentCreateIfMissing(memoInstructions, helpFolderOr(folder), name, {});
}

void TframeHelpInstructions::startUp() {
  // Set before loading, so the frame counts as initialized even if the document raises.
  initialized_ = true;
  loadOrCreateInstructions(startUpDocumentName());
}
