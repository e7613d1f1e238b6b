/*
 * Fills media samples with sound mixed from the filter's buffer store and stamps them with times.
 * The filter builds the pin first and the store second, and the pin reaches the store, the wave
 * format and the notify window through owner_. FillBuffer picks one of two routines by the store's
 * blocking style; each waits in the store without pinLock_, then takes the lock to check the
 * format and mix. waveByteIndex_ and lastStopTime_ carry the position from one sample to the next.
 */
#include "media/push_source_filter.h"

#include "foundation/audio/audio_formats.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "media/audio_filter_notification.h"
#include "media/wave_format_check.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

namespace {

// A box of the streaming thread: queued to the GUI thread, never waited for.
void queueErrorBox(const std::string& text, const std::string& caption) {
  // Both strings are captured by value, because the caller's copies may be gone by the time the
  // GUI thread runs this.
  TThread::Queue(nullptr, [text, caption] {
    vcl::dialogs()->messageBox(0, text, caption, MB_OK | MB_ICONERROR);
  });
}

// Trunc(bytes / average bytes per second × 10,000,000).
REFERENCE_TIME byteCountToReferenceTime(const WAVEFORMATEX& format, int64_t bytes) {
  // A floating-point division by zero would give an infinity or NaN, which has no defined
  // conversion to an integer time.
  if (format.nAvgBytesPerSec == 0)
    throw Exception(
        "(TPushSourcePinBase_wavaudio.FillBuffer::byteCountToReferenceTime) Invalid average bytes "
        "per second value found in the wave format parameter: " +
        UIntToStr(format.nAvgBytesPerSec));
  // The conversion to double keeps the fraction of a second: 1600 bytes at 16000 bytes per second
  // are 0.1 s, or 1,000,000 units of 100 ns.
  return REFERENCE_TIME(double(bytes) / format.nAvgBytesPerSec * 10000000.0);
}

}  // namespace

TPushSourcePinBase_wavaudio::TPushSourcePinBase_wavaudio(
    const std::string& filterName, TPushSourceFilterBase_wavaudio* ownerFilter, HRESULT& hr,
    uint32_t bufferLatencyMs)
    : owner_(ownerFilter), filterName_(Trim(filterName)), latencyMs_(bufferLatencyMs) {
  OutputDebugString(Format("{thread debug} Creating push source pin.  Filter name(%s), thread ID: %x",
                           {filterName_, unsigned(GetCurrentThreadId())}));
  // An empty name raises, while the two failures below come back through hr and leave a
  // constructed pin object behind.
  if (filterName_.empty())
    throw Exception("(TPushSourcePinBase_wavaudio.Create) The filter name is empty.");
  const std::string caption = filterName_ + " - filter error";
  if (latencyMs_ < PUSH_SOURCE_MINIMUM_LATENCY_MS) {
    vcl::dialogs()->messageBox(
        0, "(TPushSourcePinBase_wavaudio.Create) The buffer latency in milliseconds is less than 50.",
        caption, MB_OK | MB_ICONERROR);
    hr = E_FAIL;
    return;
  }
  if (!owner_) {
    vcl::dialogs()->messageBox(0,
                               "(TPushSourcePinBase_wavaudio.Create) The owner filter is not of "
                               "type TPushSourceFilterBase_wavaudio.",
                               caption, MB_OK | MB_ICONERROR);
    hr = E_FAIL;
    return;
  }
  // The owner's format is already set here, because the filter initialises it before its
  // constructor body creates the pin. Until setConnectionFormat is called, the check in
  // connectionMatches compares equal formats.
  connection_ = owner_->getWaveFormat();
  hr = S_OK;
}

TPushSourcePinBase_wavaudio::~TPushSourcePinBase_wavaudio() {
  OutputDebugString(
      Format("{thread debug}, (TPushSourcePinBase_wavaudio) Destroying push source pin.  Owner "
             "filter name(%s), thread ID: %x",
             {filterName_, unsigned(GetCurrentThreadId())}));
}

