#include "shellkit/socket_status_frame.h"

#include <cmath>

#include "rtl/datetime.h"
#include "vcl/named_child.h"
#include "transport/socket_client_deluxe.h"

TframeSocketStatus::TframeSocketStatus(TComponent* AOwner) : TframeLEDWithStatus(AOwner) {
  grpSocketStatus = newNamedChild<TGroupBox>(this, this, "grpSocketStatus");
  grpSocketStatus->SetCaption("Socket Status");
  txtSocketName = newNamedChild<TEdit>(this, grpSocketStatus, "txtSocketName");
  lblCurrentStatus->SetParent(grpSocketStatus);
  segBufferedByteCountToSend =
      newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segBufferedByteCountToSend");
  segAvgSendThroughput =
      newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segAvgSendThroughput");
  segPendingByteCountToReceive =
      newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segPendingByteCountToReceive");
  segAvgReceiveThroughput =
      newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segAvgReceiveThroughput");
  segNumSendOperations =
      newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segNumSendOperations");
  segNumReceiveCalls = newNamedChild<TSegmentDisplay>(this, grpSocketStatus, "segNumReceiveCalls");
  lblTimeOfLastReceipt = newNamedChild<TLabel>(this, grpSocketStatus, "lblTimeOfLastReceipt");
  lblTimeOfLastSend = newNamedChild<TLabel>(this, grpSocketStatus, "lblTimeOfLastSend");

  setLEDColor(SOCKET_STATUS_LED_COLOR);
  setBlinkSpeed(SOCKET_STATUS_BLINK_SPEED);
}

void TframeSocketStatus::showStatistics(const TClientSocketDeluxeStatisticsRec& statistics) {
  txtSocketName->SetText(statistics.name);
  setStatusText(socketStateToString(statistics.state));
  segBufferedByteCountToSend->SetValue(statistics.bufferedByteCountToSend);
  segAvgSendThroughput->SetValue(std::llround(statistics.avgSendThroughput));
  segPendingByteCountToReceive->SetValue(statistics.pendingByteCountToReceive);
  segAvgReceiveThroughput->SetValue(std::llround(statistics.avgReceiveThroughput));
  lblTimeOfLastReceipt->SetCaption(DateTimeToStr(statistics.timeOfLastReceipt));
  lblTimeOfLastSend->SetCaption(DateTimeToStr(statistics.timeOfLastSend));
  segNumSendOperations->SetValue(statistics.numSendOperations);
  segNumReceiveCalls->SetValue(statistics.numReceiveCalls);
  setBlinking(statistics.state == wsConnected);
}

void TframeSocketStatus::clearStatistics() {
  TClientSocketDeluxeStatisticsRec none;
  clearSocketStatistics(none);
  none.name = "(none)";
  showStatistics(none);
}
