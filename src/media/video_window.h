#pragma once
// TVideoWindow: the video window of a preview graph: a picture control that a page draws, and
// the renderer filter that is its base filter in the graph. Each picture the renderer receives on
// the streaming thread is kept as the newest one and shown on the GUI thread (queued there; a
// newer picture replaces one not yet shown), as the JPEG it is; bytes that are not a JPEG
// picture are counted and not shown. Black until the first picture; the last one stays shown
// when the graph stops.
//
// Threads: made, shown and freed on the GUI thread (a checker holds the GUI side to the thread
// that made it); the renderer's callback on the streaming thread, which only stores the picture
// and queues the showing.
// Never: the streaming thread never waits for the GUI thread and never touches the control.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/video_filters.h"
#include "plat/thread_checker.h"
#include "vcl/extctrls.h"

class TVideoWindow : public TImage {
 public:
  RTL_CLASS_NAME(TVideoWindow, TImage)
  explicit TVideoWindow(TComponent* AOwner);
  ~TVideoWindow() override;

  // The base filter of the window in a graph ("Video Window").
  TVideoRendererFilter* baseFilter() { return renderer_.get(); }
  // Pictures shown, and pictures received that were not JPEG pictures (not shown).
  int64_t picturesShown() const { return picturesShown_; }
  int64_t brokenPictures() const { return brokenPictures_; }
  // Pictures the renderer received, and those of them the admission refused (any thread).
  int64_t picturesReceived() const { return shared_->received.load(); }
  int64_t picturesDropped() const { return shared_->dropped.load(); }
  // Asked on the streaming thread for each picture received before it is kept: false drops it
  // (unset: every picture is kept). Set it while the graph is stopped.
  void setAdmission(std::function<bool()> admit) { shared_->admit = std::move(admit); }

 private:
  struct Shared {
    std::mutex lock;
    std::string pending;
    bool queued = false;
    bool alive = true;
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> dropped{0};
    std::function<bool()> admit;
  };
  void showPending();

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<TVideoRendererFilter> renderer_;
  int64_t picturesShown_ = 0;
  int64_t brokenPictures_ = 0;
  plat::ThreadChecker ownerThread_;
};
