#pragma once
// TCCEClientIndyComp: the base of the background clients that hold a TCP client: a time-out
// (a countdown time-out manager whose expiry calls disconnect and reports an ETimeOut),
// background-exception reporting to the component log and OnBgException, and the administrator
// credentials its subclasses fill.
//
// Threads: made, configured and freed on the main thread; the time-out runs there too.
// doBgException may be called from any thread. It never raises from the time-out unless
// OnBgException asks for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/threads/time_out_manager.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "transport/custom_control_extended.h"
#include "transport/tiny_socket_interfaces.h"

class TCCEClientIndyComp;
using TCCEClientIndyComp_OnBgException = std::function<void(
    TObject* Sender, bool bIsBackgroundThread, Exception* E, bool& bRaiseException)>;

class TCCEClientIndyComp : public TCustomControlExtended {
 public:
  RTL_CLASS_NAME(TCCEClientIndyComp, TCustomControlExtended)
  explicit TCCEClientIndyComp(TComponent* AOwner);
  ~TCCEClientIndyComp() override;

  // Changing it makes the time-out manager anew with the new seconds (stopped).
  int32_t timeOutSeconds() const { return timeOutSeconds_; }
  void setTimeOutSeconds(int32_t seconds);
  const std::string& adminUserName() const { return adminUserName_; }
  const std::string& adminPassword() const { return adminPassword_; }
  TCCEClientIndyComp_OnBgException OnBgException;

  // Stops the time-out manager and drops the held requester.
  virtual void clearSession();
  virtual void disconnect() = 0;
  virtual std::string getOpStateAsString();

  // Logs the exception (or its absence) under the component's name; with an exception and
  // OnBgException set, the handler decides about bRaiseException.
  void doBgException(Exception* E, bool& bRaiseException);
  // The time-out manager's handler: disconnect, then the time-out goes to doBgException.
  void ourOnTimeOut_disconnect(TObject* Sender);

  TTimeOutManager* timeOutManager() const { return timeOutManager_.get(); }

 protected:
  void setAdminUserName(const std::string& value) { adminUserName_ = value; }
  void setAdminPassword(const std::string& value) { adminPassword_ = value; }
  const IPtr<ITinySocketEasyInterface>& requester() const { return requester_; }
  void setRequester(const IPtr<ITinySocketEasyInterface>& value) { requester_ = value; }

 private:
  void makeTimeOutManager();

  int32_t timeOutSeconds_ = 0;
  std::string adminUserName_;
  std::string adminPassword_;
  std::unique_ptr<TTimeOutManager> timeOutManager_;
  IPtr<ITinySocketEasyInterface> requester_;
};
