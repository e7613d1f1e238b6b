// The test run's compressor choice: the modal form a person answers (the build's compressors in
// the table's order with their descriptions, the quality and key-frame controls only where the
// chosen compressor takes them), the options record it answers, the choice set on the AVI
// writer (the video-only file's stream handler is the chosen one), Cancel setting nothing, and
// the writer's own refusals kept.
#include "moviemaker/compressor_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "common/virtual_time.h"
#include "media/avi_results.h"
#include "media/avi_stream_headers.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice_form.h"
#include "moviemaker/support/movie_files.h"
#include "plat/messages.h"
#include "plat/paths.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/label.h"
#include "vcl/track_bar.h"

namespace {

using namespace movietest;

constexpr int kChoiceWidth = 64, kChoiceHeight = 48;

// The choice form showing modally now, or null.
TfrmCompressorChoice* shownChoice() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<TfrmCompressorChoice*>(Screen->Forms(i)))
      if (form->IsShowingModal()) return form;
  return nullptr;
}

class CompressorChoice : public ::testing::Test {
 protected:
  void TearDown() override { vcl::resetApplication(); }
  // The person's answer, given once the form shows modally.
  void whenShown(std::function<void(TfrmCompressorChoice&)> answer) {
    plat::QueueOnMainThread([this, answer] {
      TfrmCompressorChoice* form = shownChoice();
      ASSERT_NE(form, nullptr);
      seen_ = true;
      answer(*form);
    });
  }
  // The person picks the compressor of this index (as the list's selection is made).
  static void pick(TfrmCompressorChoice& form, int index) {
    form.cboCompressor->SetItemIndex(index);
    if (form.cboCompressor->OnChange) form.cboCompressor->OnChange(form.cboCompressor);
  }

  hubtest::VirtualTime clock_;
  bool seen_ = false;
};

TEST_F(CompressorChoice, TheVideoFormOffersTheBuildsCompressorsAndTheControlsEachTakes) {
  struct Case {
    int index;
    const char* item;
    bool quality, keyFrames;
  };
  const Case cases[] = {{0, "Uncompressed (DIB )", false, false},
                        {1, "Motion JPEG (MJPG)", true, false},
                        {2, "MPEG-4 Part 2 (XVID)", true, true}};
  TfrmCompressorChoice* form =
      Construct<TfrmCompressorChoice>(Application, TCompressorChoiceKind::Video);
  EXPECT_EQ(form->Caption(), VIDEO_COMPRESSOR_CHOICE_CAPTION);
  ASSERT_EQ(form->cboCompressor->Items()->Count(), 3);
  EXPECT_EQ(form->cboCompressor->ItemIndex(), 0);
  for (const Case& c : cases) {
    pick(*form, c.index);
    EXPECT_EQ(form->cboCompressor->Items()->Strings(c.index), c.item);
    EXPECT_EQ(form->lblDescription->Caption(),
              videoCompressors()[size_t(c.index)].description);
    EXPECT_EQ(form->trkQuality->Enabled(), c.quality) << c.item;
    EXPECT_EQ(form->chkKeyFrameEvery->Enabled(), c.keyFrames) << c.item;
    EXPECT_EQ(form->txtKeyFrameEvery->Enabled(), c.keyFrames) << c.item;
  }
}

