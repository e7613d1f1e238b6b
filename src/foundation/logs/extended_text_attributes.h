#pragma once
// TJvExtendedTextAttributes: a non-visual table of colouring rules for log lines: a delimiter and
// ten slots, each a source text that selects the slot and the back colour of the lines it
// selects. Log views keep a reference to it; it does not know them.
//
// GUI thread only, like every component. It never touches a control.
#include <array>
#include <cstdint>
#include <string>

#include "vcl/component.h"
#include "vcl/graphics.h"

inline constexpr int32_t EXT_TEXT_ATTRIBUTE_SLOTS = 10;

class TJvExtendedTextAttributes : public TComponent {
 public:
  explicit TJvExtendedTextAttributes(TComponent* AOwner);
  RTL_CLASS_NAME(TJvExtendedTextAttributes, TComponent)

  std::string delimiter;
  // Slot i: font_src[i] selects it (empty: unused), font_backcolor[i] (white by default).
  std::array<std::string, EXT_TEXT_ATTRIBUTE_SLOTS> font_src;
  std::array<TColor, EXT_TEXT_ATTRIBUTE_SLOTS> font_backcolor;
};
