#pragma once
// TframeSocketStatus: the LED frame (blue, slow blink) with the statistics of one socket
// connection in the group "Socket Status": its name, its state as text, the bytes buffered to
// send and pending to receive, the average throughputs (bytes per second), the counts of send
// operations and receive calls and the times of the last receipt and the last send. The LED
// blinks while the socket is connected and is off otherwise.
//
// GUI thread only; it shows a copy of the record and never reaches the socket itself.
#include "shellkit/led_with_status_frame.h"
#include "shellkit/segment_display.h"
#include "transport/socket_statistics.h"
#include "vcl/edit.h"
#include "vcl/group_box.h"
#include "vcl/label.h"

// The LED colour and blink speed of a socket status frame.
inline constexpr int32_t SOCKET_STATUS_LED_COLOR = 3;
inline constexpr int32_t SOCKET_STATUS_BLINK_SPEED = 2;

class TframeSocketStatus : public TframeLEDWithStatus {
 public:
  RTL_CLASS_NAME(TframeSocketStatus, TframeLEDWithStatus)
  explicit TframeSocketStatus(TComponent* AOwner);

  // --- design-time components (lblCurrentStatus, inherited, sits in the group) ---
  TGroupBox* grpSocketStatus;
  TEdit* txtSocketName;
  TSegmentDisplay* segBufferedByteCountToSend;
  TSegmentDisplay* segAvgSendThroughput;
  TSegmentDisplay* segPendingByteCountToReceive;
  TSegmentDisplay* segAvgReceiveThroughput;
  TSegmentDisplay* segNumSendOperations;
  TSegmentDisplay* segNumReceiveCalls;
  TLabel* lblTimeOfLastReceipt;
  TLabel* lblTimeOfLastSend;

  // Fills every field from the record and blinks the LED while the state is Connected (5),
  // shows it OFF otherwise.
  void showStatistics(const TClientSocketDeluxeStatisticsRec& statistics);
  // The name "(none)", state 0, zero counts and times; the LED stops.
  void clearStatistics();

 private:
  // The frame's designed places: the LED, the group beside it and its fields.
  void layOut();
};
