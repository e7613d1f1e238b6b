#pragma once
// TframeEmoSearchParameters_123_: the "Search Parameters" group that shows the three
// process-wide search parameters (emotion, topic, sub-category), the same in every instance: a
// setter stores the value and every instance shows it at once (through its synchronizer).
// Threads: the GUI thread only (the values are process-wide, not guarded). It never calls the
// engine.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/messaging/object_synchronizer.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/label.h"

class TframeEmoSearchParameters_123_ : public TFrame, public virtual INeedSyncNotifications {
 public:
  RTL_CLASS_NAME(TframeEmoSearchParameters_123_, TFrame)
  explicit TframeEmoSearchParameters_123_(TComponent* AOwner);
  ~TframeEmoSearchParameters_123_() override;

  TGroupBox* grpSearchParameters;
  TPanel* pnlEmotion;
  TLabel* lblEmotionID;
  TLabel* lblTopic;
  TLabel* lblSubCat;

  // The process-wide values (0 and "" at the start); tags are trimmed.
  void setSearchEmotionID(int32_t emotionID);
  void setSearchSourceTag(const std::string& tag);
  void setSearchRefinedTag(const std::string& tag);
  static int32_t searchEmotionID();
  static std::string searchSourceTag();
  static std::string searchRefinedTag();

  void syncNotification(TObjectSynchronizer* sender) override;

 private:
  std::unique_ptr<TObjectSynchronizer> synchronizer_;
};
