/*
 * Looks up pins on a graph's filters, joins them, and reads or sets their formats, input lines and
 * buffer suggestions. Lookups by direction go through doFindFirstPin and lookups by name through
 * findPinInFilter; connectFilters uses both and turns connection refusals into an exception
 * describing the two pins. The audio routines gather a filter's media types into a list, pick a
 * match and copy it out, or push one type onto all pins of a direction. Pins are handed out as
 * plain pointers that the filter goes on owning, so a caller must not delete them.
 */
#include "media/pin_helpers.h"

#include "foundation/text/text_filters.h"
#include "media/graph_helpers.h"
#include "rtl/sysutils.h"

EDS_InvalidPinName::EDS_InvalidPinName(HRESULT code, const std::string& name, TBaseFilter* f)
    : EDS_BaseException(code, "The filter does not contain a pin named: " + name + "."),
      pinName(name),
      filter(f) {}

EDS_InvalidPinConnection::EDS_InvalidPinConnection(HRESULT code, TPin* outputPin, TPin* inputPin)
    : EDS_BaseException(code, std::string()) {
  // The base starts with an empty message because the pin names can be read only after these
  // checks; a nil pin therefore raises a plain Exception instead of this one.
  if (!outputPin)
    throw Exception("(EDS_InvalidPinConnection.Create) The output pin is unassigned.");
  if (!inputPin) throw Exception("(EDS_InvalidPinConnection.Create) The input pin is unassigned.");
  // Both descriptions are taken at the moment of failure, so the names in them stay readable even
  // if the graph changes later.
  fillBasicInfo(outputPin, outputPinInfo);
  fillBasicInfo(inputPin, inputPinInfo);
  Message = "Unable to connect the output pin named(" + outputPin->name() +
            ") to the input pin named(" + inputPin->name() + ").";
}

void fillBasicInfo(TPin* pin, TPinInfoExtended& info) {
  if (!pin) throw Exception("(fillBasicInfo) The pin interface object is unassigned.");
  // Resets everything, so a reused info keeps nothing of an earlier pin. That includes
  // componentName, friendlyName and mediaFormat, which must therefore be filled after this call.
  info = TPinInfoExtended{};
  info.pin = pin;
  info.pinName = pin->name();
  info.direction = pin->direction();
  info.filterName = pin->filter()->name();
  for (const TMediaType& t : pin->mediaTypes) info.mediaDescriptors.push_back(t.description());
  if (pin->hasCategory) info.category = pin->category;
  // The category counts only when hasCategory is set; otherwise info.category stays at its default
  // and the pin is not taken for a capture pin.
  info.isCapturePin = pin->hasCategory && pin->category == PIN_CATEGORY_CAPTURE;
  TPin* other = nullptr;
  info.isConnected = isPinConnected(pin, other);
  // Null when the pin is unconnected, and then both connected names stay empty.
  if (other) {
    info.connectedPinName = other->name();
    info.connectedFilterName = other->filter()->name();
  }
  // Describes the whole filter, not just this pin: an output pin's info also lists the enabled
  // input lines.
  getEnabledInputLineNames(pin->filter(), info.enabledInputLines);
}

bool isPinConnected(TPin* pin, TPin*& connectedPin) {
  if (!pin) throw Exception("(isPinConnected) The pin is unassigned");
  // Written in both cases, so an unconnected pin sets the caller's pointer to null.
  connectedPin = pin->ConnectedTo();
  return connectedPin != nullptr;
}

TPin* doFindFirstPin(TBaseFilter* filter, PIN_DIRECTION direction, bool unconnectedOnly) {
  if (!filter) throw Exception("(doFindFirstPin) The base filter interface object is unassigned.");
  // The filter's own pin order decides which pin is first.
  for (const auto& p : filter->pins())
    if (p->direction() == direction && (!unconnectedOnly || !p->ConnectedTo())) return p.get();
  return nullptr;
}

TPin* findFirstAvailableInputPin(const std::string&, TBaseFilter* filter, bool unconnectedOnly) {
  TPin* pin = doFindFirstPin(filter, PINDIR_INPUT, unconnectedOnly);
  // The phrase stands in for a name, so the message reads "The filter does not contain a pin
  // named: (any available input pin)."
  if (!pin) throw EDS_InvalidPinName(VFW_E_NOT_FOUND, "(any available input pin)", filter);
  return pin;
}

TPin* findFirstAvailableOutputPin(const std::string&, TBaseFilter* filter, bool unconnectedOnly) {
  TPin* pin = doFindFirstPin(filter, PINDIR_OUTPUT, unconnectedOnly);
  if (!pin) throw EDS_InvalidPinName(VFW_E_NOT_FOUND, "(any available output pin)", filter);
  return pin;
}

