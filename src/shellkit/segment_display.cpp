/*
 * Gives the read-out its first text, "0", before any value arrives.
 */
#include "shellkit/segment_display.h"

TSegmentDisplay::TSegmentDisplay(TComponent* AOwner) : TGraphicControl(AOwner) { SetText("0"); }
