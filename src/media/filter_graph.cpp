/*
 * Links filters pin to pin and runs them as one push-model graph. ConnectDirect settles a media
 * type and stores it in both pins. From then on a source's samples go from deliver to the Receive
 * of the filter at the other end. A graph must be active before it can connect or play, and Stop,
 * disconnection and the clearing of graph_ follow in that order whenever it is taken apart.
 * Filters are held as plain pointers, so each must outlive its membership in the graph.
 */
#include "media/filter_graph.h"

#include <algorithm>
#include <cstdio>

// Only negative codes raise, so S_OK and S_FALSE pass. VFW_E_NOT_FOUND gives "DirectShow error
// 0x80040216 (VFW_E_NOT_FOUND)"; a code outside the switch gives the hexadecimal number alone.
void checkDSError(HRESULT hr) {
  if (hr >= 0) return;
  const char* name = nullptr;
  switch (hr) {
    case VFW_E_INVALIDMEDIATYPE: name = "VFW_E_INVALIDMEDIATYPE"; break;
    case VFW_E_INVALIDSUBTYPE: name = "VFW_E_INVALIDSUBTYPE"; break;
    case VFW_E_ALREADY_CONNECTED: name = "VFW_E_ALREADY_CONNECTED"; break;
    case VFW_E_NOT_CONNECTED: name = "VFW_E_NOT_CONNECTED"; break;
    case VFW_E_NOT_FOUND: name = "VFW_E_NOT_FOUND"; break;
    case VFW_E_CANNOT_CONNECT: name = "VFW_E_CANNOT_CONNECT"; break;
    case VFW_E_NOT_IN_GRAPH: name = "VFW_E_NOT_IN_GRAPH"; break;
    case HRESULT_INVALID_NAME: name = "ERROR_INVALID_NAME"; break;
    case E_FAIL: name = "E_FAIL"; break;
    case E_POINTER: name = "E_POINTER"; break;
    case E_INVALIDARG: name = "E_INVALIDARG"; break;
    default: break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "DirectShow error 0x%08X", unsigned(hr));
  throw EDirectShowError(hr, name ? std::string(text) + " (" + name + ")" : std::string(text));
}

HRESULT TPin::SetFormat(const TMediaType& type) {
  if (!hasStreamConfig) return E_NOINTERFACE;
  // Only an output pin that lists types checks the request; an input pin, or an output with an
  // empty list, stores any type.
  if (direction_ == PINDIR_OUTPUT && !mediaTypes.empty()) {
    WAVEFORMATEX want{};
    if (!isWaveFormat(&type)) return VFW_E_INVALIDMEDIATYPE;
    getWaveFormat(&type, want);
    bool offered = false;
    for (const TMediaType& t : mediaTypes) {
      WAVEFORMATEX have{};
      if (!isWaveFormat(&t)) continue;
      getWaveFormat(&t, have);
      // Rate, bits and channels decide the match; the other fields of the wave format may differ.
      offered = offered || (have.nSamplesPerSec == want.nSamplesPerSec &&
                            have.wBitsPerSample == want.wBitsPerSample &&
                            have.nChannels == want.nChannels);
    }
    if (!offered) return VFW_E_INVALIDMEDIATYPE;
  }
  // The pin keeps its own copy. It is read by proposeOutput at the next connection; a connection
  // already made keeps its connectionType_.
  format_ = std::make_unique<TMediaType>(type);
  return S_OK;
}

TPin* TBaseFilter::FindPin(const std::string& pinName) const {
  for (const auto& p : pins_)
    if (p->name() == pinName) return p.get();
  return nullptr;
}

TPin* TBaseFilter::addPin(const std::string& pinName, PIN_DIRECTION direction) {
  // Pins are held by unique_ptr, so a TPin pointer stays valid when pins_ grows, for instance when
  // pinConnected adds a pin.
  pins_.push_back(std::make_unique<TPin>(this, pinName, direction));
  return pins_.back().get();
}

bool TBaseFilter::acceptsInput(TPin* input, const TMediaType& type) {
  // With no list, whatever type ConnectDirect let through is taken, pictures included.
  if (input->mediaTypes.empty()) return true;
  if (!isWaveFormat(&type)) return false;
  for (const TMediaType& t : input->mediaTypes)
    if (t.subtype == type.subtype && t.format == type.format) return true;
  return false;
}

bool TBaseFilter::proposeOutput(TPin* output, TMediaType& type) {
  if (output->GetFormat()) {
    type = *output->GetFormat();
    return true;
  }
  if (!output->mediaTypes.empty()) {
    type = output->mediaTypes.front();
    return true;
  }
  // A filter whose output has neither a set format nor a list needs its input connected first, or
  // ConnectDirect finds no type to propose.
  if (const TMediaType* in = inputType()) {
    type = *in;
    return true;
  }
  return false;
}

const TMediaType* TBaseFilter::inputType() const {
  // ConnectedTo is tested first because connectionType_ keeps its old value after a disconnect.
  for (const auto& p : pins_)
    if (p->direction() == PINDIR_INPUT && p->ConnectedTo()) return &p->connectionType();
  return nullptr;
}

HRESULT TBaseFilter::deliver(TPin* output, TMediaSample& sample) {
  TPin* to = output->ConnectedTo();
  if (!to) return S_OK;
  // A direct call: the downstream Receive runs on the caller's thread and its result comes back to
  // the source.
  return to->filter()->Receive(to, sample);
}

