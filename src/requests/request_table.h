#pragma once
// TRequestTable: the process-wide index of live request steps by request ID and of chainlets by
// chainlet ID, both compared without regard to case. It holds a counted reference to every
// listed step and chainlet.
//
// Any thread may call it: every operation runs under the table's re-entrant lock, so a chainlet
// may call back into the table from inside one of its operations on the same thread. It never
// calls a step's handlers.
#include <memory>
#include <string>

#include "plat/critical_section.h"
#include "requests/request_step_interfaces.h"
#include "rtl/strings.h"

class TRequestTable : public TInterfacedObject, public virtual IRequestTable {
 public:
  TRequestTable();

  // A deleted step raises; so does a request ID that is already listed or already in the step's
  // chainlet, and in every refused case neither the chainlet nor the table has changed.
  void add(const IPtr<IRequestStep>& step, std::string& requestID) override;
  bool delete_(const std::string& requestID) override;
  void find(const std::string& requestID, IPtr<IRequestStep>& step) override;
  void getChainletsByApplicationID(const std::string& resourceID,
                                   TDynamicChainletsIntfArray& chainlets) override;
  void getRequestStepsByExtendedResourceID(const TExtendedResourceID& resourceID,
                                           TDynamicRequestStepsIntfArray& steps) override;
  void getAllChainlets(TDynamicChainletsIntfArray& chainlets) override;
  void addChainlet(const IPtr<IRequestChainlet>& chainlet) override;
  void deleteChainlet(const IPtr<IRequestChainlet>& chainlet) override;

  // Expires when the table goes: the weak link its chainlets hold.
  std::weak_ptr<void> lifeToken() const { return lifeToken_; }

 protected:
  ~TRequestTable() override;

 private:
  class TLock;
  void collectChainlets(const std::string* resourceID, TDynamicChainletsIntfArray& chainlets);

  TCriticalSection lock_;
  TStringList steps_{true};      // request ID -> TInterfaceHolder of the IRequestStep
  TStringList chainlets_{true};  // chainlet ID -> TInterfaceHolder of the IRequestChainlet
  std::shared_ptr<void> lifeToken_;
};

// The process-wide table, made on first use and released when the program ends.
IPtr<IRequestTable> getGlobalRequestTable();
