/*
 * Walks the chain in order and reports each step to the log. One overload holds the loop; the
 * other adapts a log that takes no index.
 */
#include "skype/first_run_wizard_chain.h"

#include "foundation/settings/app_settings.h"
#include "rtl/sysutils.h"
#include "skype/wizard_set_form.h"
#include "vcl/forms.h"

int runFirstRunWizardChain(const std::vector<TFirstRunWizard>& chain,
                           const std::function<void(size_t, const std::string&)>& log) {
  // Skips leave this untouched: a wizard ending in 1 followed by a skipped one still returns 1.
  int result = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    const TFirstRunWizard& w = chain[i];
    if (!w.form) {
      log(i, "(first-run chain) Not built yet, skipped: " + w.name);
      continue;
    }
    // The null test above has to come first, because the form is handed on from here.
    if (w.unlessCompleted && isWizardFormCompleted(w.form)) {
      log(i, "(first-run chain) Completed before, skipped: " + w.name);
      continue;
    }
    // The line a person's run (and a test driving the page) waits for: the wizard is up.
    log(i, "(first-run chain) Showing: " + w.name);
    result = showWizard(w.form, true);
    log(i, "(first-run chain) " + w.name + " ended with modal result " + IntToStr(int64_t(result)));
    // Any result other than mrCancel moves on to the next wizard.
    if (result == mrCancel) {
      log(i, "(first-run chain) Cancelled: the chain ends.");
      break;
    }
  }
  return result;
}

int runFirstRunWizardChain(const std::vector<TFirstRunWizard>& chain,
                           const std::function<void(const std::string&)>& log) {
  // The lambda's two parameters select the indexed overload; a one-parameter lambda would call
  // this function again without end.
  return runFirstRunWizardChain(chain,
                                [&log](size_t, const std::string& line) { log(line); });
}
