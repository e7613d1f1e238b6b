#pragma once
// The preview graph the Rovio's video frames share: the virtual camera's capture filter, found by
// friendly name among the video-input devices, rendered (preview pin, no media-type restriction)
// through an optional filter into a video window, and the error box of a preview that could not
// start.
//
// GUI thread only (the graph's thread). Nothing here writes into the camera's frame buffer.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "media/filter_graph.h"
#include "media/video_filters.h"
#include "media/video_window.h"
#include "robot/video_input_devices.h"

inline constexpr const char* ROVIO_PREVIEW_ERROR_CAPTION = "Rovio Video Stream Error";

// Stops the graph and makes it inactive.
void stopRovioPreviewGraph(TFilterGraph& graph);
// Stops and clears the graph; finds the device (made into `devices` when there is none yet),
// raising notFoundText + deviceName when none matches; makes its filter into `filter` and plays
// the graph device -> intermediate (nil: none) -> window. A failure raises.
void buildRovioPreviewGraph(TFilterGraph& graph, std::unique_ptr<TVideoCaptureFilter>& filter,
                            std::unique_ptr<TVideoInputDevices>& devices,
                            const std::string& deviceName, uint8_t matchType,
                            const std::string& notFoundText, TBaseFilter* intermediate,
                            TVideoWindow* window);
// The box without owner: "An error occurred while trying to render the Rovio video stream." CR
// LF " Details: " + the error's message, caption ROVIO_PREVIEW_ERROR_CAPTION, error icon.
void showRovioPreviewError(const std::exception& error);
