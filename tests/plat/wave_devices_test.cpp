/*
 * Checks the wave-in and wave-out functions against a replaceable device provider, and checks the
 * provider that reads the machine's sound cards. A test hands a fixed list of names and preferred
 * indexes to setWaveDevices, and the C-style functions then answer from that list. The provider is
 * process-wide state, so tear-down resets it with null, which brings the machine's own devices
 * back. The machine provider is tested by direct calls on a folder of sample files, without being
 * installed.
 */
#include "plat/wave_devices.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using plat::WaveDirection;

class WaveDevicesTest : public ::testing::Test {
 protected:
  // A fixed list left installed would answer the wave functions in the next test too.
  void TearDown() override { plat::setWaveDevices(nullptr); }

  std::shared_ptr<plat::FixedWaveDevices> install(std::vector<std::string> in,
                                                  std::vector<std::string> out, int prefIn,
                                                  int prefOut) {
    auto fixed = std::make_shared<plat::FixedWaveDevices>();
    fixed->inputNames = std::move(in);
    fixed->outputNames = std::move(out);
    fixed->preferredInput = prefIn;
    fixed->preferredOutput = prefOut;
    plat::setWaveDevices(fixed);
    return fixed;
  }

  // A folder standing in for /proc/asound with the given files.
  std::string soundRoot(const std::string& pcm, const std::string& cards) {
    const char* tmp = std::getenv("HUB_TEST_TMP");
    fs::path root = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "asound";
    fs::create_directories(root);
    // An empty text writes no file, which is how a test asks for a folder without a pcm list.
    if (!pcm.empty()) std::ofstream(root / "pcm") << pcm;
    if (!cards.empty()) std::ofstream(root / "cards") << cards;
    return root.string();
  }
};

// An offset is the sum of the sizes before it: two 2-byte fields put nSamplesPerSec at 4, two
// 4-byte fields then lead to 8 and 12, and two more 2-byte fields lead to 14 and 16. Formats
// stored as raw bytes depend on this.
TEST(WaveFormatLayout, FieldsSitWhereTheStoredFormatHasThem) {
  EXPECT_EQ(offsetof(WAVEFORMATEX, nSamplesPerSec), 4u);
  EXPECT_EQ(offsetof(WAVEFORMATEX, nAvgBytesPerSec), 8u);
  EXPECT_EQ(offsetof(WAVEFORMATEX, nBlockAlign), 12u);
  EXPECT_EQ(offsetof(WAVEFORMATEX, wBitsPerSample), 14u);
  EXPECT_EQ(offsetof(WAVEFORMATEX, cbSize), 16u);
}

TEST_F(WaveDevicesTest, FixedListIsWhatTheWaveFunctionsSee) {
  install({"Mic A", "Line In"}, {"Speakers"}, 1, 0);
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  EXPECT_EQ(waveOutGetNumDevs(), 1u);

  WAVEINCAPS in{};
  // Device ids count from 0, so with two inputs 1 is the last good id and 2 the first bad one.
  ASSERT_EQ(waveInGetDevCapsA(1, &in, sizeof(in)), MMSYSERR_NOERROR);
  EXPECT_STREQ(in.szPname, "Line In");
  EXPECT_EQ(waveInGetDevCapsA(2, &in, sizeof(in)), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInGetDevCapsA(0, nullptr, sizeof(in)), MMSYSERR_INVALPARAM);
  // A size one byte short of the structure is refused even though id 0 exists.
  EXPECT_EQ(waveInGetDevCapsA(0, &in, sizeof(in) - 1), MMSYSERR_INVALPARAM);

  WAVEOUTCAPS out{};
  ASSERT_EQ(waveOutGetDevCapsA(0, &out, sizeof(out)), MMSYSERR_NOERROR);
  EXPECT_STREQ(out.szPname, "Speakers");
  EXPECT_EQ(waveOutGetDevCapsA(1, &out, sizeof(out)), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveDevicesTest, ProductNamesAreCutToTheBuffer) {
  install({std::string(40, 'x')}, {}, 0, -1);
  WAVEINCAPS caps{};
  // The non-zero fill proves that the call writes the terminator itself: without it the name would
  // run on into 0x7F bytes. The 40 characters are cut to MAXPNAMELEN - 1, leaving room for the
  // null.
  std::memset(&caps, 0x7F, sizeof(caps));
  ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_EQ(std::string(caps.szPname), std::string(MAXPNAMELEN - 1, 'x'));
}

TEST_F(WaveDevicesTest, MapperReportsThePreferredDevice) {
  install({"Mic A", "Line In"}, {}, 1, -1);
  // The flags start at 7 so that the 0 checked below must have been written by the call.
  DWORD id = 0, flags = 7;
  EXPECT_EQ(
      waveInMessage(WAVE_MAPPER, DRVM_MAPPER_PREFERRED_GET, DWORD_PTR(&id), DWORD_PTR(&flags)),
      MMSYSERR_NOERROR);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(flags, 0u);

  // There are no outputs and the preferred index is -1. The call fails but still stores the id,
  // and -1 as a DWORD reads 0xFFFFFFFF.
  EXPECT_EQ(
      waveOutMessage(WAVE_MAPPER, DRVM_MAPPER_PREFERRED_GET, DWORD_PTR(&id), DWORD_PTR(&flags)),
      MMSYSERR_NODRIVER);
  EXPECT_EQ(id, 0xFFFFFFFFu);

  // The query is answered for the WAVE_MAPPER id and not for a real device such as 0.
  EXPECT_EQ(waveInMessage(0, DRVM_MAPPER_PREFERRED_GET, DWORD_PTR(&id), DWORD_PTR(&flags)),
            MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveInMessage(WAVE_MAPPER, DRVM_MAPPER, DWORD_PTR(&id), DWORD_PTR(&flags)),
            MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveInMessage(WAVE_MAPPER, DRVM_MAPPER_PREFERRED_GET, 0, DWORD_PTR(&flags)),
            MMSYSERR_INVALPARAM);
}

TEST_F(WaveDevicesTest, MapperCapsNeedADevice) {
  install({}, {"Speakers"}, -1, 0);
  WAVEINCAPS in{};
  // The mapper has capabilities only while there is a device behind it: none for input here, one
  // for output.
  EXPECT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &in, sizeof(in)), MMSYSERR_NODRIVER);
  WAVEOUTCAPS out{};
  EXPECT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &out, sizeof(out)), MMSYSERR_NOERROR);
}

