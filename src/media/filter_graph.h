#pragma once
// The media graph: TPin, TBaseFilter and TFilterGraph. Filters have named input and output
// pins; an output pin connects directly to one input pin of another filter with a media type
// both accept; samples travel downstream in the push model, each source filter running a
// streaming thread of its own that delivers through the pins (a filter's Receive runs on the
// thread of the source upstream of it). The graph is activated (its filters may be connected),
// run (every filter starts, sinks before sources), stopped (sources first, their threads joined)
// and cleared (connections dropped, filters removed). Pins may carry the optional controls of a
// device pin: a settable format (stream configuration), a buffer-size suggestion (buffer
// negotiation), an input line switch (audio input mixer) and a pin category.
//
// Threads: building, connecting, Play, Stop and ClearGraph on the thread that made the graph (a
// checker holds them to it); Receive on the streaming threads. A filter guards what its
// streaming thread and the graph's thread share.
// Never: Stop never returns while a streaming thread of the graph still delivers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/media_sample.h"
#include "media/media_type.h"
#include "plat/thread_checker.h"
#include "rtl/exception.h"
#include "rtl/object.h"
#include "rtl/interfaces.h"

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

inline constexpr TGUID PIN_CATEGORY_CAPTURE =
    TGUID::Literal("{FB6C4281-0353-11D1-905F-0000C0CC16BA}");

inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = int32_t(0x80040200u);
inline constexpr HRESULT VFW_E_INVALIDSUBTYPE = int32_t(0x80040201u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = int32_t(0x80040204u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = int32_t(0x80040209u);
inline constexpr HRESULT VFW_E_NOT_FOUND = int32_t(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = int32_t(0x80040217u);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = int32_t(0x8004025Fu);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
// HRESULT_FROM_WIN32(ERROR_INVALID_NAME): a file name the file writer cannot use.
inline constexpr HRESULT HRESULT_INVALID_NAME = int32_t(0x8007007Bu);

// The error of a failed graph call, with its code.
class EDirectShowError : public Exception {
 public:
  RTL_CLASS_NAME(EDirectShowError, Exception)
  EDirectShowError(HRESULT hr, const std::string& message) : Exception(message), hr_(hr) {}
  HRESULT ErrorCode() const { return hr_; }

 private:
  HRESULT hr_;
};
// Raises EDirectShowError for a failure code ("DirectShow error 0x…" with its name when known).
void checkDSError(HRESULT hr);

class TBaseFilter;

class TPin {
 public:
  TPin(TBaseFilter* filter, std::string name, PIN_DIRECTION direction)
      : filter_(filter), name_(std::move(name)), direction_(direction) {}
  TPin(const TPin&) = delete;
  TPin& operator=(const TPin&) = delete;

  TBaseFilter* filter() const { return filter_; }
  const std::string& name() const { return name_; }
  PIN_DIRECTION direction() const { return direction_; }
  // The pin at the other end, nil when unconnected.
  TPin* ConnectedTo() const { return connected_; }
  const TMediaType& connectionType() const { return connectionType_; }

  // The types the pin offers (output) or accepts (input; empty accepts any audio type).
  std::vector<TMediaType> mediaTypes;
  // A pin with a property set has a category.
  bool hasCategory = false;
  TGUID category{};
  // Stream configuration: the format the pin is set to (nil until SetFormat).
  bool hasStreamConfig = false;
  HRESULT SetFormat(const TMediaType& type);
  const TMediaType* GetFormat() const { return format_.get(); }
  // Buffer negotiation: the suggestion (cbBuffer -1 until one is made).
  bool hasBufferNegotiation = false;
  ALLOCATOR_PROPERTIES suggested{-1, -1, -1, -1};
  // Audio input mixer (an input line of a capture device).
  bool hasInputMixer = false;
  bool enabled = false;

 private:
  friend class TFilterGraph;
  TBaseFilter* const filter_;
  const std::string name_;
  const PIN_DIRECTION direction_;
  TPin* connected_ = nullptr;
  TMediaType connectionType_;
  std::unique_ptr<TMediaType> format_;
};

class TFilterGraph;

class TBaseFilter {
 public:
  explicit TBaseFilter(std::string name) : name_(std::move(name)) {}
  virtual ~TBaseFilter() = default;
  TBaseFilter(const TBaseFilter&) = delete;
  TBaseFilter& operator=(const TBaseFilter&) = delete;

  // The filter's name in its graph (its friendly name).
  const std::string& name() const { return name_; }
  TFilterGraph* graph() const { return graph_; }
  const std::vector<std::unique_ptr<TPin>>& pins() const { return pins_; }
  // The pin of that name, nil when none (names are compared exactly).
  TPin* FindPin(const std::string& pinName) const;

  // Whether the input pin takes type (the default: any wave-format audio type the pin lists,
  // or any at all when it lists none).
  virtual bool acceptsInput(TPin* input, const TMediaType& type);
  // The type an output pin proposes: its set format, else its first offered type, else the
  // type of the filter's first connected input (a transform passes its input on).
  virtual bool proposeOutput(TPin* output, TMediaType& type);
  // After a pin got connected (the tee adds its next output pin).
  virtual void pinConnected(TPin*) {}
  // A sample arrives at an input pin, on the upstream streaming thread.
  virtual HRESULT Receive(TPin*, TMediaSample&) { return S_OK; }
  // Graph run and stop (Stop of a source joins its streaming thread).
  virtual HRESULT Run() { return S_OK; }
  virtual void Stop() {}
  // A source starts streams of its own; sources are stopped first and run last.
  virtual bool isSource() const { return false; }

 protected:
  TPin* addPin(const std::string& pinName, PIN_DIRECTION direction);
  // Hands the sample to the input pin connected to output (S_OK when unconnected).
  HRESULT deliver(TPin* output, TMediaSample& sample);
  // The connection type of the first connected input pin, nil when none.
  const TMediaType* inputType() const;

 private:
  friend class TFilterGraph;
  const std::string name_;
  TFilterGraph* graph_ = nullptr;
  std::vector<std::unique_ptr<TPin>> pins_;
};

class TFilterGraph {
 public:
  TFilterGraph() = default;
  ~TFilterGraph();
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;

  // Filters stay the caller's; a filter joins one graph at a time.
  void AddFilter(TBaseFilter* filter);
  void RemoveFilter(TBaseFilter* filter);
  const std::vector<TBaseFilter*>& filters() const { return filters_; }

  bool Active() const { return active_; }
  // Deactivating stops the graph and drops every connection.
  void setActive(bool value);

  // Connects output to input with the type the output proposes (or `type`): VFW_E_NOT_IN_GRAPH
  // when inactive or a filter is not in this graph, VFW_E_ALREADY_CONNECTED, VFW_E_INVALIDMEDIATYPE
  // when the input refuses the type, VFW_E_CANNOT_CONNECT without a type to propose.
  HRESULT ConnectDirect(TPin* output, TPin* input, const TMediaType* type);
  HRESULT Disconnect(TPin* pin);
  // Runs every filter (sinks first); a failure stops what ran and is returned.
  HRESULT Play();
  void Stop();
  bool running() const { return running_; }
  // Stops, drops every connection and removes every filter.
  void ClearGraph();

 private:
  void disconnectAll();
  plat::ThreadChecker thread_;
  std::vector<TBaseFilter*> filters_;
  bool active_ = false;
  bool running_ = false;
};