TPin* findPinInFilter(TBaseFilter* filter, const std::string& pinName) {
  if (!filter)
    throw Exception("(findPinInFilter) The base filter interface reference is unassigned.");
  TPin* pin = filter->FindPin(pinName);
  if (!pin) throw EDS_InvalidPinName(VFW_E_NOT_FOUND, pinName, filter);
  return pin;
}

TPin* findPinInFilter_input(TBaseFilter* filter, const std::string& pinName) {
  // A given name goes straight to findPinInFilter, with no check here of direction or connection;
  // only the empty name limits the search to unconnected input pins.
  if (!pinName.empty()) return findPinInFilter(filter, pinName);
  return findFirstAvailableInputPin("findPinInFilter_input", filter, true);
}

TPin* findPinInFilter_output(TBaseFilter* filter, const std::string& pinName) {
  if (!pinName.empty()) return findPinInFilter(filter, pinName);
  return findFirstAvailableOutputPin("findPinInFilter_output", filter, true);
}

void connectFilters(TFilterGraph* graph, TBaseFilter* source, TBaseFilter* destination,
                    const std::string& inputPinName, const std::string& outputPinName) {
  if (!graph) throw Exception("(connectFilters) The graph build interface pointer is unassigned.");
  if (!destination)
    throw Exception("(connectFilters) The destination base filter interface object is unassigned.");
  // source is not checked here; a nil one is refused inside the lookup, whose text then names that
  // routine. The input pin is sought first, so if both are absent the error concerns the input.
  TPin* input = findPinInFilter_input(destination, inputPinName);
  if (!input) throw Exception("(connectFilters) Unable to find the source filter's input pin.");
  TPin* output = findPinInFilter_output(source, outputPinName);
  if (!output) throw Exception("(connectFilters) Unable to find the destination filter's output pin.");
  const HRESULT hr = graph->ConnectDirect(output, input, nullptr);
  // These codes concern the two pins, so the exception carries both. An already connected pin can
  // get this far when it was asked for by name, since the search for a free one passes over it.
  if (hr == VFW_E_CANNOT_CONNECT || hr == VFW_E_ALREADY_CONNECTED ||
      hr == VFW_E_INVALIDMEDIATYPE || hr == VFW_E_INVALIDSUBTYPE)
    throw EDS_InvalidPinConnection(hr, output, input);
  checkDSError(hr);
}

void doGetAudioMediaTypes(TBaseFilter* filter, TEnumMediaType* types, PIN_DIRECTION direction) {
  if (!filter)
    throw Exception("(doGetAudioMediaTypes) The filter interface object is unassigned.");
  if (!types) throw Exception("(doGetAudioMediaTypes) The audio media types object is unassigned.");
  // With no pin of this direction, types is left as the caller passed it.
  for (const auto& p : filter->pins())
    if (p->direction() == direction) types->Assign(p->mediaTypes);
}

std::unique_ptr<TMediaType> doFindAudioMediaTypeExt(TBaseFilter* filter, int32_t sampleRate,
                                                    int32_t bits, int32_t channels, int direction) {
  if (!filter)
    throw Exception("(doFindAudioMediaTypeExt) The filter interface object is unassigned.");
  validateAudioParameters("doFindAudioMediaTypeExt", sampleRate, bits, channels);
  // direction arrives as a plain int, so it is checked before the cast to PIN_DIRECTION below.
  if (direction != PINDIR_INPUT && direction != PINDIR_OUTPUT)
    throw Exception("(doFindAudioMediaTypeExt) Invalid pin direction.");
  TEnumMediaType types;
  doGetAudioMediaTypes(filter, &types, PIN_DIRECTION(direction));
  TMediaType* match = findMediaTypeByFormat(&types, sampleRate, bits, channels);
  // types is destroyed on return, so the caller gets its own copy of the match.
  return match ? std::make_unique<TMediaType>(*match) : nullptr;
}

std::unique_ptr<TMediaType> findOutputAudioMediaType(TBaseFilter* filter, int32_t sampleRate,
                                                     int32_t bits, int32_t channels) {
  return doFindAudioMediaTypeExt(filter, sampleRate, bits, channels, PINDIR_OUTPUT);
}

