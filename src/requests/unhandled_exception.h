#pragma once
// The record of an unhandled exception on its way to an error report component: its message,
// the parameters of the call that raised (or a fresh thread-safe procedural-call parameter
// record) and a note that a report handler may add. Made on any thread and posted (message
// 1040); the note is read and set on the GUI thread only.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "rtl/interfaces.h"

class IUnhandledException : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IUnhandledException, "{A5118B10-FFB4-463C-A2D1-40B3DDAB0172}")
  virtual void getErrorMessage(std::string& text) = 0;
  virtual void getCallParameters(IPtr<IInterface>& callParameters) = 0;
  virtual void getNote(std::string& text) = 0;
  virtual void setNote(const std::string& text) = 0;
};

class TUnhandledExcepion : public TPostMessageUserData, public virtual IUnhandledException {
 public:
  RTL_CLASS_NAME(TUnhandledExcepion, TPostMessageUserData)
  // nil call parameters: a new thread-safe procedural-call parameter record for this program's
  // local extended resource ID, without manager, with a lock time-out of 3000 ms.
  TUnhandledExcepion(const std::string& message, const IPtr<IInterface>& callParameters);

  void getErrorMessage(std::string& text) override { text = message_; }
  void getCallParameters(IPtr<IInterface>& callParameters) override {
    callParameters = callParameters_;
  }
  void getNote(std::string& text) override { text = note_; }
  void setNote(const std::string& text) override { note_ = text; }

 protected:
  ~TUnhandledExcepion() override = default;

 private:
  std::string message_;
  IPtr<IInterface> callParameters_;
  std::string note_;
};
