/*
 * Lays out a read-only panel and copies values into it when its owner calls. The constructor
 * builds the controls through three small helpers that fix the common sizes, then widens or
 * narrows single labels where the default does not fit. showCounts overwrites the statistics and
 * the time together, while the file name, dropped frames and socket status are left for the owner
 * to set through the public controls. Both buttons work from the file name shown at the moment of
 * the click.
 */
#include "media/chain_info_frame.h"

#include "foundation/system/shell_open.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"
#include "vcl/clipboard.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

// The frame is passed as owner and the group box as parent, so left and top count from the group
// box's corner. Every caption starts 150 wide; callers set another width afterwards where a
// neighbour is close or the text is long.
TLabel* caption(TComponent* owner, TWinControl* parent, const std::string& name,
                const std::string& text, int left, int top) {
  auto* l = newNamedChild<TLabel>(owner, parent, name);
  l->SetCaption(text);
  // A label keeps the place it is given: its text is measured by the face that draws it.
  l->SetAutoSize(false);
  l->SetBounds(left, top, 150, 13);
  return l;
}

TSegmentDisplay* segment(TComponent* owner, TWinControl* parent, const std::string& name, int left,
                         int top) {
  auto* s = newNamedChild<TSegmentDisplay>(owner, parent, name);
  s->SetBounds(left, top, 57, 22);
  return s;
}

// Read-only, so the text can be selected and scrolled but not typed over; code can still set it.
TEdit* idEdit(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top) {
  auto* e = newNamedChild<TEdit>(owner, parent, name);
  e->SetBounds(left, top, 250, 21);
  e->SetReadOnly(true);
  return e;
}

}  // namespace

TframeDXChainInfo::TframeDXChainInfo(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 560, 430);
  grpDXChainInfo = newNamedChild<TGroupBox>(this, this, "grpDXChainInfo");
  grpDXChainInfo->SetCaption("DXChain Info: ");
  grpDXChainInfo->SetBounds(4, 4, 552, 422);
  lblNumActiveBuffers =
      caption(this, grpDXChainInfo, "lblNumActiveBuffers", "Num. Active Audio Buffers", 8, 24);
  segNumActiveBuffers = segment(this, grpDXChainInfo, "segNumActiveBuffers", 160, 20);
  lblMinBufCnt = caption(this, grpDXChainInfo, "lblMinBufCnt", "Min. Buf Cnt", 8, 54);
  segMinBufCnt = segment(this, grpDXChainInfo, "segMinBufCnt", 160, 50);
  lblMinBufferID = caption(this, grpDXChainInfo, "lblMinBufferID", "Buffer ID", 224, 54);
  // At the default 150 the label would run from 224 to 374, across the edit that starts at 280; 50
  // ends it at 274.
  lblMinBufferID->SetWidth(50);
  txtMinBufferID = idEdit(this, grpDXChainInfo, "txtMinBufferID", 280, 50);
  lblMaxBufCnt = caption(this, grpDXChainInfo, "lblMaxBufCnt", "Max. Buf Cnt", 8, 84);
  segMaxBufCnt = segment(this, grpDXChainInfo, "segMaxBufCnt", 160, 80);
  lblMaxBufferID = caption(this, grpDXChainInfo, "lblMaxBufferID", "Buffer ID", 224, 84);
  lblMaxBufferID->SetWidth(50);
  txtMaxBufferID = idEdit(this, grpDXChainInfo, "txtMaxBufferID", 280, 80);
  chkHomogeneous = newNamedChild<TCheckBox>(this, grpDXChainInfo, "chkHomogeneous");
  chkHomogeneous->SetCaption("All buffer counts are the same across channels");
  chkHomogeneous->SetBounds(8, 110, 300, 17);
  // Disabled so that a user cannot toggle it; showCounts still sets the tick.
  chkHomogeneous->SetEnabled(false);
  lblLastUpdateCaption = caption(this, grpDXChainInfo, "lblLastUpdateCaption", "Last update", 8, 136);
  lblLastUpdate = caption(this, grpDXChainInfo, "lblLastUpdate", "", 160, 136);
  lblLastUpdate->SetWidth(200);
  lblOutputFileCaption = caption(this, grpDXChainInfo, "lblOutputFileCaption",
                                 "File Writer Output File Name (configured)", 8, 158);
  lblOutputFileCaption->SetWidth(250);
  lblOutputFileName = idEdit(this, grpDXChainInfo, "lblOutputFileName", 8, 174);
  lblOutputFileName->SetWidth(536);
  // Placeholder until the owner sets a path. It has no directory part, so View Output Directory
  // answers it with the warning box.
  lblOutputFileName->SetCaption("(none)");
  grpAudioQuality = newNamedChild<TGroupBox>(this, grpDXChainInfo, "grpAudioQuality");
  grpAudioQuality->SetCaption("Audio Quality");
  grpAudioQuality->SetBounds(8, 196, 200, 52);
  lblDroppedFrames = caption(this, grpAudioQuality, "lblDroppedFrames", "Dropped Frames", 8, 24);
  // This label sits in the inner group box, where its coordinates start afresh. A width of 90 ends
  // it at 98, clear of the display at 110.
  lblDroppedFrames->SetWidth(90);
  segDroppedFrames = segment(this, grpAudioQuality, "segDroppedFrames", 110, 20);
  frameSocketStatus = newNamedChild<TframeSocketStatus>(this, grpDXChainInfo, "frameSocketStatus");
  // Ends at 544 across, level with the right edge of the file name edit, and at 386 down, just
  // above the buttons at 390.
  frameSocketStatus->SetBounds(216, 196, 328, 190);
  cmdToClipboard = newNamedChild<TButton>(this, grpDXChainInfo, "cmdToClipboard");
  cmdToClipboard->SetCaption("To Clipboard");
  cmdToClipboard->SetBounds(8, 390, 97, 25);
  cmdToClipboard->OnClick = EventOf(this, &TframeDXChainInfo::cmdToClipboardClick);
  cmdViewOutputDirectory = newNamedChild<TButton>(this, grpDXChainInfo, "cmdViewOutputDirectory");
  cmdViewOutputDirectory->SetCaption("View Output Directory");
  cmdViewOutputDirectory->SetBounds(112, 390, 150, 25);
  cmdViewOutputDirectory->OnClick = EventOf(this, &TframeDXChainInfo::cmdViewOutputDirectoryClick);
}