void doSetPinsAudMediaType(TBaseFilter* filter, const TMediaType* type, PIN_DIRECTION direction) {
  if (!filter) throw Exception("(doSetPinsAudMediaType) The filter object is unassigned.");
  if (!type) throw Exception("(doSetPinsAudMediaType) The media type pointer is unassigned.");
  bool any = false;
  for (const auto& p : filter->pins()) {
    if (p->direction() != direction) continue;
    any = true;
    // Pins are set one after another, and a refusal raises at once: those before it keep the new
    // type and those after it are not touched.
    checkDSError(p->SetFormat(*type));
  }
  // Finding no pin counts as a failure, so a normal return means at least one pin took the type.
  if (!any)
    throw Exception(
        "(doSetPinsAudMediaType) Unable to find any output pins so no pins were set.");
}

void setOutputPinsAudMediaType(TBaseFilter* filter, const TMediaType* type) {
  doSetPinsAudMediaType(filter, type, PINDIR_OUTPUT);
}

std::string getMediaFormatForPinAsStr(TPin* pin) {
  if (!pin)
    throw Exception("(getMediaFormatForPinAsStr) The pin interface reference is unassigned.");
  if (!pin->hasStreamConfig)
    throw Exception(
        "(getMediaFormatForPinAsStr) The pin does not support the IAMStreamConfig interface.");
  // The set format comes first, then the first type the pin offers, and an empty string if it
  // offers none.
  if (pin->GetFormat()) return pin->GetFormat()->description();
  return pin->mediaTypes.empty() ? std::string() : pin->mediaTypes.front().description();
}

void getEnabledInputLineNames(TBaseFilter* filter, std::vector<std::string>& names) {
  if (!filter)
    throw Exception(
        "(getEnabledInputLineNames) The base filter interface reference is unassigned.");
  // The result replaces what the caller's list held, so repeated calls do not pile up names.
  names.clear();
  for (const auto& p : filter->pins())
    if (p->direction() == PINDIR_INPUT && p->hasInputMixer && p->enabled)
      names.push_back(p->name());
}

bool findAndEnableFirstInputLineFound(TBaseFilter* filter, std::string& lineName) {
  if (!filter)
    throw Exception(
        "(findAndEnableFirstInputLineFound) The base filter interface object is unassigned.");
  // Connected pins count too. Only the first input pin is considered: if it has no mixer the call
  // raises rather than trying the next one.
  TPin* pin = doFindFirstPin(filter, PINDIR_INPUT, false);
  if (!pin) return false;
  if (!pin->hasInputMixer) checkDSError(E_NOINTERFACE);
  // Other lines are left as they are, so several can be enabled at once; lineName is written only
  // on success.
  pin->enabled = true;
  lineName = pin->name();
  return true;
}

bool findAndEnableInputLineByName(const std::string& lineName, TBaseFilter* filter,
                                  std::string& foundName, int matchType) {
  if (Trim(lineName).empty())
    throw Exception("(findAndEnableInputLineByName) The name of the desired input line is empty.");
  if (!filter)
    throw Exception(
        "(findAndEnableInputLineByName) The base filter interface object is unassigned.");
  for (const auto& p : filter->pins()) {
    // isStringMatchExt decides by matchType what counts as a match, and the first matching input
    // pin in the filter's order wins.
    if (p->direction() != PINDIR_INPUT || !isStringMatchExt(p->name(), lineName, matchType))
      continue;
    // A pin that matches but has no mixer ends the search with an error, even if a later pin would
    // match as well.
    if (!p->hasInputMixer) checkDSError(E_NOINTERFACE);
    p->enabled = true;
    foundName = p->name();
    return true;
  }
  // No match is an ordinary result, not an error, and foundName keeps its old value.
  return false;
}

void setBufferLatency(TPin* pin, uint16_t latencyMs, const TMediaType* type) {
  if (!pin || !pin->hasBufferNegotiation)
    throw Exception(
        "(setBufferLatency) The buffer negotiation interface object is unassigned.");
  if (!type) throw Exception("(setBufferLatency) The media type object is unassigned.");
  WAVEFORMATEX format{};
  getWaveFormat(type, format);
  // The buffer size is derived from this rate, so 0 would yield an empty buffer for any latency.
  if (format.nAvgBytesPerSec == 0)
    throw Exception(
        "(setBufferLatency) The average bytes per second value for the given Media Type is 0.");
  // Only the buffer size is suggested; -1 states no preference for the buffer count, alignment and
  // prefix. Example: 44100 Hz, 16 bits, stereo gives 176400 bytes per second, so 50 ms asks for
  // 8820 bytes.
  pin->suggested = ALLOCATOR_PROPERTIES{-1, bufferSizeForLatency(latencyMs, format), -1, -1};
}
