/*
 * Builds a group of read-outs and fills them from one statistics record. The constructor creates
 * the controls, then layOut places them. showStatistics writes all the fields, and clearStatistics
 * passes it a cleared record, so both go the same way. The frame does not keep the record; the
 * controls hold what was shown last.
 */
#include "shellkit/socket_status_frame.h"

#include <cmath>

#include "rtl/datetime.h"
#include "vcl/named_child.h"
#include "transport/socket_client_deluxe.h"

TframeSocketStatus::TframeSocketStatus(TComponent* AOwner) : TframeLEDWithStatus(AOwner) {
  grpSocketStatus = newNamedChild<TGroupBox>(this, this, "grpSocketStatus");
  grpSocketStatus->SetCaption("Socket Status");
  txtSocketName = newNamedChild<TEdit>(this, grpSocketStatus, "txtSocketName");
  // The base frame supplies this label; once it is in the group, the bounds given in layOut count
  // from the group's corner.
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

  // Must follow the creation of all the controls: layOut uses every pointer, and the fields have
  // no initial value.
  layOut();
  setLEDColor(SOCKET_STATUS_LED_COLOR);
  setBlinkSpeed(SOCKET_STATUS_BLINK_SPEED);
}

void TframeSocketStatus::layOut() {
  // The LED at the top left, the group beside it, filling the frame as the frame grows.
  SetBounds(0, 0, 328, 190);
  // 22 + 306 = 328, the frame's width, and the heights are equal, so the group ends at the frame's
  // right and bottom edges.
  grpSocketStatus->SetBounds(22, 0, 306, 190);
  grpSocketStatus->SetAnchors(akLeft | akTop | akRight | akBottom);
  txtSocketName->SetBounds(8, 18, 200, 21);
  lblCurrentStatus->SetAutoSize(false);
  lblCurrentStatus->SetBounds(8, 44, 290, 13);
  // The six counts in two rows of three.
  TSegmentDisplay* const counts[] = {segBufferedByteCountToSend,   segAvgSendThroughput,
                                     segNumSendOperations,         segPendingByteCountToReceive,
                                     segAvgReceiveThroughput,      segNumReceiveCalls};
  // i % 3 gives the column and i / 3 the row: i = 4 is placed at left 8 + 96 = 104 and top 64 + 30
  // = 94. A step of 96 with a width of 88 leaves gaps of 8.
  for (int i = 0; i < 6; ++i) counts[i]->SetBounds(8 + (i % 3) * 96, 64 + (i / 3) * 30, 88, 22);
  for (TLabel* l : {lblTimeOfLastSend, lblTimeOfLastReceipt}) l->SetAutoSize(false);
  lblTimeOfLastSend->SetBounds(8, 128, 290, 13);
  lblTimeOfLastReceipt->SetBounds(8, 148, 290, 13);
}

void TframeSocketStatus::showStatistics(const TClientSocketDeluxeStatisticsRec& statistics) {
  txtSocketName->SetText(statistics.name);
  setStatusText(socketStateToString(statistics.state));
  segBufferedByteCountToSend->SetValue(statistics.bufferedByteCountToSend);
  // Rounded to the nearest whole number, halves away from zero: 12.5 shows as 13.
  segAvgSendThroughput->SetValue(std::llround(statistics.avgSendThroughput));
  segPendingByteCountToReceive->SetValue(statistics.pendingByteCountToReceive);
  segAvgReceiveThroughput->SetValue(std::llround(statistics.avgReceiveThroughput));
  lblTimeOfLastReceipt->SetCaption(DateTimeToStr(statistics.timeOfLastReceipt));
  lblTimeOfLastSend->SetCaption(DateTimeToStr(statistics.timeOfLastSend));
  segNumSendOperations->SetValue(statistics.numSendOperations);
  segNumReceiveCalls->SetValue(statistics.numReceiveCalls);
  // Set on every call, so the first record with another state ends the blinking.
  setBlinking(statistics.state == wsConnected);
}

void TframeSocketStatus::clearStatistics() {
  TClientSocketDeluxeStatisticsRec none;
  clearSocketStatistics(none);
  none.name = "(none)";
  showStatistics(none);
}
