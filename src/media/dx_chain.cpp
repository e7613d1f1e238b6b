/*
 * Builds and runs a graph that begins at a push source fed through named channels and ends in a
 * sample grabber, a sound device, a file or a combination of them. The component checks its state
 * under its lock and hands data to the chain, which posts it to the source's collection; the
 * source's stream draws blocks from there and delivers them through the connected filters. A start
 * needs an active capture component, which supplies format, latency and master channel, and a stop
 * needs that component to be inactive again. When building fails, names are added to the error
 * before the graph is cleared.
 */
#include "media/dx_chain.h"

#include "foundation/audio/audio_formats.h"
#include "foundation/audio/wave_devices.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/text_filters.h"
#include "media/audio_filter_notification.h"
#include "media/dx_capture_filter.h"
#include "media/graph_helpers.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"

// --- TFilterCollection

TBaseFilter* TFilterCollection::add(const std::string& componentName,
                                    std::unique_ptr<TBaseFilter> filter) {
  // The collection owns the filter and callers keep the bare pointer. It stays valid when entries_
  // grows, because only the owning pointers move, not the filters.
  entries_.push_back({componentName, std::move(filter)});
  return entries_.back().filter.get();
}

// Searches by address. When the filter is not in the collection, info is left untouched and false
// returned, so callers that ignore the result must pass a fresh record.
bool TFilterCollection::findFilterExtraInfo(const TBaseFilter* filter,
                                            TExtraFilterInfo& info) const {
  for (const Entry& e : entries_) {
    if (e.filter.get() != filter) continue;
    info = TExtraFilterInfo{};
    info.componentName = e.componentName;
    // A grabber is described by its media type, if it has one, and gets no friendly name; other
    // filters get a friendly name and no media type.
    if (auto* grabber = dynamic_cast<const TSampleGrabber*>(filter)) {
      info.className = "TSampleGrabber";
      if (grabber->mediaType()) info.mediaTypeDescription = grabber->mediaType()->description();
    } else {
      info.className = "TFilter";
      info.friendlyName = filter->name();
    }
    return true;
  }
  return false;
}

void TFilterCollection::listComponents(std::vector<std::string>& lines) const {
  lines.clear();
  for (size_t i = 0; i < entries_.size(); ++i)
    lines.push_back("(" + std::to_string(i) + ") - " + entries_[i].componentName);
}

// --- TFilterPrivate_pushsrcaudio

TFilterPrivate_pushsrcaudio::TFilterPrivate_pushsrcaudio(TBufStorBlockStyle blockStyle,
                                                         const std::string& ownerName,
                                                         const WAVEFORMATEX& waveFormat,
                                                         HWND notifyWindow,
                                                         uint32_t bufferLatencyMs)
    : TBaseFilter(PUSH_SOURCE_FILTER_NAME), latencyMs_(bufferLatencyMs) {
  // The source reports its outcome through hr, which starts as a failure so that a result never
  // set cannot pass for success.
  HRESULT hr = E_FAIL;
  source_ = std::make_unique<TPushSourceFilterBase_wavaudio>(
      blockStyle, ownerName, PUSH_SOURCE_FILTER_NAME, waveFormat, hr, notifyWindow,
      bufferLatencyMs);
  if (hr != S_OK) checkDSError(hr);
  TPin* out = addPin(PIN_NAME_OUT, PINDIR_OUTPUT);
  out->mediaTypes.push_back(*createWaveMediaType(waveFormat));
}

// Ends the stream while source_ and allocator_, which it uses, still exist.
TFilterPrivate_pushsrcaudio::~TFilterPrivate_pushsrcaudio() { Stop(); }

HRESULT TFilterPrivate_pushsrcaudio::Run() {
  ALLOCATOR_PROPERTIES request{};
  // The allocator must have its buffer size before the stream runs on it, so a failure here
  // returns with no stream started.
  const HRESULT hr = source_->pin().DecideBufferSize(&allocator_, &request);
  if (hr != S_OK) return hr;
  TPin* out = FindPin(PIN_NAME_OUT);
  // Passes on the format the connection settled on; without a wave connection the source is left
  // with the one from its constructor.
  if (out->ConnectedTo() && isWaveFormat(&out->connectionType())) {
    WAVEFORMATEX connection{};
    getWaveFormat(&out->connectionType(), connection);
    source_->pin().setConnectionFormat(connection);
  }
  stream_ = std::make_unique<TSourceStream>(
      [this](TMediaSample* s) { return source_->pin().FillBuffer(s); },
      [this](TMediaSample& s) { return deliver(FindPin(PIN_NAME_OUT), s); }, nullptr);
  stream_->Run(allocator_);
  return S_OK;
}

