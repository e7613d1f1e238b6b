/*
 * Copies one set of grabber defaults onto another and keeps the process's class list, whose
 * methods each hold the mutex for their own call only.
 */
#include "transport/url_grabber_defaults.h"

void TJvCustomUrlGrabberDefaultProperties::Assign(
    const TJvCustomUrlGrabberDefaultProperties& source) {
  Agent = source.Agent;
  Port = source.Port;
  Password = source.Password;
  UserName = source.UserName;
  FileName = source.FileName;
  OutputMode = source.OutputMode;
}

void TJvUrlGrabberClassList::Add(TJvUrlGrabberClass grabberClass) {
  std::lock_guard lk(mutex_);
  classes_.push_back(std::move(grabberClass));
}

int32_t TJvUrlGrabberClassList::Count() const {
  std::lock_guard lk(mutex_);
  return int32_t(classes_.size());
}

TJvUrlGrabberClass TJvUrlGrabberClassList::Item(int32_t index) const {
  std::lock_guard lk(mutex_);
  if (index < 0 || size_t(index) >= classes_.size())
    throw Exception("(TJvUrlGrabberClassList.Item) Invalid index.");
  // Returns a copy made under the lock, so a later Add that moves the vector's storage cannot
  // disturb the caller.
  return classes_[size_t(index)];
}

TJvUrlGrabberClassList& JvUrlGrabberClassList() {
  static TJvUrlGrabberClassList list;
  return list;
}
