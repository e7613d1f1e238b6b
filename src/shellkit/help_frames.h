#pragma once
// The help frames: a group box "Help" holding a read-only rich edit that shows one help document
// (see help_documents.h). Ctrl+click on the text reloads the document, Shift+click opens it in
// the word processor. On the frame start-up message (once) each frame loads the document its
// memo's hint names, or else its own default document, making an "(EMPTY DOCUMENT)" file for a
// document that does not exist yet.
//
// TframeHelpInstructionsLite carries its own substitutions and may show a fixed text instead of
// a document; TframeHelpInstructions sits in the frame registry and takes part in the start-up
// barrier.
//
// GUI thread only. The frames never write a document other than the empty one they create.
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "foundation/system/needs_global_initialization.h"
#include "plat/types.h"
#include "rtl/object.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/rich_edit.h"
#include "vcl/timer.h"

// What both help frames share: the group box and its memo, the clicks on the text, the one-time
// start-up message and the document name the memo keeps.
class TframeHelpBox : public TFrame {
 public:
  RTL_CLASS_NAME(TframeHelpBox, TFrame)
  ~TframeHelpBox() override;

  TGroupBox* grpHelp;
  TRichEdit* memoInstructions;

 protected:
  explicit TframeHelpBox(TComponent* AOwner);
  // Frees the memo's document name.
  void DestroyContents() override;
  // The pairs a Ctrl+click reload substitutes.
  virtual TDynamicNameValuePairArray reloadSubstitutions() const { return {}; }
  // The frame's start-up, run once from the start-up message.
  virtual void startUp() = 0;
  // The document the memo's hint names, else the frame's own one.
  std::string startUpDocumentName() const;

  bool initialized_ = false;

 private:
  void WMInitialize(TMessage& message);
  void memoInstructionsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                 int Y);
};

class TframeHelpInstructionsLite : public TframeHelpBox {
 public:
  RTL_CLASS_NAME(TframeHelpInstructionsLite, TframeHelpBox)
  explicit TframeHelpInstructionsLite(TComponent* AOwner);
  ~TframeHelpInstructionsLite() override;

  // 333 ms; each tick swaps the group box between its initial colour and maroon.
  TTimer* timBlink;

  // Pairs a form fills in; used by loadInstructions and the Ctrl+click reload.
  TDynamicNameValuePairArray substitutions;
  // When set, loadInstructions adds it as a line instead of loading a document.
  std::string fixedText;
  // Sets fixedText; once the frame has started up the memo shows the new text at once, in place
  // of what it showed.
  void setFixedText(const std::string& text);

  // The document through loadHelpDocument (no force); folder "" means the help folder.
  void loadInstructions(const std::string& name, const std::string& folder = "");
  // The same through loadHelpDocumentCreateIfMissing.
  void loadOrCreateInstructions(const std::string& name, const std::string& folder = "");
  // The one-time start-up, for a creator that does not wait for the start-up message: clears
  // the substitutions, loads the hint's document (or the default one), sets the text margins.
  void initializeFrame();
  bool isInitialized() const { return initialized_; }
  TColor initialColor() const { return initialColor_; }

 protected:
  TDynamicNameValuePairArray reloadSubstitutions() const override { return substitutions; }
  // initializeFrame, then remembers the group box's colour.
  void startUp() override;

 private:
  // Adds the fixed text as a line when one is set.
  bool addFixedText();
  void timBlinkTimer(TObject* Sender);

  TColor initialColor_ = clBtnFace;
};

class TframeHelpInstructions : public TframeHelpBox, public virtual INeedsGlobalInitialization {
 public:
  RTL_CLASS_NAME(TframeHelpInstructions, TframeHelpBox)
  // Joins the frame registry.
  explicit TframeHelpInstructions(TComponent* AOwner);
  ~TframeHelpInstructions() override;

  // loadHelpDocumentCreateIfMissing with no extra substitutions; folder "" means the help folder.
  void loadOrCreateInstructions(const std::string& name, const std::string& folder = "");
  bool isInitialized() override { return initialized_; }

 protected:
  // Leaves the frame registry.
  void DestroyContents() override;
  void startUp() override;
};
