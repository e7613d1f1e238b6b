/*
 * Copies a sound store's records into a WAV file, or walks the same records to write a text report
 * about them. Both jobs check that the store exists, open it through the caller's opener, rewind
 * it and read until the source reports the end; an empty record stops either one with an
 * exception. The WAV job writes its header twice, first to reserve the space and again once the
 * data length is known, and relies on writeWavHeader to put the stream back where it was.
 */
#include "moviemaker/wax_to_wav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "foundation/audio/four_cc.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/numbers_dates.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

const char* const kEmptyRecord =
    "(TfrmMain_moviemaker_.cmdTestClick) Empty audio frame found in the audio file (no data "
    "bytes): ";

// RIFF numbers are stored lowest byte first, and the shifts give that order on any host: 1038
// (0x40E) becomes 0E 04 00 00.
void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// "%2d:%2d:%2d" of a number of milliseconds.
std::string spanText(int64_t milliseconds) {
  TTimeSpanRec span;
  millisecondsToTimeSpan(milliseconds, span);
  return formatTimeSpan(span, false);
}

// Trunc(samples / rate * 1000).
int64_t samplesToMs(int64_t samples, const WAVEFORMATEX& format) {
  // Multiplying before dividing keeps the part below a second: 12345 samples at 8000 per second
  // give 12345000 / 8000 = 1543 ms, the rest cut. A rate of 0 gives 0 instead of a division by
  // zero.
  return format.nSamplesPerSec == 0 ? 0 : samples * 1000 / int64_t(format.nSamplesPerSec);
}

}  // namespace

TWaxToWav::TWaxToWav(TSoundStoreOpener openStore) : openStore_(std::move(openStore)) {}

std::unique_ptr<ISoundRecordSource> TWaxToWav::openStore(const std::string& waxFileName) {
  // Calling an empty std::function would raise a standard exception without the file name, so a
  // missing opener is treated like one that returns null.
  std::unique_ptr<ISoundRecordSource> store = openStore_ ? openStore_(waxFileName) : nullptr;
  if (!store) throw Exception("(TWaxToWav) The sound store could not be opened: " + waxFileName);
  return store;
}

void TWaxToWav::writeWavHeader(std::ostream* stream, const WAVEFORMATEX& format,
                               int64_t dataLength) {
  if (!stream) throw Exception("(TWaxToWav.writeWavHeader) The output WAV file is unassigned.");
  // The RIFF length counts what follows its own field, so the first 8 of the 46 header bytes are
  // left out: 1000 data bytes give 1038.
  const int64_t riffLength = dataLength + 38;
  if (dataLength < 0 || riffLength > std::numeric_limits<int32_t>::max())
    throw ERangeError(
        "(TWaxToWav.writeWavHeader) The WAV data length does not fit in the WAV "
        "file header: " +
        IntToStr(dataLength));
  uint8_t header[kWavHeaderSize];
  putU32(header + 0, makeFourCC('R', 'I', 'F', 'F'));
  putU32(header + 4, uint32_t(riffLength));
  putU32(header + 8, makeFourCC('W', 'A', 'V', 'E'));
  putU32(header + 12, makeFourCC('f', 'm', 't', ' '));
  // The 18 format bytes run from offset 20 up to 38, where the data tag starts; a structure of
  // another size would no longer match these fixed offsets.
  putU32(header + 16, uint32_t(sizeof(WAVEFORMATEX)));
  std::memcpy(header + 20, &format, sizeof(WAVEFORMATEX));
  putU32(header + 38, makeFourCC('d', 'a', 't', 'a'));
  putU32(header + 42, uint32_t(dataLength));

  std::streamoff position = stream->tellp();
  if (position < 0) position = 0;
  stream->seekp(0);
  stream->write(reinterpret_cast<const char*>(header), kWavHeaderSize);
  if (!*stream) throw Exception("(TWaxToWav.writeWavHeader) Unable to write the WAV file header.");
  // On a new file the position 0 becomes 46, ready for the first samples. After 1000 bytes of
  // samples the position 1046 is restored, so a write that follows still appends.
  stream->seekp(position < kWavHeaderSize ? std::streamoff(kWavHeaderSize) : position);
}

void TWaxToWav::writeWavData(std::ostream* stream, const uint8_t* bytes, int64_t count) {
  if (!stream) throw Exception("(TWaxToWav.writeWavData) The output WAV file is unassigned.");
  if (!bytes) throw Exception("(TWaxToWav.writeWavData) The WAV data pointer is unassigned.");
  if (count < 1)
    throw Exception("(TWaxToWav.writeWavData) The number of WAV data bytes is less than 1.");
  stream->write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
  if (!*stream)
    throw Exception(
        "(TWaxToWav.writeWavData) Unable to write the WAV data bytes to the output "
        "file.");
}

