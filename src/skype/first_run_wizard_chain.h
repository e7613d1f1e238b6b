#pragma once
// The first-run chain of set-up wizards: each wizard of the chain in turn shown modally in the
// "Wizards" window (showWizard), a wizard marked "unless completed" skipped when its flag in
// WIZARD_COMPLETED_SUCCESSFULLY says it finished before, a wizard not made (nullptr) skipped with
// a log line; a Cancel (modal result 2) ends the chain. A program's start-up runs it once its
// start-up barrier has completed.
//
// GUI thread only. It blocks in each wizard's modal loop, as a person's wizard does.
#include <functional>
#include <string>
#include <vector>

class TCustomForm;

struct TFirstRunWizard {
  std::string name;  // for the log: the wizard form's class
  TCustomForm* form = nullptr;
  bool unlessCompleted = true;
};

// The modal result of the last wizard shown (mrCancel when a Cancel ended the chain, 0 when none
// was shown); each skip, each showing ("(first-run chain) Showing: <name>", before the wizard's
// modal loop) and each result is told to log.
int runFirstRunWizardChain(const std::vector<TFirstRunWizard>& chain,
                           const std::function<void(const std::string&)>& log);
// The same, each line told with the index in the chain of the wizard it is about.
int runFirstRunWizardChain(const std::vector<TFirstRunWizard>& chain,
                           const std::function<void(size_t, const std::string&)>& log);
