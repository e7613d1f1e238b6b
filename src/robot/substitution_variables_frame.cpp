/*
 * Builds a drop-down list with a button beside it and reports the chosen name to a callback. The
 * names arrive through setSubstitutionVariables, which the frame can receive from outside because
 * it registers itself globally. Both click handlers end in chooseCurrentSelection, so the list and
 * the button cannot differ in what they report.
 */
#include "robot/substitution_variables_frame.h"

#include "foundation/messaging/object_registry.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/sysutils.h"

TframeSubstitutionVariables::TframeSubstitutionVariables(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 458, 35);
  // The frame owns each control it creates, which is why the destructor deletes none of them.
  pnlSubstitutionVariables = new TPanel(this);
  pnlSubstitutionVariables->SetName("pnlSubstitutionVariables");
  pnlSubstitutionVariables->SetParent(this);
  pnlSubstitutionVariables->SetAlign(alClient);
  pnlSubstitutionVariables->SetCaption("");
  pnlSubstitutionVariables->SetShowHint(true);

  lblVariables = new TLabel(this);
  lblVariables->SetName("lblVariables");
  lblVariables->SetParent(pnlSubstitutionVariables);
  lblVariables->SetBounds(8, 11, 44, 13);
  lblVariables->SetCaption("Variables");

  cmbSubstitutionVariables = new TComboBox(this);
  cmbSubstitutionVariables->SetName("cmbSubstitutionVariables");
  cmbSubstitutionVariables->SetParent(pnlSubstitutionVariables);
  cmbSubstitutionVariables->SetBounds(60, 7, 361, 21);
  // This style allows picking but no typing, so a choice is one of the supplied names.
  cmbSubstitutionVariables->SetStyle(csDropDownList);
  cmbSubstitutionVariables->OnClick =
      EventOf(this, &TframeSubstitutionVariables::cmbSubstitutionVariablesClick);

  cmdUseCurrentSelection_substvar = new TButton(this);
  cmdUseCurrentSelection_substvar->SetName("cmdUseCurrentSelection_substvar");
  cmdUseCurrentSelection_substvar->SetParent(pnlSubstitutionVariables);
  cmdUseCurrentSelection_substvar->SetBounds(427, 7, 23, 21);
  cmdUseCurrentSelection_substvar->SetCaption("");
  cmdUseCurrentSelection_substvar->SetHint(
      "Click this button to use the currently displayed substitution variable");
  cmdUseCurrentSelection_substvar->SetShowHint(true);
  cmdUseCurrentSelection_substvar->OnClick =
      EventOf(this, &TframeSubstitutionVariables::cmdUseCurrentSelection_substvarClick);

  // Registration comes last because a refill uses the combo box, which must exist by then.
  globalRegisterFrame(this);
}

TframeSubstitutionVariables::~TframeSubstitutionVariables() { globalUnregisterFrame(this); }

void TframeSubstitutionVariables::setSubstitutionVariables(const TDynamicStringArray& names) {
  TStrings* items = cmbSubstitutionVariables->Items();
  items->BeginUpdate();
  // Clearing also drops the old selection, so an empty name list leaves the index at -1 and later
  // clicks do nothing.
  cmbSubstitutionVariables->Clear();
  for (const std::string& name : names) items->Add(name);
  items->EndUpdate();
  if (items->Count() > 0) cmbSubstitutionVariables->SetItemIndex(0);
}

void TframeSubstitutionVariables::cmbSubstitutionVariablesClick(TObject*) {
  chooseCurrentSelection();
}

// The button reports the entry already displayed, such as the first one selected by a refill,
// without the user having to pick it in the list.
void TframeSubstitutionVariables::cmdUseCurrentSelection_substvarClick(TObject*) {
  chooseCurrentSelection();
}

void TframeSubstitutionVariables::chooseCurrentSelection() {
  if (!OnSubstitutionVariableChosen) return;
  const int index = cmbSubstitutionVariables->ItemIndex();
  if (index < 0) return;
  // An entry " speed " is passed on as "[$speed$]".
  OnSubstitutionVariableChosen(
      makeTemplateVarRef(Trim(cmbSubstitutionVariables->Items()->Get(index))));
}