void TWaxToWav::waxToWav(const std::string& waxFileName, std::string& wavFileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!FileExists(waxFileName))
    throw Exception("(TWaxToWav.waxToWav) The input WAX file does not exist: " + waxFileName);
  const std::unique_ptr<ISoundRecordSource> store = openStore(waxFileName);
  // The caller's string is set before the file is created, so it changes even when a later step
  // raises. An existing file of that name is emptied.
  wavFileName = ChangeFileExt(waxFileName, ".wav");
  std::ofstream file(wavFileName, std::ios::binary | std::ios::trunc);
  if (!file) throw EFCreateError("Cannot create file \"" + wavFileName + "\".");

  const WAVEFORMATEX& format = store->waveFormat();
  // The length 0 holds the place of the real one; if a record fails below, the header left in the
  // partial file still states no data.
  writeWavHeader(&file, format, 0);
  store->rewind();
  TSoundRecord record;
  int64_t total = 0;
  while (store->readNextRecord(record)) {
    if (record.data.empty()) throw Exception(kEmptyRecord + waxFileName);
    writeWavData(&file, record.data.data(), int64_t(record.data.size()));
    total += int64_t(record.data.size());
  }
  writeWavHeader(&file, format, total);
  // The stream buffers its writes, so a full disk may show only when close flushes them. That is
  // why the state is tested once more afterwards.
  file.close();
  if (!file)
    throw Exception(
        "(TWaxToWav.writeWavData) Unable to write the WAV data bytes to the "
        "output file.");
}

void TWaxToWav::wavToStatsFile(const std::string& waxFileName, std::string& reportFileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!FileExists(waxFileName))
    throw Exception("(TwavToStatsFile.wavToStatsFile) The input WAX file does not exist: " +
                    waxFileName);
  const std::unique_ptr<ISoundRecordSource> store = openStore(waxFileName);
  const WAVEFORMATEX& format = store->waveFormat();
  const int64_t sampleBytes = bytesPerSample(format);

  std::vector<std::string> lines;
  lines.push_back("STATISTICS FOR WAX FILE: " + waxFileName);
  lines.push_back("");
  store->rewind();
  TSoundRecord record;
  int64_t totalBytes = 0;
  TDateTime previous = 0;
  for (int32_t i = 0; store->readNextRecord(record); ++i) {
    if (record.data.empty()) throw Exception(kEmptyRecord + waxFileName);
    // The division drops an incomplete sample at the end of a record, and a sample size of 0 gives
    // 0 samples instead of a division by zero.
    const int64_t samples = sampleBytes > 0 ? int64_t(record.data.size()) / sampleBytes : 0;
    lines.push_back(Format("Timestamp for record number(%d) / frame(%d) is: %s",
                           {record.recordNumber, i, formatTimeOfDay(true, record.timestamp)}));
    lines.push_back(Format("    >> Num samples in this record(%d).  Millseconds: %d",
                           {samples, samplesToMs(samples, format)}));
    // A timestamp that went backwards is the damage this report exists to show: its delta is
    // negative.
    if (i > 0 && record.timestamp > 0 && previous > 0)
      lines.push_back(Format("    >> Delta timestamps in milliseconds: %d",
                             {signedDiffMilliseconds(previous, record.timestamp)}));
    // A timestamp of 0 is kept here as well, so neither that record nor the one after it gets a
    // delta line.
    previous = record.timestamp;
    totalBytes += int64_t(record.data.size());
  }
  // Taken from the byte total, not from the sum of the records' counts, so partial samples that
  // were dropped per record can add up to whole ones here.
  const int64_t totalSamples = sampleBytes > 0 ? totalBytes / sampleBytes : 0;
  lines.push_back("");
  lines.push_back("Total number of audio bytes in file: " + IntToStr(totalBytes));
  lines.push_back("Duration of file according to first and last timestamp: " +
                  spanText(diffMilliseconds(store->firstRecordTime(), store->lastRecordTime())));
  // This count gives the second duration, which is independent of the timestamps: 80000 samples at
  // 8000 per second make 10 seconds, however far apart the first and last records are.
  lines.push_back("Total number of actual samples found in the file: " + IntToStr(totalSamples));
  lines.push_back("Duration of file according the number of samples found in the file: " +
                  spanText(samplesToMs(totalSamples, format)));
  lines.push_back("");
  lines.push_back(" ------------ END REPORT ---------------------");

  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  reportFileName = ChangeFileExt(waxFileName, ".log");
  saveStringToFile(text, reportFileName);
}
