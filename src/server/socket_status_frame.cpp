/*
 * Shows one socket's statistics record as an LED, texts and numbers. The constructor builds the
 * controls inside one group box and sets the LED's look. showStatistics then overwrites the whole
 * display from a record, and clearStatistics sends an emptied record down that same path, so no
 * field keeps an old socket's value.
 */
#include "server/socket_status_frame.h"

#include <cmath>

#include "rtl/datetime.h"
#include "transport/socket_client_deluxe.h"

namespace {

// Owner and parent are passed separately because the owner governs the control's lifetime and the
// parent where it is shown: here the frame owns them all, while all but the group box sit inside
// that box.
template <class T>
T* newChild(TComponent* owner, TWinControl* parent, const char* name) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

}  // namespace

TframeSocketStatus::TframeSocketStatus(TComponent* AOwner) : TframeLEDWithStatus(AOwner) {
  grpSocketStatus = newChild<TGroupBox>(this, this, "grpSocketStatus");
  grpSocketStatus->SetCaption("Socket Status");
  txtSocketName = newChild<TEdit>(this, grpSocketStatus, "txtSocketName");
  // This label already exists when the body runs, so it is only moved, and only after the group
  // box has been made.
  lblCurrentStatus->SetParent(grpSocketStatus);
  segBufferedByteCountToSend =
      newChild<TSegmentDisplay>(this, grpSocketStatus, "segBufferedByteCountToSend");
  segAvgSendThroughput = newChild<TSegmentDisplay>(this, grpSocketStatus, "segAvgSendThroughput");
  segPendingByteCountToReceive =
      newChild<TSegmentDisplay>(this, grpSocketStatus, "segPendingByteCountToReceive");
  segAvgReceiveThroughput =
      newChild<TSegmentDisplay>(this, grpSocketStatus, "segAvgReceiveThroughput");
  segNumSendOperations = newChild<TSegmentDisplay>(this, grpSocketStatus, "segNumSendOperations");
  segNumReceiveCalls = newChild<TSegmentDisplay>(this, grpSocketStatus, "segNumReceiveCalls");
  lblTimeOfLastReceipt = newChild<TLabel>(this, grpSocketStatus, "lblTimeOfLastReceipt");
  lblTimeOfLastSend = newChild<TLabel>(this, grpSocketStatus, "lblTimeOfLastSend");

  setLEDColor(SOCKET_STATUS_LED_COLOR);
  setBlinkSpeed(SOCKET_STATUS_BLINK_SPEED);
}

void TframeSocketStatus::showStatistics(const TClientSocketDeluxeStatisticsRec& statistics) {
  txtSocketName->SetText(statistics.name);
  setStatusText(socketStateToString(statistics.state));
  segBufferedByteCountToSend->SetValue(statistics.bufferedByteCountToSend);
  // llround goes to the nearest whole number, halves away from zero, so an average of 1536.5 shows
  // as 1537.
  segAvgSendThroughput->SetValue(std::llround(statistics.avgSendThroughput));
  segPendingByteCountToReceive->SetValue(statistics.pendingByteCountToReceive);
  segAvgReceiveThroughput->SetValue(std::llround(statistics.avgReceiveThroughput));
  lblTimeOfLastReceipt->SetCaption(DateTimeToStr(statistics.timeOfLastReceipt));
  lblTimeOfLastSend->SetCaption(DateTimeToStr(statistics.timeOfLastSend));
  segNumSendOperations->SetValue(statistics.numSendOperations);
  segNumReceiveCalls->SetValue(statistics.numReceiveCalls);
  // Set on each call, so leaving wsConnected stops the blinking with the next record shown.
  setBlinking(statistics.state == wsConnected);
}

void TframeSocketStatus::clearStatistics() {
  TClientSocketDeluxeStatisticsRec none;
  clearSocketStatistics(none);
  // Follows the clearing so that the clearing cannot overwrite it.
  none.name = "(none)";
  showStatistics(none);
}
