#pragma once
// The helper routines through which the chains use a graph's pins: pin descriptions, finding
// pins (by name or the first free one of a direction) and connecting filters with errors that
// name the pins, the audio formats a filter's pins offer and setting one on them, enabling a
// capture device's input line, and the buffer size a latency asks of a pin.
//
// Threads: the thread that builds the graph.
// Never: nothing here runs a graph; every failure raises with the texts of the routine.
#include <cstdint>
#include <string>
#include <vector>

#include "media/filter_graph.h"

struct TPinInfoExtended {
  TPin* pin = nullptr;
  std::string pinName;
  PIN_DIRECTION direction = PINDIR_INPUT;
  std::string filterName;
  TGUID category{};
  bool isCapturePin = false;
  bool isConnected = false;
  std::string connectedPinName;
  std::string connectedFilterName;
  std::vector<std::string> enabledInputLines;
  std::vector<std::string> mediaDescriptors;
  // Set by the chain's adornment.
  std::string componentName;
  std::string friendlyName;
  std::string mediaFormat;
};

class EDS_BaseException : public Exception {
 public:
  RTL_CLASS_NAME(EDS_BaseException, Exception)
  EDS_BaseException(HRESULT code, const std::string& message) : Exception(message), code_(code) {}
  HRESULT errorCode() const { return code_; }

 private:
  HRESULT code_;
};

class EDS_InvalidPinName : public EDS_BaseException {
 public:
  RTL_CLASS_NAME(EDS_InvalidPinName, EDS_BaseException)
  // "The filter does not contain a pin named: %s."
  EDS_InvalidPinName(HRESULT code, const std::string& pinName, TBaseFilter* filter);
  std::string pinName;
  TBaseFilter* filter;
  std::string componentName;
  std::string friendlyName;
  std::string mediaTypeDescription;
};

class EDS_InvalidPinConnection : public EDS_BaseException {
 public:
  RTL_CLASS_NAME(EDS_InvalidPinConnection, EDS_BaseException)
  // "Unable to connect the output pin named(%s) to the input pin named(%s)."; nil pins raise.
  EDS_InvalidPinConnection(HRESULT code, TPin* outputPin, TPin* inputPin);
  TPinInfoExtended outputPinInfo;
  TPinInfoExtended inputPinInfo;
};

void fillBasicInfo(TPin* pin, TPinInfoExtended& info);
// The connected pin (true) or not (false); nil raises "(isPinConnected) The pin is unassigned".
bool isPinConnected(TPin* pin, TPin*& connectedPin);
// The first pin of the direction (skipping connected ones when asked), nil when none.
TPin* doFindFirstPin(TBaseFilter* filter, PIN_DIRECTION direction, bool unconnectedOnly);
// As doFindFirstPin; none raises EDS_InvalidPinName "(any available input pin)" / "(any
// available output pin)" with VFW_E_NOT_FOUND.
TPin* findFirstAvailableInputPin(const std::string& label, TBaseFilter* filter,
                                 bool unconnectedOnly);
TPin* findFirstAvailableOutputPin(const std::string& label, TBaseFilter* filter,
                                  bool unconnectedOnly);
// The pin of that name; none raises EDS_InvalidPinName.
TPin* findPinInFilter(TBaseFilter* filter, const std::string& pinName);
// With an empty name the first unconnected pin of the direction.
TPin* findPinInFilter_input(TBaseFilter* filter, const std::string& pinName);
TPin* findPinInFilter_output(TBaseFilter* filter, const std::string& pinName);
// Connects the source's output pin to the destination's input pin (empty names: the first free
// ones); the pin errors raise EDS_InvalidPinConnection, other failures EDirectShowError.
void connectFilters(TFilterGraph* graph, TBaseFilter* source, TBaseFilter* destination,
                    const std::string& inputPinName = "", const std::string& outputPinName = "");

// The types of the filter's pins of that direction into types (each pin's load replacing the
// last one's).
void doGetAudioMediaTypes(TBaseFilter* filter, TEnumMediaType* types, PIN_DIRECTION direction);
// A copy of the first type of that format among the direction's types, nil when none.
std::unique_ptr<TMediaType> doFindAudioMediaTypeExt(TBaseFilter* filter, int32_t sampleRate,
                                                    int32_t bits, int32_t channels, int direction);
std::unique_ptr<TMediaType> findOutputAudioMediaType(TBaseFilter* filter, int32_t sampleRate,
                                                     int32_t bits, int32_t channels);
// The type on every pin of that direction; a refused type raises, no such pin raises.
void doSetPinsAudMediaType(TBaseFilter* filter, const TMediaType* type, PIN_DIRECTION direction);
void setOutputPinsAudMediaType(TBaseFilter* filter, const TMediaType* type);
// The description of the pin's set format.
std::string getMediaFormatForPinAsStr(TPin* pin);

// Input lines: the input pins with an input mixer.
void getEnabledInputLineNames(TBaseFilter* filter, std::vector<std::string>& names);
bool findAndEnableFirstInputLineFound(TBaseFilter* filter, std::string& lineName);
bool findAndEnableInputLineByName(const std::string& lineName, TBaseFilter* filter,
                                  std::string& foundName, int matchType);

// Suggests Trunc(average bytes per second × latency ÷ 1000) bytes per buffer to the pin.
void setBufferLatency(TPin* pin, uint16_t latencyMs, const TMediaType* type);
