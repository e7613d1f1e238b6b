#pragma once
// The standard controls as headless state with events: labels, buttons, edits, memos, list
// boxes, check list boxes, combo boxes, check boxes, radio buttons, group boxes, scroll bars.
// Every visible property reports its change through PropertyChanged with its own name
// ("Caption"/"Text" changes report "Text" as TControl does). Events keep the class library's
// rules: which changes fire them by code and which only by the user is noted per property.
// The lower-case helpers (click, pasteText, check, selectItem...) act as a person would: they do
// nothing and return false when the control does not accept input (TControl::AcceptsInput).
// GUI thread only.
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/list_box.h"
#include "vcl/memo.h"
#include "vcl/scroll_bar.h"
#include "vcl/standard_control_types.h"
