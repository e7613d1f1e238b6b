#include "webui/support/camera_scenario.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "common/fn_thread.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "vcl/application.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "webui/support/page_client.h"
#include "webui/web_face.h"
// After the plat layer's headers, whose TRUE and FALSE it must not hide.
#include <jpeglib.h>

namespace webuitest {
namespace {

constexpr UINT kPictureMessage = WM_APP + 1;  // wParam: the picture's number
constexpr UINT kProbeMessage = WM_APP + 2;
constexpr int kPictures = kCameraScenarioPictures;
constexpr int kProbesPerPicture = 3;       // a hundred a second besides the pictures
constexpr plat::Ticks kPageTakesMs = 100;  // the page takes a picture at most this often
constexpr int kWidth = kCameraScenarioWidth, kHeight = 240;

// Picture n: a camera's size, n pixels wider (so the page's copy tells which it is), a moving
// gradient (so the JPEG has work to do).
std::unique_ptr<TBitmap> pictureNumber(int n) {
  auto b = std::make_unique<TBitmap>(kWidth + n, kHeight, pf32bit);
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = b->ScanLine32(y);
    for (int x = 0; x < kWidth + n; ++x)
      row[x] = uint32_t((x + n * 4) & 0xFF) << 16 | uint32_t((y + n) & 0xFF) << 8 | 0x40;
  }
  return b;
}

class Scenario {
 public:
  ~Scenario() {
    if (window_) DeallocateHWnd(window_);
    page_.reset();
    if (form_) FreeAndNil(form_);
    face_.reset();
    vcl::resetApplication();
  }

  CameraScenarioResult run() {
    face_ = std::make_unique<webui::WebFace>();
    face_->start();
    form_ = Construct<TForm>(nullptr);
    form_->SetName("frmCamera");
    form_->SetBounds(0, 0, 700, 560);
    auto* panel = new TPanel(form_);
    panel->SetName("pnlVideo");
    panel->SetParent(form_);
    panel->SetBounds(0, 0, 640, 480);
    image_ = new TImage(form_);
    image_->SetName("imgVideo");
    image_->SetParent(panel);
    image_->SetBounds(0, 0, 640, 480);
    form_->Show();
    window_ = AllocateHWnd([this](TMessage& m) { onMessage(m); });

    page_ = std::make_unique<PageClient>(face_->server().port());
    page_->upgrade("/ws?token=" + face_->server().token());
    if (!serveThePageUntil([&] { return !page_->texts.empty(); }, plat::deadlineAfter(10000)))
      return r_;
    const auto image = findControl(page_->texts.front(), "imgVideo");
    if (image.is_null()) return r_;
    imageId_ = image["id"].get<int>();
    r_.pageConnected = true;

    // The camera's thread: a picture every 1/30 s, each due time taken from the start (a late
    // wake does not shift the ones after it), and probes between the pictures.
    const int posts = kPictures * (kProbesPerPicture + 1);
    std::atomic<int> posted{0};
    const HWND to = window_;
    hubtest::TFnThread camera([&] {
      const plat::Ticks start = plat::clock().ticks();
      for (int i = 0; i < posts; ++i) {
        const plat::Ticks due = start + plat::Ticks(i) * 1000 / (30 * (kProbesPerPicture + 1));
        const plat::Ticks now = plat::clock().ticks();
        if (due > now) plat::clock().sleep(due - now);
        const bool picture = i % (kProbesPerPicture + 1) == 0;
        PostMessage(to, picture ? kPictureMessage : kProbeMessage,
                    WPARAM(i / (kProbesPerPicture + 1)), LPARAM(plat::clock().ticks()));
        posted.fetch_add(1);
      }
    });
    camera.Start();
    // All answered, then the page takes what is left until the newest picture has come.
    r_.allAnswered = serveThePageUntil([&] { return r_.answered == posts; }, plat::deadlineAfter(30000));
    camera.WaitFor();
    r_.posted = posted.load();
    r_.newestReachedThePage = serveThePageUntil(
        [&] {
          return !page_->binaries.empty() && taken_ == page_->binaries.size() &&
                 jpegWidth(page_->binaries.back().substr(4)) == kWidth + kPictures - 1;
        },
        plat::deadlineAfter(10000));
    for (const std::string& b : page_->binaries) r_.sentWidths.push_back(jpegWidth(b.substr(4)));
    r_.skipped = face_->bridge().skippedPictures();
    return r_;
  }

 private:
  // Pumps the GUI thread on the real clock until done() holds or the deadline passes; the page
  // takes what it got once its own pace allows.
  bool serveThePageUntil(const std::function<bool()>& done, plat::Ticks deadline) {
    while (true) {
      plat::ProcessPendingMessages();
      pageTakes();
      if (done()) return true;
      const plat::Ticks now = plat::clock().ticks();
      if (now >= deadline) return false;
      plat::Ticks wait = deadline - now;
      if (page_ && page_->binaries.size() > taken_)
        wait = std::min(wait, lastTaken_ + kPageTakesMs > now ? lastTaken_ + kPageTakesMs - now
                                                              : plat::Ticks(0));
      MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(wait), QS_ALLINPUT);
    }
  }

  // The page acknowledges the picture it got, at most once in kPageTakesMs.
  void pageTakes() {
    if (!page_ || page_->binaries.size() <= taken_) return;
    const plat::Ticks now = plat::clock().ticks();
    if (taken_ && now < lastTaken_ + kPageTakesMs) return;
    taken_ = page_->binaries.size();
    lastTaken_ = now;
    page_->sendJson({{"t", "ack"}, {"id", imageId_}});
  }

  void onMessage(TMessage& m) {
    if (m.Msg != kPictureMessage && m.Msg != kProbeMessage) return;
    const plat::Ticks now = plat::clock().ticks();
    const auto posted = plat::Ticks(m.LParam);
    r_.latencies.push_back(now >= posted ? now - posted : 0);
    ++r_.answered;
    if (m.Msg == kPictureMessage) {
      const int n = int(m.WParam);
      if (n != r_.lastPicture + 1) r_.outOfOrder = true;
      r_.lastPicture = n;
      const auto b = pictureNumber(n);
      image_->Picture()->SetBitmap(b.get());
    }
  }

  std::unique_ptr<webui::WebFace> face_;
  TForm* form_ = nullptr;
  TImage* image_ = nullptr;
  int imageId_ = 0;
  std::unique_ptr<PageClient> page_;
  HWND window_ = 0;
  size_t taken_ = 0;
  plat::Ticks lastTaken_ = 0;
  CameraScenarioResult r_;
};

}  // namespace

int jpegWidth(const std::string& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  const int width =
      jpeg_read_header(&cinfo, boolean(1)) == JPEG_HEADER_OK ? int(cinfo.image_width) : 0;
  jpeg_destroy_decompress(&cinfo);
  return width;
}

CameraScenarioResult runCameraScenario() {
  Scenario s;
  return s.run();
}

}  // namespace webuitest
