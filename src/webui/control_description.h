#pragma once
// What the page is told about a control: its kind (the class name), name, bounds, text or
// caption, colours, font, visibility, enabled state, hint, tab order, and the state of its kind
// (items, checked, position and range, active page, selection, picture...); a form adds its
// modal state and its main menu; a windowed control its children. A change of one property is
// told as that property's value, or, for a kind's own property, as the kind's whole state.
// GUI thread only (it reads the model); never raises for a control of a kind it does not know
// (that kind has the common properties only).
#include <functional>
#include <string>

#include "vcl/controls.h"
#include "webui/control_ids.h"
#include "webui/json_text.h"

class TMenuItem;

namespace webui {

// "#rrggbb"; the system colours as the page's palette has them; clNone "transparent"; clDefault
// "" (the page's own).
std::string cssColor(TColor color);

// The control and (windowed) its children, as one JSON object, into out (a member named key of
// the object being written, or an array element when key is empty).
void describeControl(TControl& control, ControlIds& ids, JsonText& out, std::string_view key = {});
// The kind's own state as the object "state".
void describeState(TControl& control, ControlIds& ids, JsonText& out);
// One common property's value as the member key, or false (nothing written) when the property is
// not one of them ("Bounds", "Text", "Visible", "Enabled", "Hint", "ShowHint", "Color", "Font",
// "TabOrder", "TabStop", "Align", "Cursor").
bool describeCommonProperty(TControl& control, std::string_view property, JsonText& out,
                            std::string_view key = "v");
// The state of kinds this layer does not know (the UI kit's LEDs and meters stand above it): a
// program adds a describer, which writes the state's members of a control it takes and returns
// true, or returns false and writes nothing. Describers are asked in the order added, for a
// control of no kind known here. GUI thread only, before the face starts.
using StateDescriber = std::function<bool(TControl& control, JsonText& out)>;
void addStateDescriber(StateDescriber describer);
void clearStateDescribers();  // for tests

// A menu's items (visible ones and not), as the array "menu".
void describeMenuItems(TMenuItem& root, ControlIds& ids, JsonText& out);

}  // namespace webui
