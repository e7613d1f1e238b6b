/*
 * Converts GUIDs to and from braced text, leaving the parsing to rtl_detail::parseGuid, which does
 * not write its output when the text is ill-formed.
 */
#include "rtl/guid.h"

#include <cstdio>

#include "rtl/exception.h"

std::string GUIDToString(const TGUID& g) {
  // Holds 38 characters and the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

bool TryStringToGUID(std::string_view s, TGUID& out) { return rtl_detail::parseGuid(s, out); }

TGUID StringToGUID(std::string_view text) {
  TGUID g;
  if (!TryStringToGUID(text, g))
    throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
  return g;
}
