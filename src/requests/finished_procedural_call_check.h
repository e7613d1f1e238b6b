#pragma once
// Whether an object tells the end of a simulated procedural call. Any thread; no side effects.
#include "rtl/interfaces.h"

// True when intf supports IFinishedMySimulatedProceduralCall; nil gives false.
bool isFinishedMySimulatedProceduralCall(const IPtr<IInterface>& intf);
