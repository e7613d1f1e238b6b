/*
 * Shows three search values in a captioned group and lets callers change them. The values live in
 * file-scope variables, not in the frame, so a setter writes the variable and then calls sync on
 * its own synchronizer. That leads to syncNotification, which rereads all three variables and
 * repaints the labels and the emotion panel.
 */
#include "headset/frame_emo_search_parameters.h"

#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_plimsy_meters.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

// Zero means no emotion is chosen; syncNotification tests for it before asking for a name.
int32_t gEmotionID = 0;
std::string gSourceTag;
std::string gRefinedTag;

std::string shown(const std::string& text) { return text.empty() ? "(none)" : text; }

}  // namespace

TframeEmoSearchParameters_123_::TframeEmoSearchParameters_123_(TComponent* AOwner)
    : TFrame(AOwner) {
  SetWidth(260);
  SetHeight(90);
  grpSearchParameters = newNamedChild<TGroupBox>(this, this, "grpSearchParameters");
  grpSearchParameters->SetCaption("Search Parameters");
  grpSearchParameters->SetAlign(alClient);
  const char* captions[] = {"Emotion ID:", "Topic:", "Sub-cat:"};
  // Rows are 22 pixels apart, so the captions sit at tops 18, 40 and 62, the last two level with
  // lblTopic and lblSubCat.
  for (int i = 0; i < 3; ++i) {
    auto* caption =
        newNamedChild<TLabel>(this, grpSearchParameters, "lblCaption" + IntToStr(i + 1));
    caption->SetCaption(captions[i]);
    caption->SetBounds(8, 18 + i * 22, 70, 13);
  }
  pnlEmotion = newNamedChild<TPanel>(this, grpSearchParameters, "pnlEmotion");
  pnlEmotion->SetBounds(84, 14, 160, 20);
  pnlEmotion->SetCaption("");
  lblEmotionID = newNamedChild<TLabel>(this, pnlEmotion, "lblEmotionID");
  lblEmotionID->SetAutoSize(false);
  lblEmotionID->SetBounds(4, 3, 150, 13);
  lblTopic = newNamedChild<TLabel>(this, grpSearchParameters, "lblTopic");
  lblTopic->SetAutoSize(false);
  lblTopic->SetBounds(84, 40, 160, 13);
  lblSubCat = newNamedChild<TLabel>(this, grpSearchParameters, "lblSubCat");
  lblSubCat->SetAutoSize(false);
  lblSubCat->SetBounds(84, 62, 160, 13);
  // Comes after the labels exist, because the notification writes to them. The direct call fills a
  // new frame with values set earlier through another instance.
  synchronizer_ = std::make_unique<TObjectSynchronizer>(this);
  syncNotification(synchronizer_.get());
}

TframeEmoSearchParameters_123_::~TframeEmoSearchParameters_123_() = default;

int32_t TframeEmoSearchParameters_123_::searchEmotionID() { return gEmotionID; }
std::string TframeEmoSearchParameters_123_::searchSourceTag() { return gSourceTag; }
std::string TframeEmoSearchParameters_123_::searchRefinedTag() { return gRefinedTag; }

void TframeEmoSearchParameters_123_::setSearchEmotionID(int32_t emotionID) {
  emotionIDToString(emotionID);  // an invalid ID raises before anything changes
  gEmotionID = emotionID;
  synchronizer_->sync();
}

void TframeEmoSearchParameters_123_::setSearchSourceTag(const std::string& tag) {
  // A tag of blanks only becomes empty here and is therefore shown as "(none)".
  gSourceTag = Trim(tag);
  synchronizer_->sync();
}

void TframeEmoSearchParameters_123_::setSearchRefinedTag(const std::string& tag) {
  gRefinedTag = Trim(tag);
  synchronizer_->sync();
}

void TframeEmoSearchParameters_123_::syncNotification(TObjectSynchronizer*) {
  lblEmotionID->SetCaption(gEmotionID == 0 ? "(none)" : emotionIDToString(gEmotionID));
  pnlEmotion->SetColor(emotionIDToTColor(gEmotionID));
  lblTopic->SetCaption(shown(gSourceTag));
  lblSubCat->SetCaption(shown(gRefinedTag));
}
