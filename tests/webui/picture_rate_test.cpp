// A camera at 30 pictures a second, on the real clock: a thread of the test's own posts each
// picture to the GUI thread as a camera's reader does, and between them small messages that ask
// how long the loop takes to come to what is posted. The page is slower than the camera (it
// takes a picture at most ten times a second): the newest picture wins, what it skips is
// counted, and the loop keeps answering what is posted within 50 ms.
//
// Real time, on purpose: what is measured is the loop's latency. The measure is kept from
// flaking on a loaded machine by asserting what the design promises rather than what a quiet
// machine shows: every picture is either sent or counted as skipped (an exact count); the page
// gets the newest one last (exact); the messages posted are all answered, in order; and the
// latency bound holds for 95 in 100 of them (the rest may be the machine's, not the loop's: a
// thread the system does not run for a while), while none waits for as long as a second (a loop
// that fell behind would be late by ever more as the pictures keep coming).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/fn_thread.h"
#include "common/pumps.h"
#include "plat/clock.h"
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

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

constexpr UINT kPictureMessage = WM_APP + 1;  // wParam: the picture's number
constexpr UINT kProbeMessage = WM_APP + 2;
constexpr int kPictures = 90;              // three seconds of camera
constexpr int kProbesPerPicture = 3;       // a hundred a second besides the pictures
constexpr plat::Ticks kPageTakesMs = 100;  // the page takes a picture at most this often
constexpr plat::Ticks kBudgetMs = 50;
constexpr int kWidth = 320, kHeight = 240;

// The width of a decoded JPEG (its header says it exactly); 0 when it is none.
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

class PictureRateTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window_) DeallocateHWnd(window_);
    page_.reset();
    if (form_) FreeAndNil(form_);
    face_.reset();
    vcl::resetApplication();
  }

  // The GUI thread's real messages until done() holds or ms pass; the page takes what it got
  // once its own pace allows (each round, at most a millisecond apart).
  bool servePageUntil(const std::function<bool()>& done, int ms) {
    return hubtest::pumpMessagesUntil(
        [&] {
          pageTakes();
          return done();
        },
        ms, 1);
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
    latencies_.push_back(now >= posted ? now - posted : 0);
    ++answered_;
    if (m.Msg == kPictureMessage) {
      const int n = int(m.WParam);
      if (n != lastPicture_ + 1) outOfOrder_ = true;
      lastPicture_ = n;
      const auto b = pictureNumber(n);
      image_->Picture()->SetBitmap(b.get());
    }
  }

  std::unique_ptr<webui::WebFace> face_;
  TForm* form_ = nullptr;
  TImage* image_ = nullptr;
  int imageId_ = 0;
  std::unique_ptr<webuitest::PageClient> page_;
  HWND window_ = 0;
  size_t taken_ = 0;
  plat::Ticks lastTaken_ = 0;
  std::vector<plat::Ticks> latencies_;
  int answered_ = 0;
  int lastPicture_ = -1;
  bool outOfOrder_ = false;
};

TEST_F(PictureRateTest, ACameraAt30ASecondReachesASlowerPageNewestFirstAndTheLoopKeepsUp) {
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

  page_ = std::make_unique<webuitest::PageClient>(face_->server().port());
  page_->upgrade("/ws?token=" + face_->server().token());
  ASSERT_TRUE(servePageUntil([&] { return !page_->texts.empty(); }, 10000));
  const auto image = webuitest::findControl(page_->texts.front(), "imgVideo");
  ASSERT_FALSE(image.is_null());
  imageId_ = image["id"].get<int>();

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
  const bool all = servePageUntil([&] { return answered_ == posts; }, 30000);
  camera.WaitFor();
  ASSERT_TRUE(all) << answered_ << " of " << posted.load() << " posted messages answered";
  EXPECT_FALSE(outOfOrder_);
  EXPECT_EQ(lastPicture_, kPictures - 1);
  const bool newest = servePageUntil(
      [&] {
        return !page_->binaries.empty() && taken_ == page_->binaries.size() &&
               jpegWidth(page_->binaries.back().substr(4)) == kWidth + kPictures - 1;
      },
      10000);
  EXPECT_TRUE(newest) << "the page's last picture is " << page_->binaries.size() << " of "
                      << kPictures << ", "
                      << (page_->binaries.empty() ? 0 : jpegWidth(page_->binaries.back().substr(4)))
                      << " pixels wide";

  // Every picture was either sent or counted as skipped; the slower page skipped most.
  const int64_t sent = int64_t(page_->binaries.size());
  const int64_t skipped = face_->bridge().skippedPictures();
  EXPECT_EQ(sent + skipped, kPictures) << sent << " sent, " << skipped << " skipped";
  EXPECT_GT(skipped, kPictures / 2);
  // Each sent picture is a newer one than the one before it.
  for (size_t i = 1; i < page_->binaries.size(); ++i)
    EXPECT_GT(jpegWidth(page_->binaries[i].substr(4)), jpegWidth(page_->binaries[i - 1].substr(4)))
        << "picture " << i;

  std::vector<plat::Ticks> sorted = latencies_;
  std::sort(sorted.begin(), sorted.end());
  const plat::Ticks p50 = sorted[sorted.size() / 2];
  const plat::Ticks p95 = sorted[sorted.size() * 95 / 100];
  const plat::Ticks worst = sorted.back();
  std::printf("loop latency over %zu posted messages: median %llu ms, 95th %llu ms, worst %llu ms;"
              " %lld pictures sent, %lld skipped\n",
              sorted.size(), (unsigned long long)p50, (unsigned long long)p95,
              (unsigned long long)worst, (long long)sent, (long long)skipped);
  // The loop's real-time budget holds for the program as built; a sanitizer's instrumentation
  // slows every copy of a picture several times over, so those builds check the counts only.
  if (!kSanitizedBuild) {
    EXPECT_LT(p95, kBudgetMs);
    EXPECT_LT(worst, plat::Ticks(1000));
  }
}

}  // namespace
