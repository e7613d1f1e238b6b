#pragma once
// The common controls as headless state with events: page controls and tab sheets, track
// bars, progress bars, status bars, rich edits, tree views, list views and up-down buttons.
// Changes report through PropertyChanged as the standard controls do (stdctrls.h). GUI thread
// only.
#include "vcl/list_view.h"
#include "vcl/progress_bar.h"
#include "vcl/rich_edit.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"
#include "vcl/track_bar.h"
#include "vcl/tree_view.h"
#include "vcl/up_down.h"
