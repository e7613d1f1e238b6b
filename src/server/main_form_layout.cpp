#include "server/main_form_layout.h"

#include "robot/rovio_send_commands_frame.h"
#include "server/main_hubrion_form.h"
#include "shellkit/recording_time_frame.h"
#include "shellkit/check_box_extended.h"
#include "shellkit/segment_display.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/named_child.h"
#include "vcl/stdctrls.h"

namespace {

constexpr int kFormWidth = 960;
constexpr int kFormHeight = 640;
constexpr int kPanelHeight = 33;
constexpr int kGap = 8;

// Puts c on the panel at left, centred in its height; the next control's left.
int placeOnPanel(TControl* c, TWinControl* panel, int left, int width, int height) {
  if (!c) return left;
  c->SetParent(panel);
  c->SetBounds(left, (kPanelHeight - height) / 2, width, height);
  return left + width + kGap;
}

}  // namespace

void layOutMainHubrion(TfrmMainHubrion& f) {
  f.SetClientWidth(kFormWidth);
  f.SetClientHeight(kFormHeight);

  // The command link's frame fills its tab.
  if (f.frameRovioSendCommands1) f.frameRovioSendCommands1->SetAlign(alClient);

  if (f.memoLog_cmdrequests_) {
    f.memoLog_cmdrequests_->SetParent(f.tabRemoteRequestsLog);
    f.memoLog_cmdrequests_->SetAlign(alClient);
    f.memoLog_cmdrequests_->SetScrollBars(ssVertical);
  }

  // The bottom button panel, above the errors indicator and the status bar.
  TPanel* panel = newNamedChild<TPanel>(&f, &f, "pnlBottomButtons");
  panel->SetCaption("");
  panel->SetHeight(kPanelHeight);
  panel->SetAlign(alBottom);
  int left = kGap;
  left = placeOnPanel(f.ledConnectedToRovio, panel, left, 13, 13);
  left = placeOnPanel(f.segRovioConnectionCountdown, panel, left, 40, 23);
  left = placeOnPanel(f.chkFullMemoryScanIsActive, panel, left, 170, 17);
  left = placeOnPanel(f.chkMic2RovSpkrOnSgAssigned, panel, left, 180, 17);
  left = placeOnPanel(f.chkSendStatusUpdates, panel, left, 150, 17);
  placeOnPanel(f.cmdForceCloseSendCmdsConnect, panel, left, 230, 25);

  // The recording row above it: the switch, the recording time and the recordings' folder.
  TPanel* recording = newNamedChild<TPanel>(&f, &f, "pnlRecording");
  recording->SetCaption("");
  recording->SetHeight(kPanelHeight);
  recording->SetAlign(alBottom);
  recording->SetTop(panel->Top() - kPanelHeight);
  left = placeOnPanel(f.switchRecordingOnOff_, recording, kGap, 170, 17);
  if (TControl* time = f.frameRecordingTime1)
    left = placeOnPanel(time, recording, left, time->Width(), time->Height());
  placeOnPanel(f.cmdShowRecordingsDir_, recording, left, 200, 25);
}
