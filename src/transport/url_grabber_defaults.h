#pragma once
// The URL grabbers' defaults: the default-properties object, whose values a new grabber starts
// with, and the process-wide list of grabber classes, filled at start-up.
// Main thread for the default properties; the class list may be used from any thread (locked).
// The list never makes a grabber by itself.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "transport/url_grabber.h"

class TJvCustomUrlGrabberDefaultProperties : public TObject {
 public:
  RTL_CLASS_NAME(TJvCustomUrlGrabberDefaultProperties, TObject)
  std::string Agent = "JEDI-VCL";
  std::string UserName;
  std::string Password;
  std::string FileName = "output.txt";
  TJvOutputMode OutputMode = omFile;
  uint32_t Port = 0;

  // Copies Agent, Port, Password, UserName, FileName and OutputMode.
  void Assign(const TJvCustomUrlGrabberDefaultProperties& source);
};

// One grabber class: its name, its protocol marker and how to make one.
struct TJvUrlGrabberClass {
  std::string className;
  std::string protocolMarker;
  std::function<TJvCustomUrlGrabber*(TComponent* owner)> create;
};

class TJvUrlGrabberClassList {
 public:
  void Add(TJvUrlGrabberClass grabberClass);
  int32_t Count() const;
  // Raises "(TJvUrlGrabberClassList.Item) Invalid index." outside 0..Count-1.
  TJvUrlGrabberClass Item(int32_t index) const;

 private:
  mutable std::mutex mutex_;
  std::vector<TJvUrlGrabberClass> classes_;
};

// The process's list, made on first use and freed when the program ends.
TJvUrlGrabberClassList& JvUrlGrabberClassList();
