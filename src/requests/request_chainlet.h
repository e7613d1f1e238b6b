#pragma once
// TRequestChainlet: a group of request steps that fail together. It keeps its members' request
// IDs and the resource IDs they talk to (with a use count each), both sorted without regard to
// case, and registers itself with its request table until its last member leaves.
//
// GUI thread only (the table it calls locks itself). The chainlet holds its table by a weak
// link, never by a counted reference: the table holds the chainlet, so a counted reference
// back would keep both alive for ever.
#include <memory>
#include <string>

#include "requests/request_step_interfaces.h"
#include "rtl/strings.h"

class TRequestChainlet : public TPostMessageUserData, public virtual IRequestChainlet {
 public:
  RTL_CLASS_NAME(TRequestChainlet, TPostMessageUserData)
  // Nil raises; the new chainlet is listed in the table at once.
  static IPtr<IRequestChainlet> create(const IPtr<IRequestTable>& requestTable);

  // Both checks run before either list changes: a present request ID raises the string list's
  // duplicate error and leaves the chainlet as it was.
  void add(const std::string& requestID, const std::string& resourceID) override;
  void delete_(const std::string& requestID, const std::string& resourceID) override;
  void getRequestIDs(TDynamicStringArray& requestIDs) override;
  void getResourceIDs(TDynamicStringArray& resourceIDs) override;
  std::string getChainletID() override { return chainletID_; }
  void getAttachedIntf(IPtr<IInterface>& intf) override { intf = attachedIntf_; }
  void setAttachedIntf(const IPtr<IInterface>& intf) override { attachedIntf_ = intf; }
  bool isMember(const std::string& requestID) override;
  bool hasResourceID(const std::string& resourceID) override;
  void broadcast(const IPtr<IPostMessageUserData>& result,
                 const std::string& ignoreThisRequestStepID) override;
  // The posted-object ID is the chainlet ID.
  std::string getID() override { return chainletID_; }

  // The table, or nil once it has gone.
  IRequestTable* getRequestTable() const;

 protected:
  explicit TRequestChainlet(const IPtr<IRequestTable>& requestTable);
  ~TRequestChainlet() override;

 private:
  std::string chainletID_;
  TStringList requestIDs_;
  TStringList resourceIDs_{true};  // objects: TIntegerHolder use counts
  IRequestTable* requestTable_ = nullptr;
  std::weak_ptr<void> tableAlive_;  // set when the table says when it goes
  bool tableTracked_ = false;
  IPtr<IInterface> attachedIntf_;
};
