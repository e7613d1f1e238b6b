/*
 * Turns the state of an LED frame or a peak meter into JSON fields for the web page. Both
 * describers test the control's type with a dynamic_cast and return false, with nothing written,
 * when it is of another kind.
 */
#include "shellkit/kit_state_describers.h"

#include "shellkit/led_with_status_frame.h"
#include "shellkit/peak_meter.h"
#include "webui/control_description.h"
#include "webui/json_text.h"

namespace {

bool describeLed(TControl& control, webui::JsonText& out) {
  auto* frame = dynamic_cast<TframeLEDWithStatus*>(&control);
  if (!frame) return false;
  // Index, name and CSS colour come from this one read. The CSS colour is the lit one even while
  // the OFF picture shows; "lit" tells the phase.
  const int32_t color = frame->getLEDColor();
  out.beginObject("led")
      .number("colorIndex", color)
      .text("colorName", TframeLEDWithStatus::colorNameOf(color))
      .text("color", webui::cssColor(TframeLEDWithStatus::litColorOf(color)))
      .boolean("lit", frame->isLit())
      .boolean("blinking", frame->isBlinking())
      .number("blinkSpeed", frame->getBlinkSpeed())
      .endObject();
  return true;
}

bool describeMeter(TControl& control, webui::JsonText& out) {
  auto* meter = dynamic_cast<TPeakMeter*>(&control);
  if (!meter) return false;
  out.number("min", meter->Min())
      .number("max", meter->Max())
      .number("position", meter->Position())
      .number("color2Position", meter->Color2Position())
      .number("color3Position", meter->Color3Position())
      .boolean("vertical", meter->Orientation() == pmVertical);
  return true;
}

}  // namespace

void addKitStateDescribers() {
  webui::addStateDescriber(describeLed);
  webui::addStateDescriber(describeMeter);
}
