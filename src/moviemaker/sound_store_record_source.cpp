/*
 * Answers the record source interface from a sound store reader, checking the calling thread
 * before each request is passed on. Header values come from what the reader loaded on opening or
 * on the last rewind.
 */
#include "moviemaker/sound_store_record_source.h"

TSoundStoreRecordSource::TSoundStoreRecordSource(const std::string& waxFileName)
    : reader_(waxFileName) {}

const WAVEFORMATEX& TSoundStoreRecordSource::waveFormat() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.waveFormat();
}

TDateTime TSoundStoreRecordSource::firstRecordTime() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.header().firstRecordTime;
}

TDateTime TSoundStoreRecordSource::lastRecordTime() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.header().lastRecordTime;
}

void TSoundStoreRecordSource::rewind() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  reader_.rewind();
}

bool TSoundStoreRecordSource::readNextRecord(TSoundRecord& record) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The end has to be asked for first: at the end the reader's own call returns an empty record
  // without raising, which would look like a real one here.
  if (reader_.getIsEOF()) {
    record = TSoundRecord{};
    return false;
  }
  reader_.readNextRecord(record.recordNumber, record.timestamp, record.data);
  return true;
}

std::unique_ptr<ISoundRecordSource> openSoundStoreRecordSource(const std::string& waxFileName) {
  return std::make_unique<TSoundStoreRecordSource>(waxFileName);
}