TEST_F(CompressorChoice, TheChosenOptionsAreWhatTheFormShows) {
  struct Case {
    const char* what;
    int index, quality;
    bool tick;
    const char* every;
    FOURCC handler;
    uint32_t dwQuality, dwKeyFrameEvery, dwFlags;
  };
  const uint32_t valid = AVICOMPRESSF_VALID, keys = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
  const Case cases[] = {
      {"uncompressed: no quality, no key frames", 0, 40, true, "15", FOURCC_DIB, 0, 0, valid},
      {"motion JPEG: quality only", 1, 40, true, "15", mmioFOURCC('M', 'J', 'P', 'G'), 4000, 0,
       valid},
      {"XVID ticked", 2, 100, true, " 30 ", mmioFOURCC('X', 'V', 'I', 'D'), 10000, 30, keys},
      {"XVID unticked", 2, 0, false, "30", mmioFOURCC('X', 'V', 'I', 'D'), 0, 0, valid},
      {"XVID blank", 2, 75, true, "", mmioFOURCC('X', 'V', 'I', 'D'), 7500, 0, valid},
      {"XVID zero", 2, 75, true, "0", mmioFOURCC('X', 'V', 'I', 'D'), 7500, 0, valid},
  };
  TfrmCompressorChoice* form =
      Construct<TfrmCompressorChoice>(Application, TCompressorChoiceKind::Video);
  for (const Case& c : cases) {
    pick(*form, c.index);
    form->trkQuality->SetPosition(c.quality);
    form->chkKeyFrameEvery->SetChecked(c.tick);
    form->txtKeyFrameEvery->SetText(c.every);
    const AVICOMPRESSOPTIONS o = form->chosenOptions();
    EXPECT_EQ(o.fccType, streamtypeVIDEO) << c.what;
    EXPECT_EQ(o.fccHandler, c.handler) << c.what;
    EXPECT_EQ(o.dwQuality, c.dwQuality) << c.what;
    EXPECT_EQ(o.dwKeyFrameEvery, c.dwKeyFrameEvery) << c.what;
    EXPECT_EQ(o.dwFlags, c.dwFlags) << c.what;
    EXPECT_TRUE(o.format.empty() && o.parms.empty()) << c.what;
  }
}

