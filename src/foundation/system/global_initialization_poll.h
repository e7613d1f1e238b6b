#pragma once
// The poll of the start-up barrier: which participants (windowed controls that implement
// INeedsGlobalInitialization) on showing forms have not reported in yet.
//
// GUI thread only: it walks the owner trees of the application's components. It never changes
// a component and never pumps messages.
#include <vector>

class TComponent;
class TWinControl;

// The pending participants of the last poll, in the order found.
using TDynamicWinControlsArray = std::vector<TWinControl*>;

// Empties pending, collects every pending participant of the application and answers whether
// none was found.
bool areAllComponentsInitialized(TDynamicWinControlsArray& pending);

// Walks the components owned by component, depth first (a component's own components before
// the component itself), and appends each windowed control that implements
// INeedsGlobalInitialization, answers isInitialized false and sits on a showing parent form.
// The component itself is not asked; a nil component has nothing to walk.
void findUninitializedComponents(TComponent* component, TDynamicWinControlsArray& pending);
