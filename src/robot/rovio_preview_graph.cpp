/*
 * Rebuilds the video preview from scratch on each call: stop, find the device, clear, add the
 * filters, connect them, play. The graph, filter and device list belong to the caller and are
 * reused by the next call.
 */
#include "robot/rovio_preview_graph.h"

#include "rtl/exception.h"
#include "vcl/dialogs.h"

void stopRovioPreviewGraph(TFilterGraph& graph) {
  graph.Stop();
  graph.setActive(false);
}

void buildRovioPreviewGraph(TFilterGraph& graph, std::unique_ptr<TVideoCaptureFilter>& filter,
                            std::unique_ptr<TVideoInputDevices>& devices,
                            const std::string& deviceName, uint8_t matchType,
                            const std::string& notFoundText, TBaseFilter* intermediate,
                            TVideoWindow* window) {
  stopRovioPreviewGraph(graph);
  TVideoInputDevice device;
  if (!devices) devices = std::make_unique<TVideoInputDevices>();
  // Looked up before the graph is cleared, so an unknown device leaves the graph stopped but its
  // filters in place.
  if (!devices->findMonikerByName(deviceName, matchType, device))
    throw Exception(notFoundText + deviceName);
  // Must precede the next line, which destroys the previous capture filter while the graph could
  // still hold it.
  graph.ClearGraph();
  filter = std::make_unique<TVideoCaptureFilter>(device.friendlyName, device.frameBufferName);
  graph.setActive(true);
  graph.AddFilter(filter.get());
  if (intermediate) graph.AddFilter(intermediate);
  graph.AddFilter(window->baseFilter());
  checkDSError(
      renderStream(graph, PIN_CATEGORY_PREVIEW, filter.get(), intermediate, window->baseFilter()));
  checkDSError(graph.Play());
}

void showRovioPreviewError(const std::exception& error) {
  // An RTL Exception shows its Message, other exceptions their what().
  const auto* e = dynamic_cast<const Exception*>(&error);
  MessageBox(0,
             std::string("An error occurred while trying to render the Rovio video stream.") +
                 "\r\n" + " Details: " + (e ? e->Message : error.what()),
             ROVIO_PREVIEW_ERROR_CAPTION, MB_OK | MB_ICONERROR);
}
