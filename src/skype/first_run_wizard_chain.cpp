#include "skype/first_run_wizard_chain.h"

#include "foundation/settings/app_settings.h"
#include "rtl/sysutils.h"
#include "skype/wizard_set_form.h"
#include "vcl/forms.h"

int runFirstRunWizardChain(const std::vector<TFirstRunWizard>& chain,
                           const std::function<void(const std::string&)>& log) {
  int result = 0;
  for (const TFirstRunWizard& w : chain) {
    if (!w.form) {
      log("(first-run chain) Not built yet, skipped: " + w.name);
      continue;
    }
    if (w.unlessCompleted && isWizardFormCompleted(w.form)) {
      log("(first-run chain) Completed before, skipped: " + w.name);
      continue;
    }
    result = showWizard(w.form, true);
    log("(first-run chain) " + w.name + " ended with modal result " + IntToStr(int64_t(result)));
    if (result == mrCancel) {
      log("(first-run chain) Cancelled: the chain ends.");
      break;
    }
  }
  return result;
}
