#pragma once
// TframeSubstitutionVariables: the strip of the command editing screens that offers the robot's
// substitution variables in a drop-down list. Choosing one (a click on the list or on the small
// button beside it) hands its template reference, "[$" + name + "$]", to the owner's
// OnSubstitutionVariableChosen, to be put into a command text. The frame is in the global frame
// registry for its whole life, so the data store's robot-parameter change handler refills every
// such frame with the names of the robot parameters.
//
// GUI thread only. It never edits a command text itself and never reads the tables: it shows
// the names it is given.
#include <functional>
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/text/text_splitting.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

// Receives the chosen variable as a template reference.
using TSubstitutionVariableChosenEvent = std::function<void(const std::string& templateRef)>;

class TframeSubstitutionVariables : public TFrame, public TSubstitutionVariablesReceiver {
 public:
  RTL_CLASS_NAME(TframeSubstitutionVariables, TFrame)
  explicit TframeSubstitutionVariables(TComponent* AOwner);
  ~TframeSubstitutionVariables() override;

  TPanel* pnlSubstitutionVariables;
  TLabel* lblVariables;
  TComboBox* cmbSubstitutionVariables;
  TButton* cmdUseCurrentSelection_substvar;

  // Set by the owner; without it a choice goes nowhere.
  TSubstitutionVariableChosenEvent OnSubstitutionVariableChosen;

  // Empties the list, adds the names in order in one update and selects the first entry when
  // there is one (none is selected otherwise).
  void setSubstitutionVariables(const TDynamicStringArray& names) override;

  // Both hand the selected entry, trimmed, as a template reference to
  // OnSubstitutionVariableChosen; with no entry selected or no listener they do nothing.
  void cmbSubstitutionVariablesClick(TObject* Sender);
  void cmdUseCurrentSelection_substvarClick(TObject* Sender);

 private:
  void chooseCurrentSelection();
};