// Replaces every statistic from one record, so the fields shown belong to the same snapshot. The
// time is the caller's, not the clock's at the moment of drawing.
void TframeDXChainInfo::showCounts(const TBufStorCountExtendedRec& counts, TDateTime when) {
  segNumActiveBuffers->SetValue(counts.numActiveDataBuffers);
  segMinBufCnt->SetValue(counts.minDataBufferCount);
  txtMinBufferID->SetText(counts.channelIDOfMin);
  segMaxBufCnt->SetValue(counts.maxDataBufferCount);
  txtMaxBufferID->SetText(counts.channelIDOfMax);
  chkHomogeneous->SetChecked(counts.homogeneousDataBufferCounts);
  lblLastUpdate->SetCaption(DateTimeToStr(when));
}

void TframeDXChainInfo::cmdToClipboardClick(TObject*) {
  // Copies the text exactly as shown, without trimming, so the "(none)" placeholder is copied too.
  Clipboard()->SetAsText(lblOutputFileName->Caption());
}

void TframeDXChainInfo::cmdViewOutputDirectoryClick(TObject*) {
  // Only the folder has to exist, not the file: "c:\temp\out.wav" gives "c:\temp", which is then
  // checked. Surrounding blanks are trimmed first because they would become part of the path.
  const std::string directory = ExtractFileDir(Trim(lblOutputFileName->Caption()));
  // A name without a folder gives an empty string, which goes straight to the warning without a
  // disk check.
  if (!directory.empty() && DirectoryExists(directory)) {
    shellOpenWithParameters("explorer", directory);
    return;
  }
  vcl::dialogs()->messageBox(0, "Invalid directory: " + directory + ".", "File directory error",
                             MB_OK | MB_ICONWARNING);
}
