#pragma once
// TVideoInputDevices: the video-input devices the preview frames can show, found by friendly
// name as a device enumerator finds them. Here a video-input device is a shared-memory frame
// buffer of the desktop (transport/frame_buffer_reader.h): the device "_ Kinetrove 5", the
// virtual camera through which the Rovio's picture reaches the PC, is the frame buffer the
// server's camera stream writes. A device is there while its frame buffer exists.
//
// Any thread; it holds no state of its own and never makes a frame buffer.
#include <cstdint>
#include <string>
#include <vector>

// The friendly name of the virtual camera that shows the Rovio's picture.
inline constexpr const char* ROVIO_VIDEO_DEVICE_NAME = "_ Kinetrove 5";

// The ways a friendly name is matched, all without regard to case.
inline constexpr uint8_t DEVICE_MATCH_EQUAL = 0;
inline constexpr uint8_t DEVICE_MATCH_STARTS_WITH = 1;
inline constexpr uint8_t DEVICE_MATCH_CONTAINS = 2;
inline constexpr uint8_t DEVICE_MATCH_ENDS_WITH = 3;

struct TVideoInputDevice {
  std::string friendlyName;
  std::string frameBufferName;  // the mutex name of its frame buffer
};

class TVideoInputDevices {
 public:
  // The devices there now, in enumeration order.
  std::vector<TVideoInputDevice> devices() const;
  // The first device there whose friendly name matches; false leaves `device` empty. A match
  // type other than 0..3 raises "(findMonikerByName) Invalid match type.".
  bool findMonikerByName(const std::string& name, uint8_t matchType,
                         TVideoInputDevice& device) const;
};
