#pragma once
// Puts Expressiv thresholds on the track bars that show them: every track bar inside a parent
// control (at any depth) names its Expressiv algorithm in its hint, and its position becomes
// that algorithm's threshold. GUI thread only, like the controls; it never calls the engine.
#include "headset/emotiv_vocabulary.h"

class TWinControl;

// A missing parent, a parent without track bars, or a hint that names no algorithm raises.
void updateExpressivSensitivitySliders(TWinControl* parent,
                                       const TExpressivThresholdsRec& thresholds);