// Tells the collection of the shutdown while the stream is still running, and only then stops the
// stream. A second call, such as the destructor's after an explicit stop, finds no stream and does
// nothing.
void TFilterPrivate_pushsrcaudio::Stop() {
  if (!stream_) return;
  collection().prepareForShutdown();
  stream_->Stop();
  stream_.reset();
}

// --- TDXChain

TDXChain::TDXChain(TComponent* ownerComponent, TDXAudioFilterNotificationProc handler)
    : ownerComponent_(ownerComponent), handler_(std::move(handler)) {
  // Windows delivers messages for this window on the thread that created it, so handler_ runs on
  // the thread that built the chain, not on a streaming thread.
  window_ = AllocateHWnd([this](TMessage& m) { wndProc(m); });
}

TDXChain::~TDXChain() {
  // The graph is cleared before the window goes, because the push source was given a window handle
  // to notify.
  graph_.ClearGraph();
  if (window_) DeallocateHWnd(window_);
}

void TDXChain::wndProc(TMessage& message) {
  if (message.Msg == WM_COPYDATA) {
    message.Result = 1;
    return;
  }
  if (message.Msg == WM_AUDIO_FILTER_NOTIFICATION) {
    message.Result = 1;
    IPtr<IPostMessageUserData> posted;
    // The object is taken out of the message before handler_ is tested, so a notice that nobody
    // listens for is still collected.
    postedMessageToUserDataIntf(message, posted);
    if (!handler_) return;
    auto* notice = dynamic_cast<IAudioFilterNotification*>(posted.get());
    if (!notice)
      throw Exception(
          "(TDXChain_wavaudio.WndProc) The interfaced object received was not a "
          "IAudioFilterNotification interface pointer.");
    // The reference in posted lasts until this method returns; a handler that keeps the notice
    // longer needs a reference of its own.
    handler_(dynamic_cast<TObject*>(this), notice);
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

// An owner named Chain1 and the role FTeeFilter give Chain1__FTeeFilter, which keeps filters of
// different owners apart in messages.
std::string TDXChain::componentNameFor(const std::string& role) const {
  return ownerComponent_->Name() + "__" + role;
}

// Gives one line for each connected output pin, in the form component (filter) -> component
// (filter). A tee with two connected outputs therefore appears on two lines, and a filter with no
// connection on none.
std::vector<std::string> TDXChain::describeGraph() const {
  std::vector<std::string> lines;
  auto label = [this](const TBaseFilter* f) {
    TExtraFilterInfo info;
    filters_.findFilterExtraInfo(f, info);
    return info.componentName + " (" + f->name() + ")";
  };
  for (const TBaseFilter* f : graph_.filters())
    for (const auto& p : f->pins())
      if (p->direction() == PINDIR_OUTPUT && p->ConnectedTo())
        lines.push_back(label(f) + " -> " + label(p->ConnectedTo()->filter()));
  return lines;
}

// Adds the names that only the collection knows to a pin error. A record without a pin is left as
// it is, and the media format is read only from a pin that can be configured.
void TDXChain::adornPinInfoExt(TPinInfoExtended& pin) {
  if (!pin.pin) return;
  TExtraFilterInfo info;
  filters_.findFilterExtraInfo(pin.pin->filter(), info);
  pin.componentName = info.componentName;
  pin.friendlyName = info.friendlyName;
  if (pin.pin->hasStreamConfig) pin.mediaFormat = getMediaFormatForPinAsStr(pin.pin);
}

// Runs the subclass's doBuildFilterGraph and improves what it raises. For pin errors the details
// are gathered first and the graph cleared last, since the records point at pins and filters of
// that graph. The exceptions are caught by reference and passed on with a bare throw, so the added
// text travels with the original object and its type is kept.
void TDXChain::buildFilterGraph() {
  try {
    doBuildFilterGraph();
  } catch (EDS_InvalidPinName& e) {
    graph_.Stop();
    TExtraFilterInfo info;
    if (e.filter && filters_.findFilterExtraInfo(e.filter, info)) {
      e.componentName = info.componentName;
      e.friendlyName = info.friendlyName;
      e.mediaTypeDescription = info.mediaTypeDescription;
    }
    graph_.ClearGraph();
    throw;
  } catch (EDS_InvalidPinConnection& e) {
    graph_.Stop();
    adornPinInfoExt(e.outputPinInfo);
    adornPinInfoExt(e.inputPinInfo);
    graph_.ClearGraph();
    throw;
  } catch (Exception& e) {
    graph_.ClearGraph();
    // A message "X" leaves as "(TDXChain_wavaudio.buildFilterGraph) X" followed by a line break.
    e.Message = "(TDXChain_wavaudio.buildFilterGraph) " + e.Message + "\r\n";
    throw;
  }
}

// --- TDXChain_wavaudio


TBaseFilter* TDXChain_wavaudio::addFilter(const std::string& role, const TSysDevEnum& devices,
                                          const std::string& name, int matchType,
                                          const std::string& notFoundText) {
  // The index is valid for createFilter because both use the enumerator's one list of names. No
  // match raises the caller's text, which tells which filter was wanted.
  const int index = findMonikerByName(devices.friendlyNames(), name, matchType);
  if (index < 0) throw Exception(notFoundText);
  TBaseFilter* filter = filters().add(componentNameFor(role), devices.createFilter(index));
  graph().AddFilter(filter);
  return filter;
}

TDXChain_wavaudio::TDXChain_wavaudio(TDXChainComponent_wavaudio* owner,
                                     TDXAudioFilterNotificationProc handler)
    : TDXChain(owner, std::move(handler)), owner_(owner) {
  if (!owner)
    throw Exception(
        "(TDXChain_wavaudio.Create) The object for the filter graph that owns us is unassigned.");
  try {
    // Used below without a test for nil: the component's setActive has already refused a start
    // with no capture component.
    capture_ = owner_->vsi_DXCaptureFilterComponent;
    legacyFilters_ = std::make_unique<TSysDevEnum>(CLSID_LegacyAmFilterCategory);
    legacyFilters2_ = std::make_unique<TSysDevEnum>(CLSID_LegacyAmFilterCategory);
    compressors_ = std::make_unique<TSysDevEnum>(CLSID_AudioCompressorCategory);
    renderers_ = std::make_unique<TSysDevEnum>(CLSID_AudioRendererCategory);
    // The forms name devices and the file.
    if (owner_->vsi_OnGetCompressorInfo) owner_->vsi_OnGetCompressorInfo(this, owner_->compressorInfo());
    if (owner_->vsi_OnGetRenderDeviceInfo)
      owner_->vsi_OnGetRenderDeviceInfo(this, owner_->renderDeviceInfo());
    if (owner_->vsi_OnGetOutputFileInfo) owner_->vsi_OnGetOutputFileInfo(this, owner_->outputFileInfo());
    // Format and latency are the capture component's, so the source works in the same format as
    // the blocks posted from there.
    pushSource_ = static_cast<TFilterPrivate_pushsrcaudio*>(filters().add(
        componentNameFor("FPushSrcFilter"),
        std::make_unique<TFilterPrivate_pushsrcaudio>(
            owner_->vsi_BlockStyle, owner_->Name(), capture_->waveFormat(), notifyWindow(),
            capture_->vsi_BufferLatency_ms)));
    graph().AddFilter(pushSource_);
    // The compressor is connected only on the way to the file, so without a file its output would
    // lead nowhere.
    if (owner_->vsi_Compressor && !owner_->vsi_OutputToFile)
      throw Exception(
          "(TDXChain_wavaudio.Create) A compressor was requested without a file writer being also "
          "requested.");
    // A bound grabber handler counts as an output of its own, so a chain may run with neither a
    // sound device nor a file.
    const bool grabber = bool(owner_->vsi_OnSampleGrabberBuffer);
    if (!grabber && !owner_->vsi_RenderDevice && !owner_->vsi_OutputToFile)
      throw Exception(
          "(TDXChain_wavaudio.Create) The chain's configuration currently does not have an output "
          "path.");
    if (grabber) {
      sampleGrabber_ = static_cast<TSampleGrabber*>(
          filters().add(componentNameFor("FSampleGrabber"), std::make_unique<TSampleGrabber>()));
      sampleGrabber_->OnBuffer = owner_->vsi_OnSampleGrabberBuffer;
      sampleGrabber_->sender = sampleGrabber_;
      graph().AddFilter(sampleGrabber_);
    }
    graph().setActive(true);
    graph().setActive(false);
    // configure needs the graph inactive and creates the optional filters; buildFilterGraph then
    // activates it and connects them. The virtual doBuildFilterGraph resolves to this class's
    // version because the call is made from this constructor and not from the base's.
    configure();
    buildFilterGraph();
    if (graph().Play() < 0)
      throw Exception("(TDXChain_wavaudio.Create) The attempt to play the current filter graph failed.");
  } catch (EDirectShowError& e) {
    // With a file writer in the chain an invalid name is put down to the output path, and the
    // error is replaced by one that shows it. Other DirectShow errors pass through unchanged.
    if (e.ErrorCode() == HRESULT_INVALID_NAME && fileWriter_)
      throw Exception(
          "(TDXChain_wavaudio.Create) Unable to play filter graph. Invalid file output file?: " +
          owner_->outputFileInfo().outputFileName);
    throw;
  }
}

TDXChain_wavaudio::~TDXChain_wavaudio() {
  // Done here, while the members of this class still exist, rather than left to the base
  // destructor.
  if (graph().Active()) graph().setActive(false);
}

void TDXChain_wavaudio::checkInactive(const char* text) {
  if (graph().Active()) throw Exception(text);
}

void TDXChain_wavaudio::checkActive(const char* text) {
  if (!graph().Active()) throw Exception(text);
}

void TDXChain_wavaudio::configure() {
  checkInactive("(TDXChain_wavaudio.Create::configurePushSourceFilter) The Filter Graph is ACTIVE.");
  if (sampleGrabber_) {
    checkInactive("(TDXChain_wavaudio.Create::configureSampleGrabber) The Filter Graph is ACTIVE.");
    if (!capture_->primaryMediaType())
      throw Exception(
          "(TDXChain_wavaudio.Create::configureSampleGrabber) The primary media type has not been "
          "assigned yet.");
    // This is the format asked for, not the device's: when stereo is mixed down to mono, the
    // blocks that arrive here are already mono.
    sampleGrabber_->setMediaType(capture_->primaryMediaType());
  }
  const bool withFile = owner_->vsi_OutputToFile;
  const bool withRenderer = owner_->vsi_RenderDevice;
  // A tee is needed only when the sound goes two ways; with a single output the filters are
  // connected in one line.
  if (withRenderer && withFile) {
    checkInactive("(TDXChain_wavaudio.configureTeeFilter) The Filter Graph is ACTIVE.");
    tee_ = addFilter("FTeeFilter", *legacyFilters_, INFINITE_TEE_FILTER_NAME, 0,
                     "(TDXChain_wavaudio.Create::configureTeeFilter) Unable to find the Infinite "
                     "Tee Filter using the filter name: \"Infinite Pin Tee Filter\".");
  }
  if (withFile) {
    checkInactive("(TDXChain_wavaudio.Create::configureWavDest) The Filter Graph is ACTIVE.");
    wavDest_ = addFilter("FWavDestFilter", *legacyFilters_, WAV_DEST_FILTER_NAME, 0,
                         "(TDXChain_wavaudio.Create::configureWavDest) Unable to find a filter for "
                         "the legacy filter named \"WAV Dest\".");
  }
  if (owner_->vsi_Compressor) {
    checkInactive("(TDXChain_wavaudio.Create::configureCompressor) The Filter Graph is ACTIVE.");
    TFilterConfigInfo& info = owner_->compressorInfo();
    // The default is written into info, so it also appears in the error text and in what
    // compressorInfo() returns.
    if (info.filterName.empty()) info.filterName = DEFAULT_COMPRESSOR_NAME;
    compressor_ = addFilter("FCompressorFilter", *compressors_, info.filterName, info.matchType,
                            "(TDXChain_wavaudio.Create::configureCompressorFilter) Unable to find "
                            "an audio compressor named: " +
                                info.filterName);
  }
  if (withRenderer) {
    checkInactive("(TDXChain_wavaudio.Create::configureRenderDevice) The Filter Graph is ACTIVE.");
    TFilterConfigInfo& info = owner_->renderDeviceInfo();
    if (info.filterName.empty()) info.filterName = getPreferredWaveOutDeviceName();
    if (info.filterName.empty())
      throw Exception(
          "(TDXChain_wavaudio.Create::configureRenderFilter) A render device name was not given "
          "and the system does not have a preferred audio output device.");
    // The cast relies on createFilter, which makes a TAudioRendererFilter for every name in the
    // renderer category.
    renderer_ = static_cast<TAudioRendererFilter*>(
        addFilter("FRenderFilter", *renderers_, info.filterName, info.matchType,
                  "(TDXChain_wavaudio.Create::configureRenderFilter) Unable to find a render "
                  "device named: " +
                      info.filterName));
  }
  if (withFile) {
    checkInactive("(TDXChain_wavaudio.Create::configureFileWriter) The Filter Graph is ACTIVE.");
    // The cast holds because this name, in the legacy category, makes createFilter return a
    // TFileWriterFilter.
    fileWriter_ = static_cast<TFileWriterFilter*>(
        addFilter("FFileWriter", *legacyFilters2_, FILE_WRITER_FILTER_NAME, 0,
                  "(TDXChain_wavaudio.Create::configureFileWriter) Unable to find a filter for the "
                  "legacy filter named \"File writer\"."));
    TOutputFileInfo& file = owner_->outputFileInfo();
    if (file.outputFileName.empty()) {
      const std::string folder = IncludeTrailingPathDelimiter(getAppDataSubFolder("recordings"));
      if (!DirectoryExists(folder) && !ForceDirectories(folder))
        throw Exception(
            "(TDXChain_wavaudio.Create::configureFileWriter) Unable to create the path for "
            "recordings: " +
            folder);
      // With the owner named Chain1 the file is called "Chain1 -- ", an encoded new GUID and
      // ".wav". The GUID gives each start its own file, so an earlier recording is not
      // overwritten.
      file.outputFileName = folder + encodeNonAlphaNumericChars(owner_->Name()) + " -- " +
                            encodeNonAlphaNumericChars(createGUID()) + ".wav";
    }
    // Called once the name is settled, given or made up, and before the file writer receives it in
    // doBuildFilterGraph.
    if (owner_->vsi_OnFileWriterConfigured) owner_->vsi_OnFileWriterConfigured(this, file);
  }
}

// Activates the graph, prepares the source's master channel, sets up the end filters and then
// connects everything from the source outwards. The filters tested here are the ones configure
// created, so it must have run before.
void TDXChain_wavaudio::doBuildFilterGraph() {
  graph().setActive(true);
  checkActive("(TDXChain_wavaudio.Create::initializePushSourceFilter) The Filter Graph is INACTIVE.");
  // Raises if the capture component is no longer active, and the start of the chain fails with it.
  const std::string master = capture_->getCaptureFilterID();
  pushSource_->collection().initializeBufferWithUserDataIntf(master, false, nullptr);
  // Without the capture device in the mix the master channel still exists and is posted to, but
  // muted.
  if (!owner_->vsi_CaptureDevice) pushSource_->collection().setIsMuted(master, true);
  if (sampleGrabber_)
    checkActive("(TDXChain_wavaudio.Create::intializeSampleGrabber) The Filter Graph is INACTIVE.");
  if (tee_) checkActive("(TDXCaptureFilter.configureTeeFilter) The Filter Graph is not ACTIVE.");
  if (wavDest_)
    checkActive("(TDXChain_wavaudio.Create::intializeWavDest) The Filter Graph is INACTIVE.");
  if (compressor_)
    checkActive("(TDXChain_wavaudio.Create::intializeCompressor) The Filter Graph is INACTIVE.");
  if (renderer_) {
    checkActive("(TDXChain_wavaudio.Create::intializeRenderDevice) The Filter Graph is INACTIVE.");
    TPin* in =
        findFirstAvailableInputPin("TDXChain_wavaudio.initializeRenderDevice", renderer_, true);
    // Set before the graph plays, because the renderer's Run looks at the pin's suggested buffer
    // size when it opens the device.
    if (in->hasBufferNegotiation)
      setBufferLatency(in, uint16_t(pushSource_->bufferLatencyMs()), capture_->primaryMediaType());
  }
  if (fileWriter_) {
    checkActive("(TDXChain_wavaudio.Create::intializeFileWriter) The Filter Graph is INACTIVE.");
    checkDSError(fileWriter_->SetFileName(owner_->outputFileInfo().outputFileName));
  }
  checkActive("(TDXChain_wavaudio.Create::buildFilterGraph) The filter graph is INACTIVE.");
  // current is the filter the next one is attached to. With every option on, the result is source
  // -> grabber -> tee, then tee -> renderer and tee -> compressor -> WAV Dest -> file writer.
  TBaseFilter* current = pushSource_;
  if (sampleGrabber_) {
    connectFilters(&graph(), current, sampleGrabber_);
    current = sampleGrabber_;
  }
  if (tee_) {
    connectFilters(&graph(), current, tee_);
    current = tee_;
  }
  // current does not move on to the renderer, which is an end point; the file branch below starts
  // from the tee again.
  if (renderer_) connectFilters(&graph(), current, renderer_);
  if (compressor_) {
    connectFilters(&graph(), current, compressor_);
    current = compressor_;
  }
  if (fileWriter_) {
    // wavDest_ is not tested, since configure creates it under the same condition as fileWriter_.
    connectFilters(&graph(), current, wavDest_);
    connectFilters(&graph(), wavDest_, fileWriter_);
  }
}

// Prepares a further channel beside the master one, with the caller's own object attached.
void TDXChain_wavaudio::initializeBuffer(const std::string& id, const IPtr<IInterface>& userData) {
  if (!pushSource_)
    throw Exception("(TDXChain_wavaudio.initializeBuffer) The push source filter is not assigned.");
  pushSource_->collection().initializeBufferWithUserDataIntf(id, false, userData);
}

void TDXChain_wavaudio::muteBuffer(const std::string& id) {
  if (!pushSource_)
    throw Exception("(TDXChain_wavaudio.muteBuffer) The push source filter is not assigned.");
  pushSource_->collection().setIsMuted(id, true);
}

void TDXChain_wavaudio::addData(const std::string& id, const void* data, int32_t length,
                                bool removeWhenDrained) {
  if (!pushSource_)
    throw Exception("(TDXChain_wavaudio.initializeBuffer) The push source filter is not assigned.");
  // postData takes the flag before the length. Swapping them would still compile, since bool and
  // int32_t convert into each other.
  pushSource_->collection().postData(id, data, removeWhenDrained, length);
}

void TDXChain_wavaudio::postDataAndSetSampleTime(const std::string& id, const void* data,
                                                 int32_t length, double sampleTime) {
  if (!pushSource_)
    throw Exception(
        "(TDXChain_wavaudio.postDataAndSetSampleTime) The push source filter is not assigned.");
  // Unlike addData, this also hands over the capture's sample time; the capture component uses it
  // for the master channel.
  pushSource_->collection().postDataAndSetSampleTime(id, data, length, sampleTime);
}

// Only marks the end and tells the collection. The stream itself keeps running until the graph is
// deactivated when the chain is destroyed.
void TDXChain_wavaudio::prepareForShutdown() {
  if (!pushSource_)
    throw Exception(
        "(TDXChain_wavaudio.prepareForShutdown) The push source filter is not assigned.");
  shuttingDown_ = true;
  pushSource_->collection().prepareForShutdown();
}

// --- TDXChainComponent_wavaudio

TDXChainComponent_wavaudio::TDXChainComponent_wavaudio(TComponent* AOwner)
    : TComponent(AOwner),
      compressorInfo_(std::make_unique<TFilterConfigInfo>()),
      renderInfo_(std::make_unique<TFilterConfigInfo>()),
      outputFileInfo_(std::make_unique<TOutputFileInfo>()) {}

TDXChainComponent_wavaudio::~TDXChainComponent_wavaudio() {
  // An owner stops the capture component first; one still running leaves the chain as it is
  // (its message raised) rather than ending the program from a destructor.
  try {
    setActive(false);
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, Name());
    // The guard inside setActive was released as the exception left it, so the lock can be taken
    // again here.
    TCriticalSectionGuard guard(lock_);
    // Reached, for example, when the capture component is still active: setActive then raised
    // before freeing the chain. The chain may also be nil, hence the test.
    if (chain_) chain_->prepareForShutdown();
    chain_.reset();
  }
}

// Read without lock_, so the capture callback can skip an inactive chain without waiting for a
// start or stop in progress.
bool TDXChainComponent_wavaudio::isActive() { return active_.load(); }

void TDXChainComponent_wavaudio::setActive(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  TCriticalSectionGuard guard(lock_);
  if (value && !active_) {
    shuttingDown_ = false;
    if (!vsi_DXCaptureFilterComponent)
      throw Exception(
          "(TDXChainComponent_wavaudio.setActive) The capture filter component property is "
          "unassigned.");
    // The chain needs the capture's ID and primary media type, and both are made when the capture
    // component starts.
    if (!vsi_DXCaptureFilterComponent->isActive())
      throw Exception(
          "(TDXChainComponent_wavaudio.setActive) The capture filter component is not active.");
    // Registering before the chain exists is harmless to the callback, which passes over a
    // component that is not yet active.
    vsi_DXCaptureFilterComponent->registerDXChainComponent(this);
    // New records for each start, so that names chosen or filled in last time, the output file
    // above all, do not carry over. The chain's constructor lets the handlers fill them again.
    compressorInfo_ = std::make_unique<TFilterConfigInfo>();
    renderInfo_ = std::make_unique<TFilterConfigInfo>();
    outputFileInfo_ = std::make_unique<TOutputFileInfo>();
    chain_ = std::make_unique<TDXChain_wavaudio>(this, vsi_OnAudioFilterNotify);
    // Set last, so data can reach only a chain that is built and playing. If the constructor
    // raises, the component stays inactive.
    active_ = true;
  } else if (!value && active_) {
    shuttingDown_ = true;
    // The capture's streaming thread posts into this chain, so it has to be stopped before the
    // chain can be freed.
    if (vsi_DXCaptureFilterComponent && vsi_DXCaptureFilterComponent->isActive())
      throw Exception(
          "(TDXChainComponent_wavaudio.setActive) The capture filter component is still active.");
    chain_.reset();
    active_ = false;
  }
}

void TDXChainComponent_wavaudio::addData(const std::string& id, const void* data, int32_t length,
                                         bool removeWhenDrained) {
  // setActive holds the same lock through a whole start or stop, so the chain cannot disappear
  // during the call. A caller that waited for a stop to finish finds active_ false and gets the
  // exception.
  TCriticalSectionGuard guard(lock_);
  if (!active_) throw Exception("(TDXChainComponent_wavaudio.addData) The filter graph is not active.");
  if (!chain_)
    throw Exception(
        "(TDXChainComponent_wavaudio.addData) The DXChain_wavaudio object is not assigned.");
  chain_->addData(id, data, length, removeWhenDrained);
}

void TDXChainComponent_wavaudio::postDataAndSetSampleTime(const std::string& id, const void* data,
                                                          int32_t length, double sampleTime) {
  // Usually entered from the capture's streaming thread; that callback catches the exceptions
  // raised here and drops the block.
  TCriticalSectionGuard guard(lock_);
  if (!active_)
    throw Exception(
        "(TDXChainComponent_wavaudio.postDataAndSetSampleTime) The filter graph is not active.");
  if (!chain_)
    throw Exception(
        "(TDXChainComponent_wavaudio.postDataAndSetSampleTime) The DXChain_wavaudio object is not "
        "assigned.");
  chain_->postDataAndSetSampleTime(id, data, length, sampleTime);
}

void TDXChainComponent_wavaudio::flush() {
  TCriticalSectionGuard guard(lock_);
  if (!active_) throw Exception("(TDXChainComponent_wavaudio.flush) The filter graph is not active.");
  // chain_ needs no test of its own: under the lock, active_ is set after the chain is built and
  // cleared in the same stop that frees it.
  chain_->pushSource()->collection().flush();
}

void TDXChainComponent_wavaudio::getBufStorCountExtended(TBufStorCountExtendedRec& record) {
  TCriticalSectionGuard guard(lock_);
  if (!active_)
    throw ENotActive(
        "(TDXChainComponent_wavaudio.getBufStorCountExtended) The filter graph is not active.");
  chain_->pushSource()->collection().getBufStorCountExtended(record);
}

void TDXChainComponent_wavaudio::prepareForShutdown() {
  // The capture component calls this from its setActive while holding its own lock, so this lock
  // comes second. Code running under it must not take the capture component's lock, or the two
  // could wait for each other; the calls made to that component here need only its atomic flag or
  // the list's lock.
  TCriticalSectionGuard guard(lock_);
  if (!active_)
    throw ENotActive(
        "(TDXChainComponent_wavaudio.prepareForShutdown) The filter graph is not active.");
  chain_->prepareForShutdown();
}
