#pragma once
// TframeDXChainInfo: shows one chain's buffer statistics (the active channels, the smallest and
// largest channel with their IDs, whether every channel holds the same), when its owner last
// filled it, the file the chain's file writer writes, a dropped-frame count the owner keeps and
// the owner's sound socket; "To Clipboard" copies the file name, "View Output Directory" opens
// its folder. The owner (the frame that embeds it) fills every field; the frame reads no chain.
//
// GUI thread only.
// Never: nothing here reaches a chain or its store.
#include <string>

#include "media/buffer_storage_collection.h"
#include "rtl/datetime.h"
#include "shellkit/segment_display.h"
#include "shellkit/socket_status_frame.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/label.h"

class TframeDXChainInfo : public TFrame {
 public:
  RTL_CLASS_NAME(TframeDXChainInfo, TFrame)
  explicit TframeDXChainInfo(TComponent* AOwner);

  TGroupBox* grpDXChainInfo;
  TLabel* lblNumActiveBuffers;
  TSegmentDisplay* segNumActiveBuffers;
  TLabel* lblMinBufCnt;
  TSegmentDisplay* segMinBufCnt;
  TLabel* lblMinBufferID;
  TEdit* txtMinBufferID;
  TLabel* lblMaxBufCnt;
  TSegmentDisplay* segMaxBufCnt;
  TLabel* lblMaxBufferID;
  TEdit* txtMaxBufferID;
  TCheckBox* chkHomogeneous;
  TLabel* lblLastUpdateCaption;
  TLabel* lblLastUpdate;
  TLabel* lblOutputFileCaption;
  // The file name in a read-only edit: a path is longer than the frame is wide, and an edit lets
  // a person scroll through all of it.
  TEdit* lblOutputFileName;
  TGroupBox* grpAudioQuality;
  TLabel* lblDroppedFrames;
  TSegmentDisplay* segDroppedFrames;
  TframeSocketStatus* frameSocketStatus;
  TButton* cmdToClipboard;
  TButton* cmdViewOutputDirectory;

  // The owner's fill of the counts and the time it filled them.
  void showCounts(const TBufStorCountExtendedRec& counts, TDateTime when);
  void cmdToClipboardClick(TObject* Sender);
  void cmdViewOutputDirectoryClick(TObject* Sender);
};