TEST_F(CompressorChoice, AChosenVideoCompressorIsSetOnTheWriter) {
  const std::string movie = hubtest::testTempPath("movie.avi");
  const BITMAPINFOHEADER header = frameHeader(kChoiceWidth, kChoiceHeight);
  AVICOMPRESSOPTIONS options;
  options.dwQuality = 1234;  // zeroed before the person is asked
  {
    TAviWriterWithCompression writer(movie, pcmFormat(), 0);
    whenShown([](TfrmCompressorChoice& form) {
      pick(form, 1);
      form.btnOK->Click();
    });
    ASSERT_EQ(chooseVideoCompressor(writer, 0, header, options, 1000, 15), AVIERR_OK);
    EXPECT_TRUE(seen_);
    EXPECT_EQ(shownChoice(), nullptr);
    EXPECT_EQ(options.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(options.dwQuality, 7500u);
    // Set already: the writer refuses a second compressor, as for options from a file.
    EXPECT_EQ(writer.setVideoCompression(options, header, 1000, 15), AVIERR_COMPRESSOR);
    const std::vector<uint8_t> frame = syntheticFrame(kChoiceWidth, kChoiceHeight, 0);
    ASSERT_EQ(writer.addVideoFrame(header, header.biSizeImage, 1000, 15, frame.data()),
              AVIERR_OK);
  }
  std::vector<TAviStreamHeader> streams;
  ASSERT_TRUE(readAviStreamHeaders(ChangeFileExt(movie, ".videoonly.avi"), streams));
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(double(streams[0].dwRate) / streams[0].dwScale, 15.0);
}

TEST_F(CompressorChoice, CancelOrTheCloseButtonSetsNothing) {
  const BITMAPINFOHEADER header = frameHeader(kChoiceWidth, kChoiceHeight);
  const std::function<void(TfrmCompressorChoice&)> answers[] = {
      [](TfrmCompressorChoice& form) { form.btnCancel->Click(); },
      [](TfrmCompressorChoice& form) { form.Close(); },
  };
  for (const auto& answer : answers) {
    TAviWriterWithCompression writer(hubtest::testTempPath("movie.avi"), pcmFormat(), 0);
    AVICOMPRESSOPTIONS options;
    whenShown([answer](TfrmCompressorChoice& form) {
      pick(form, 2);
      answer(form);
    });
    EXPECT_EQ(chooseVideoCompressor(writer, 0, header, options, 1000, 15), AVIERR_USERABORT);
    EXPECT_EQ(options.fccHandler, 0u);
    whenShown([](TfrmCompressorChoice& form) { form.btnCancel->Click(); });
    EXPECT_EQ(chooseAudioCompressor(writer, 0, pcmFormat(), options), AVIERR_USERABORT);
    // Nothing was set: options from a file still can be.
    AVICOMPRESSOPTIONS audio;
    audio.fccType = streamtypeAUDIO;
    EXPECT_EQ(writer.setAudioCompression(audio, pcmFormat()), AVIERR_OK);
  }
}

TEST_F(CompressorChoice, TheAudioFormOffersTheMoviesSoundFormat) {
  TAviWriterWithCompression writer(hubtest::testTempPath("movie.avi"), pcmFormat(), 0);
  AVICOMPRESSOPTIONS options;
  whenShown([](TfrmCompressorChoice& form) {
    EXPECT_EQ(form.Caption(), AUDIO_COMPRESSOR_CHOICE_CAPTION);
    ASSERT_EQ(form.cboCompressor->Items()->Count(), 1);
    EXPECT_EQ(form.cboCompressor->Items()->Strings(0), "GSM 6.10");
    EXPECT_EQ(form.lblDescription->Caption(), "8000 Hz, mono, 1625 bytes a second");
    EXPECT_FALSE(form.trkQuality->Visible());
    EXPECT_FALSE(form.chkKeyFrameEvery->Visible());
    form.btnOK->Click();
  });
  ASSERT_EQ(chooseAudioCompressor(writer, 0, pcmFormat(), options), AVIERR_OK);
  EXPECT_EQ(options.fccType, streamtypeAUDIO);
  EXPECT_EQ(options.fccHandler, 0u);
  EXPECT_EQ(options.dwFlags, AVICOMPRESSF_VALID);
  // The GSM 6.10 wave format: tag 0x31, 1 channel, 8000 Hz, 1625 B/s, block 65, 0 bits, 320
  // samples a block.
  EXPECT_EQ(options.format, gsm610WaveFormatBytes());
  ASSERT_EQ(options.format.size(), 20u);
  auto u16 = [&](size_t at) { return options.format[at] | options.format[at + 1] << 8; };
  EXPECT_EQ(u16(0), 0x31);
  EXPECT_EQ(u16(2), 1);
  EXPECT_EQ(u16(4), 8000);
  EXPECT_EQ(u16(8), 1625);
  EXPECT_EQ(u16(12), 65);
  EXPECT_EQ(u16(14), 0);
  EXPECT_EQ(u16(16), 2);
  EXPECT_EQ(u16(18), 320);
  // Set on the writer: a second audio compression is refused.
  EXPECT_EQ(writer.setAudioCompression(options, pcmFormat()), AVIERR_COMPRESSOR);
}

TEST_F(CompressorChoice, WhatTheWriterCannotTakeIsRefusedItsOwnWay) {
  const BITMAPINFOHEADER header = frameHeader(kChoiceWidth, kChoiceHeight);
  TAviWriterWithCompression writer(hubtest::testTempPath("movie.avi"), pcmFormat(), 0);
  AVICOMPRESSOPTIONS options;
  // A rate or scale of 0: refused before anyone is asked.
  EXPECT_EQ(chooseVideoCompressor(writer, 0, header, options, 1000, 0), AVIERR_BADPARAM);
  EXPECT_EQ(chooseVideoCompressor(writer, 0, header, options, 0, 15), AVIERR_BADPARAM);
  // A sound format that fails its check: refused before anyone is asked too.
  WAVEFORMATEX odd = pcmFormat();
  odd.nChannels = 0;
  EXPECT_EQ(chooseAudioCompressor(writer, 0, odd, options), AVIERR_BADPARAM);
  EXPECT_FALSE(seen_);
  // The writer keeps taking a choice.
  whenShown([](TfrmCompressorChoice& form) { form.btnOK->Click(); });
  EXPECT_EQ(chooseVideoCompressor(writer, 0, header, options, 1000, 15), AVIERR_OK);
  EXPECT_TRUE(seen_);
}

}  // namespace
