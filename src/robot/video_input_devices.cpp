/*
 * Lists the known devices that are present and searches them by friendly name. Presence is tested
 * afresh on each call by opening the device's frame buffer, so two calls in a row can give
 * different answers. The search takes the first match in the order of the known list.
 */
#include "robot/video_input_devices.h"

#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/frame_buffer_reader.h"

namespace {

// Every device the machine may have, in enumeration order.
const std::vector<TVideoInputDevice>& knownDevices() {
  static const std::vector<TVideoInputDevice> all = {
      {ROVIO_VIDEO_DEVICE_NAME, SHARED_FRAME_BUFFER_NAME}};
  return all;
}

// An empty name equals no named device but matches every one in the three partial modes.
bool matches(const std::string& friendlyName, const std::string& name, uint8_t matchType) {
  const std::string a = AnsiUpperCase(friendlyName), b = AnsiUpperCase(name);
  switch (matchType) {
    case DEVICE_MATCH_EQUAL:
      return a == b;
    case DEVICE_MATCH_STARTS_WITH:
      return a.compare(0, b.size(), b) == 0;
    case DEVICE_MATCH_CONTAINS:
      return a.find(b) != std::string::npos;
    case DEVICE_MATCH_ENDS_WITH:
      // The length test must come first, because the unsigned subtraction would wrap for a
      // friendly name shorter than the text sought.
      return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
    default:
      throw Exception("(findMonikerByName) Invalid match type.");
  }
}

}  // namespace

std::vector<TVideoInputDevice> TVideoInputDevices::devices() const {
  std::vector<TVideoInputDevice> there;
  for (const TVideoInputDevice& d : knownDevices()) {
    TFrameBufferReader probe(d.frameBufferName);
    if (probe.open()) there.push_back(d);
  }
  return there;
}

bool TVideoInputDevices::findMonikerByName(const std::string& name, uint8_t matchType,
                                           TVideoInputDevice& device) const {
  // Checked here as well as in matches, which is not reached when no device is present; a bad type
  // would then pass unnoticed.
  if (matchType > DEVICE_MATCH_ENDS_WITH) throw Exception("(findMonikerByName) Invalid match type.");
  device = TVideoInputDevice{};
  for (const TVideoInputDevice& d : devices()) {
    if (matches(d.friendlyName, name, matchType)) {
      device = d;
      return true;
    }
  }
  return false;
}
