/*
 * Passes the newest picture from the streaming thread to the GUI thread through one slot behind a
 * lock. The renderer callback fills the slot and queues a showing unless one is waiting;
 * showPending empties the slot and decodes outside the lock. The queued call holds the shared
 * block itself, so it can still find out that the window has gone.
 */
#include "media/video_window.h"

#include "plat/messages.h"
#include "vcl/graphics.h"
#include "vcl/jpeg_image.h"

TVideoWindow::TVideoWindow(TComponent* AOwner)
    : TImage(AOwner),
      shared_(std::make_shared<Shared>()),
      renderer_(std::make_unique<TVideoRendererFilter>("Video Window")) {
  SetColor(clBlack);
  renderer_->OnPicture = [this, shared = shared_](const uint8_t* bytes, int32_t length) {
    ++shared->received;
    if (shared->admit && !shared->admit()) {
      ++shared->dropped;
      return;
    }
    std::lock_guard<std::mutex> g(shared->lock);
    shared->pending.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    // Three pictures arriving before the GUI thread runs give one showing, of the third.
    if (shared->queued || !shared->alive) return;
    shared->queued = true;
    plat::QueueOnMainThread([this, shared] {
      {
        std::lock_guard<std::mutex> g2(shared->lock);
        if (!shared->alive) return;
      }
      showPending();
    });
  };
}

TVideoWindow::~TVideoWindow() {
  std::lock_guard<std::mutex> g(shared_->lock);
  shared_->alive = false;
}

void TVideoWindow::showPending() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string picture;
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    picture.swap(shared_->pending);
    shared_->queued = false;
  }
  if (picture.empty()) return;
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromBytes(picture);
  } catch (const EInvalidGraphic&) {
    ++brokenPictures_;
    return;
  }
  Picture()->SetGraphic(&jpeg);
  ++picturesShown_;
}
