#pragma once
// What the page sends back as a person's input, and its running on the model as the model's own
// user actions (click, mouse down and up, keys, text edited, selection, check, track bar and
// scroll positions, page change, focus, form close), so the designed handlers run as they would for
// that input. GUI thread only, from a posted message (never inside a socket's event); what a
// handler raises goes to the caller (the bridge hands it to the application).
#include <string>

#include "vcl/controls.h"

namespace webui {

struct InputEvent {
  std::string event;  // "click", "dblclick", "mousedown", "mouseup", "keydown", "keyup",
                      // "keypress", "text", "select", "check", "position", "page", "focus",
                      // "close"
  int id = 0;         // the control's number
  int button = 0;     // mbLeft, mbRight, mbMiddle
  TShiftState shift = 0;
  int x = -1, y = -1;  // -1: the control's centre
  WORD key = 0;        // a virtual key (keydown, keyup)
  std::string text;    // Windows-1252: the whole new text (text) or one character (keypress)
  int index = -1;      // an item, a sheet (among all sheets, hidden ones too) or a tree node
                       // (by its absolute index)
  int value = 0;       // a position (position); checked (check: 0 or 1)
};

// Runs the event on the control; false when the control does not take it (a kind without that
// input, or a control that does not accept input now).
bool applyInput(TControl& control, const InputEvent& e);

}  // namespace webui
