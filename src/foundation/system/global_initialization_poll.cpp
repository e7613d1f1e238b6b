/*
 * Polls the application's owner tree for windowed controls whose start-up is still outstanding,
 * clearing the result first so that each poll stands alone.
 */
#include "foundation/system/global_initialization_poll.h"

#include "foundation/system/controls_windows.h"
#include "foundation/system/needs_global_initialization.h"
#include "vcl/application.h"
#include "vcl/controls.h"

namespace {

bool isPendingParticipant(TComponent* component) {
  auto* control = dynamic_cast<TWinControl*>(component);
  if (!control) return false;
  IPtr<INeedsGlobalInitialization> participant;
  if (!Supports<INeedsGlobalInitialization>(component, participant)) return false;
  // A control on a form that is not showing does not hold up the barrier.
  return !participant->isInitialized() && isWinControlParentFormShowing(control);
}

}  // namespace

bool areAllComponentsInitialized(TDynamicWinControlsArray& pending) {
  pending.clear();
  findUninitializedComponents(Application, pending);
  return pending.empty();
}

void findUninitializedComponents(TComponent* component, TDynamicWinControlsArray& pending) {
  if (!component) return;
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    // Descends before testing child, and also into children that are not windowed controls, since
    // those can own some.
    findUninitializedComponents(child, pending);
    if (isPendingParticipant(child)) pending.push_back(static_cast<TWinControl*>(child));
  }
}