TFilterGraph::~TFilterGraph() {
  // The filters are still used here, so they must be alive when the graph is destroyed.
  Stop();
  disconnectAll();
  for (TBaseFilter* f : filters_) f->graph_ = nullptr;
}

void TFilterGraph::AddFilter(TBaseFilter* filter) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!filter || filter->graph_ == this) return;
  // Joining this graph takes the filter out of its former one, which stops it if that graph is
  // running and cuts its connections.
  if (filter->graph_) filter->graph_->RemoveFilter(filter);
  filter->graph_ = this;
  filters_.push_back(filter);
}

void TFilterGraph::RemoveFilter(TBaseFilter* filter) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  auto at = std::find(filters_.begin(), filters_.end(), filter);
  if (at == filters_.end()) return;
  // The filter stops before its pins are cut, so that a source's streaming thread is no longer
  // delivering through them.
  if (running_) filter->Stop();
  for (const auto& p : filter->pins_) Disconnect(p.get());
  filter->graph_ = nullptr;
  filters_.erase(at);
}

void TFilterGraph::setActive(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (value == active_) return;
  if (!value) {
    Stop();
    disconnectAll();
  }
  active_ = value;
}

HRESULT TFilterGraph::ConnectDirect(TPin* output, TPin* input, const TMediaType* type) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!output || !input) return E_POINTER;
  // Both filters must belong to this graph, since Stop and disconnectAll reach only the pins of
  // its own filters.
  if (!active_ || output->filter()->graph_ != this || input->filter()->graph_ != this)
    return VFW_E_NOT_IN_GRAPH;
  if (output->direction() != PINDIR_OUTPUT || input->direction() != PINDIR_INPUT)
    return VFW_E_CANNOT_CONNECT;
  if (output->connected_ || input->connected_) return VFW_E_ALREADY_CONNECTED;
  TMediaType proposed;
  // A type given by the caller replaces the proposal, but still has to pass the checks below.
  if (type)
    proposed = *type;
  else if (!output->filter()->proposeOutput(output, proposed))
    return VFW_E_CANNOT_CONNECT;
  // Sound as PCM or GSM 6.10; pictures as motion JPEG.
  if (proposed.majortype == MEDIATYPE_Audio) {
    if (proposed.subtype != MEDIASUBTYPE_PCM && proposed.subtype != MEDIASUBTYPE_GSM610)
      return VFW_E_INVALIDSUBTYPE;
  } else if (proposed.majortype == MEDIATYPE_Video) {
    if (proposed.subtype != MEDIASUBTYPE_MJPG) return VFW_E_INVALIDSUBTYPE;
  } else {
    return VFW_E_INVALIDMEDIATYPE;
  }
  // The last check before anything is written: a refused connection leaves both pins as they were.
  if (!input->filter()->acceptsInput(input, proposed)) return VFW_E_INVALIDMEDIATYPE;
  output->connected_ = input;
  input->connected_ = output;
  output->connectionType_ = proposed;
  input->connectionType_ = proposed;
  // Both pins are linked and typed before either filter is told, so pinConnected can already read
  // the other end and the connection type.
  output->filter()->pinConnected(output);
  input->filter()->pinConnected(input);
  return S_OK;
}

HRESULT TFilterGraph::Disconnect(TPin* pin) {
  if (!pin || !pin->connected_) return S_FALSE;
  // Both ends are cleared together, so no pin points at one that has let go. When disconnectAll
  // later meets the other end, it gets S_FALSE and moves on.
  pin->connected_->connected_ = nullptr;
  pin->connected_ = nullptr;
  return S_OK;
}

HRESULT TFilterGraph::Play() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!active_) return VFW_E_NOT_IN_GRAPH;
  if (running_) return S_OK;
  std::vector<TBaseFilter*> started;
  // Pass 0 runs the filters that are not sources, pass 1 the sources, so every receiver is ready
  // before the first sample is sent.
  for (int pass = 0; pass < 2; ++pass) {
    for (TBaseFilter* f : filters_) {
      if (f->isSource() != (pass == 1)) continue;
      const HRESULT hr = f->Run();
      if (hr < 0) {
        // Undone in reverse order, sources before sinks. The filter whose Run failed is not in
        // started and gets no Stop, and running_ stays false.
        for (auto it = started.rbegin(); it != started.rend(); ++it) (*it)->Stop();
        return hr;
      }
      started.push_back(f);
    }
  }
  running_ = true;
  return S_OK;
}

void TFilterGraph::Stop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!running_) return;
  running_ = false;
  // The reverse of Play: pass 0 stops the sources, whose threads are joined, and pass 1 the
  // filters they delivered to. Stopping a sink first would let samples reach it after its Stop.
  for (int pass = 0; pass < 2; ++pass)
    for (TBaseFilter* f : filters_)
      if (f->isSource() == (pass == 0)) f->Stop();
}

void TFilterGraph::ClearGraph() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  Stop();
  disconnectAll();
  // active_ is left as it is, so new filters can be added and connected without another setActive.
  for (TBaseFilter* f : filters_) f->graph_ = nullptr;
  filters_.clear();
}

void TFilterGraph::disconnectAll() {
  for (TBaseFilter* f : filters_)
    for (const auto& p : f->pins_) Disconnect(p.get());
}