TEST_F(WaveDevicesTest, NullProviderRestoresTheMachine) {
  install({"Mic A"}, {"Speakers"}, 0, 0);
  plat::setWaveDevices(nullptr);
  plat::RealWaveDevices machine;
  // The counts are compared with a fresh machine provider, since the number of cards differs
  // between machines.
  EXPECT_EQ(waveInGetNumDevs(), machine.deviceNames(WaveDirection::input).size());
  EXPECT_EQ(waveOutGetNumDevs(), machine.deviceNames(WaveDirection::output).size());
}

TEST_F(WaveDevicesTest, RealDevicesFromThePcmList) {
  // The name is the field after the second colon, so the third line gives "USB Mic" and not "USB
  // Audio". The playback and capture fields decide which lists a line joins, and a line without
  // them is skipped. The card name "HDA Intel PCH" appears in neither result, so the pcm list wins
  // over the card list.
  auto root = soundRoot(
      "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
      "00-01: ALC892 Digital : ALC892 Digital : playback 1\n"
      "01-00: USB Audio : USB Mic : capture 1\n"
      "garbage line\n",
      " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n");
  plat::RealWaveDevices real(root);
  EXPECT_EQ(real.deviceNames(WaveDirection::input),
            (std::vector<std::string>{"ALC892 Analog", "USB Mic"}));
  EXPECT_EQ(real.deviceNames(WaveDirection::output),
            (std::vector<std::string>{"ALC892 Analog", "ALC892 Digital"}));
  EXPECT_EQ(real.preferredDevice(WaveDirection::input), 0);
}

TEST_F(WaveDevicesTest, RealDevicesFromTheCardListWithoutPcm) {
  // A card's name is the text after " - ", and the indented detail lines add no device. The card
  // list does not tell directions apart, so both directions get the same names.
  auto root = soundRoot("",
                        " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                        "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
                        " 1 [Device         ]: USB-Audio - USB Audio Device\n"
                        "                      Generic USB Audio Device at usb-0000:00:14.0-1\n");
  plat::RealWaveDevices real(root);
  std::vector<std::string> both{"HDA Intel PCH", "USB Audio Device"};
  EXPECT_EQ(real.deviceNames(WaveDirection::input), both);
  EXPECT_EQ(real.deviceNames(WaveDirection::output), both);
}

TEST_F(WaveDevicesTest, RealDevicesWithNoSoundCards) {
  // The notice is not taken for a card, so the list is empty and the preferred index is -1.
  plat::RealWaveDevices none(soundRoot("", " --- no soundcards ---\n"));
  EXPECT_TRUE(none.deviceNames(WaveDirection::input).empty());
  EXPECT_EQ(none.preferredDevice(WaveDirection::output), -1);

  plat::RealWaveDevices missing(soundRoot("", "") + "/absent");
  EXPECT_TRUE(missing.deviceNames(WaveDirection::output).empty());
  EXPECT_EQ(missing.preferredDevice(WaveDirection::input), -1);
}

}  // namespace
