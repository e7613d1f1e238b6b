#pragma once
// TSignalRepositoryMutex: the request, sent to the repository's window with message 1214, that
// the main thread take the mutex of a resource on behalf of a component. Made by the worker,
// adopted by the main thread; one thread at a time uses it. Texts are trimmed; it never holds an
// empty resource ID or component name.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "rtl/interfaces.h"

class ISignalRepositoryMutex : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISignalRepositoryMutex, "{E68C9D5B-595D-4F6A-BC1F-341063F9E3D2}")
  virtual void getComponentName(std::string& componentName) = 0;
  virtual void setComponentName(const std::string& componentName) = 0;
  virtual void getResourceID(std::string& resourceID) = 0;
  virtual void setResourceID(const std::string& resourceID) = 0;
};

class TSignalRepositoryMutex : public TPostMessageUserData, public virtual ISignalRepositoryMutex {
 public:
  RTL_CLASS_NAME(TSignalRepositoryMutex, TPostMessageUserData)
  // Both trimmed; an empty resource ID or component name raises.
  TSignalRepositoryMutex(const std::string& resourceID, const std::string& componentName);

  void getComponentName(std::string& componentName) override;
  // Trimmed; empty raises.
  void setComponentName(const std::string& componentName) override;
  void getResourceID(std::string& resourceID) override;
  // Trimmed; empty raises.
  void setResourceID(const std::string& resourceID) override;

 protected:
  ~TSignalRepositoryMutex() override = default;

 private:
  std::string componentName_;
  std::string resourceID_;
};