HRESULT TPushSourcePinBase_wavaudio::DecideBufferSize(TMemAllocator* allocator,
                                                      ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request || !owner_) return E_POINTER;
  TCriticalSectionGuard guard(pinLock_);
  const WAVEFORMATEX& format = owner_->getWaveFormat();
  // Bytes per millisecond times the latency, cut down to whole frames so that no sample is split
  // between buffers. For example, 22050 bytes per second at 60 ms give 1323 bytes, which 2-byte
  // frames reduce to 1322.
  int32_t bytes = int32_t(format.nAvgBytesPerSec / 1000.0 * latencyMs_);
  const int32_t frame = bytesPerSample(format);
  bytes -= bytes % frame;
  if (bytes <= 0) {
    vcl::dialogs()->messageBox(0,
                               "(TPushSourcePinBase_wavaudio.DecideBufferSize) The calculated "
                               "number of bytes per buffer is zero or less.",
                               PUSH_SOURCE_FILTER_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return E_FAIL;
  }
  bytesPerBuffer_ = bytes;
  // Only a count of 0 is replaced; a count the caller has chosen is kept.
  if (request->cBuffers == 0) request->cBuffers = 2;
  request->cbBuffer = bytes;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(*request, actual);
  if (hr < 0) return hr;
  // An allocator may succeed and still grant other sizes than requested, so a buffer too small for
  // one latency is refused here.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

void TPushSourcePinBase_wavaudio::report(const std::string& text, bool withBox) {
  OutputDebugString(text);
  postComponentErrorMessage(text, filterName_);
  if (withBox) queueErrorBox(text, PUSH_SOURCE_FILTER_ERROR_CAPTION);
}

// Both fill routines call this with pinLock_ held, before mixing, so a mismatch leaves the store's
// data unread. It reports the mismatch itself; the caller just returns E_FAIL.
bool TPushSourcePinBase_wavaudio::connectionMatches(const char* routine) {
  const WAVEFORMATEX& ours = owner_->getWaveFormat();
  if (isSameWaveFormat(connection_, ours)) return true;
  report(std::string("(TPushSourcePinBase_wavaudio.") + routine +
             ") The wave format of the incoming media sample does not match ours.\r\n"
             " > Incoming sample: " +
             waveFormatToString(connection_) + "\r\n > Our output pin: " + waveFormatToString(ours),
         true);
  return false;
}

HRESULT TPushSourcePinBase_wavaudio::FillBuffer(TMediaSample* sample) {
  switch (owner_->collection().blockStyle()) {
    case bsbsDataReady: return doFillBufferIfDataReady(sample);
    case bsbsEnoughData: return doFillBufferIfEnoughData(sample);
  }
  throw Exception("(TPushSourcePinBase_wavaudio.doFillBufferIfDataReady) Unknown blocking style.");
}

void TPushSourcePinBase_wavaudio::setTimesAndNotify(TMediaSample* sample, REFERENCE_TIME start,
                                                    REFERENCE_TIME stop,
                                                    const std::vector<std::string>& removed) {
  sample->SetTime(start, stop);
  sample->SetSyncPoint(true);
  // The sample has its times by now, so a missing window costs only the notices about drained
  // channels.
  if (owner_->notifyWindow() == 0) return;
  for (const std::string& id : removed)
    PostMessageWithUserDataIntf(
        owner_->notifyWindow(), WM_AUDIO_FILTER_NOTIFICATION, POSTED_WPARAM_INTERFACE,
        IPtr<IAudioFilterNotification>(
            new TAudioFilterNotification(id, AUDIO_FILTER_NOTIFICATION_DRAINED)));
}

std::string TPushSourcePinBase_wavaudio::waitTimedOutText() const {
  return "(TPushSourcePinBase_wavaudio.FillBuffer::" + owner_->ownerName() +
         ") Time-out occurred while waiting for sufficient data to accumulate in our audio buffer "
         "channels.";
}

HRESULT TPushSourcePinBase_wavaudio::doFillBufferIfDataReady(TMediaSample* sample) {
  if (!sample) return E_POINTER;
  TBufStorCollection_wavaudio& store = owner_->collection();
  for (;;) {
    bool shuttingDown = false;
    // Passing the last stop time makes the store wait for master data newer than the sample
    // delivered before. Shutdown is tested ahead of the result, so it ends the stream rather than
    // counting as a time-out.
    const bool ready = store.isDataReadyOrBlock(shuttingDown, lastStopTime_);
    if (shuttingDown) return S_FALSE;
    if (!ready) {
      // The data-ready stream never ends on a time-out: it waits again.
      report(waitTimedOutText(), false);
      continue;
    }
    double startTime = 0, stopTime = 0;
    std::vector<std::string> removed;
    int32_t size;
    {
      // Taken only after the wait has ended; held during it, the lock would stall DecideBufferSize
      // for as long as no data came.
      TCriticalSectionGuard guard(pinLock_);
      size = sample->GetSize();
      if (!connectionMatches("doFillBufferIfDataReady")) return E_FAIL;
      store.mixDataAndGetSampleTimes(sample->GetPointer(), size, stopTime, startTime, removed);
    }
    sample->SetActualDataLength(size);
    setTimesAndNotify(sample, secondsToReferenceTime(startTime), secondsToReferenceTime(stopTime),
                      removed);
    waveByteIndex_ += size;
    // Becomes the threshold of the next wait, so it changes only once a sample has been completed.
    lastStopTime_ = stopTime;
    return S_OK;
  }
}

HRESULT TPushSourcePinBase_wavaudio::doFillBufferIfEnoughData(TMediaSample* sample) {
  if (!sample) return E_POINTER;
  TBufStorCollection_wavaudio& store = owner_->collection();
  int32_t size;
  {
    TCriticalSectionGuard guard(pinLock_);
    // The wait needs the sample's size to know how much each channel must hold, so it is read
    // first and the lock is released again before blocking.
    size = sample->GetSize();
  }
  bool shuttingDown = false;
  const bool enough = store.isEnoughDataOrBlock(size, shuttingDown);
  if (shuttingDown) return S_FALSE;
  // Unlike the data-ready style, a time-out here is final: the box is queued and the call fails.
  if (!enough) {
    report(waitTimedOutText(), true);
    return E_FAIL;
  }
  double startTime = 0, stopTime = 0;
  std::vector<std::string> removed;
  bool mixed;
  {
    TCriticalSectionGuard guard(pinLock_);
    // Read again because the lock was free during the wait; the mix must use the size that holds
    // now.
    size = sample->GetSize();
    if (!connectionMatches("doFillBufferIfEnoughData")) return E_FAIL;
    mixed =
        store.mixDataAndGetSampleTimes(sample->GetPointer(), size, stopTime, startTime, removed);
  }
  // Tested after the lock is released, so that reporting does not run under pinLock_.
  if (!mixed) {
    report(
        "(TPushSourcePinBase_wavaudio.doFillBufferIfEnoughData) The mix-data call returned FALSE "
        "despite our waiting for sufficient data from all participating buffer channels.",
        true);
    return E_FAIL;
  }
  sample->SetActualDataLength(size);
  if (stopTime > 0) {
    setTimesAndNotify(sample, secondsToReferenceTime(startTime), secondsToReferenceTime(stopTime),
                      removed);
  } else {
    // A master channel whose times start at 0: the times follow the bytes delivered.
    const REFERENCE_TIME start = byteCountToReferenceTime(connection_, waveByteIndex_);
    // With 1600 bytes delivered, a sample of 800 bytes at 16000 bytes per second runs from
    // 1,000,000 to 1,500,000.
    setTimesAndNotify(sample, start, start + byteCountToReferenceTime(connection_, size), removed);
  }
  // Advanced after the times are computed, so the next byte-based start falls where this sample
  // ends.
  waveByteIndex_ += size;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

TPushSourceFilterBase_wavaudio::TPushSourceFilterBase_wavaudio(
    TBufStorBlockStyle blockStyle, const std::string& ownerName, const std::string& filterName,
    const WAVEFORMATEX& waveFormat, HRESULT& hr, HWND notifyWindow, uint32_t bufferLatencyMs)
    : ownerName_(Trim(ownerName)),
      filterName_(Trim(filterName)),
      waveFormat_(waveFormat),
      notifyWindow_(notifyWindow) {
  if (ownerName_.empty())
    throw Exception("(TPushSourceFilterBase_wavaudio.Create) The owner name is empty.");
  if (filterName_.empty())
    throw Exception("(TPushSourceFilterBase_wavaudio.Create) The filter name is empty.");
  validateWaveFormat("TPushSourceFilterBase_wavaudio.Create/filter Name: " + filterName_,
                     waveFormat_);
  // The store does not exist yet, so the pin's constructor may use the owner's wave format but
  // must not call collection(). If the pin reports failure in hr, the constructor still goes on to
  // create the store.
  pin_ = std::make_unique<TPushSourcePinBase_wavaudio>(filterName_, this, hr, bufferLatencyMs);
  collection_ = std::make_unique<TBufStorCollection_wavaudio>(
      blockStyle, ownerName_, waveFormat_, BUFFER_COLLECTION_CHANNEL_SIZE,
      BUFFER_COLLECTION_CHANNEL_SIZE);
}

TPushSourceFilterBase_wavaudio::~TPushSourceFilterBase_wavaudio() {
  // The shutdown request comes first because a waiting FillBuffer returns S_FALSE only once the
  // store reports it. The pin then goes before the store, which its methods use through owner_.
  if (collection_) collection_->prepareForShutdown();
  pin_.reset();
  collection_.reset();
}
