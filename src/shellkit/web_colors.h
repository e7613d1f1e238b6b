#pragma once
// The web colour names: a fixed table of 141 (name, RGB) entries in alphabetical order, looked
// up by exact (case-sensitive) name. Pure data and functions; any thread.
#include <cstdint>
#include <span>
#include <string_view>

#include "vcl/graphics.h"

struct TWebColor {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB, as the web writes it
};

// The table as shipped, "mediumpurple" listed twice (the second copy is never reached).
std::span<const TWebColor> webColorTable();

// The first entry named exactly `name`, in the system's colour order (red in the low byte);
// 0 (black) for a name not in the table.
TColor webColorNameToColor(std::string_view name);
