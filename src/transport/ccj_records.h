#pragma once
// The custom command package (a remote user's command with its parameters) and the job
// acknowledgement the server sends back as a simple result.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/records/associative_array.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/interfaces.h"
#include "transport/simple_results.h"

// --- field names ---
inline constexpr const char* CMD_PKG_COMMAND_NAME = "cmdPkgCommandName";
inline constexpr const char* CMD_PKG_ID = "cmdPkgID";
inline constexpr const char* CMD_PKG_SUMMARY_RESULTS = "cmdPkgSummaryResults";
inline constexpr const char* CMD_MOD_WAIT_TIME = "cmdModWaitTime";
inline constexpr const char* CMD_OVERRIDE_REP_COUNT = "cmdOverrideRepCount";

// True exactly for "SelfClassName", "cmdPkgCommandName", "cmdPkgID" and "cmdPkgSummaryResults"
// (case-sensitive): the variables of a package that are not command parameters.
bool isCustomCommandPackageReservedField(std::string_view name);

// --- custom command package ---

class ICustomCommandPackage : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(ICustomCommandPackage, "{684E24B7-75F0-4975-84F0-2F0CA1F04B9D}")
  virtual std::string getCmdPkgID() = 0;
  virtual std::string getCmdPkgCommandName() = 0;
  virtual bool getCmdPkgSummaryResults() = 0;
  virtual void setCmdPkgSummaryResults(bool value) = 0;
  virtual int32_t getCmdModWaitTime() = 0;
  virtual void setCmdModWaitTime(int32_t value) = 0;
  virtual int32_t getCmdOverrideRepCount() = 0;
  virtual void setCmdOverrideRepCount(int32_t value) = 0;
  virtual bool hasCmdModWaitTime() = 0;
  virtual bool hasCmdOverrideRepCount() = 0;
};

// Setters use add-or-replace. Any other variable is a command parameter.
class TCustomCommandPackage : public TAssociativeArray, public virtual ICustomCommandPackage {
 public:
  RTL_CLASS_NAME(TCustomCommandPackage, TAssociativeArray)
  // Fresh: cmdPkgCommandName, then a new cmdPkgID (braced GUID), then cmdPkgSummaryResults
  // false. An empty name raises "(TCustomCommandPackage.Create::1) The command name is empty.".
  explicit TCustomCommandPackage(const std::string& commandName);
  // Adopts a received package: the name and the ID must be present and not empty; an absent
  // cmdPkgSummaryResults is added as false.
  explicit TCustomCommandPackage(TDynamicNameVariantPairArray pairs);

  std::string getCmdPkgID() override;
  std::string getCmdPkgCommandName() override;
  bool getCmdPkgSummaryResults() override;
  void setCmdPkgSummaryResults(bool value) override;
  int32_t getCmdModWaitTime() override;
  void setCmdModWaitTime(int32_t value) override;
  int32_t getCmdOverrideRepCount() override;
  void setCmdOverrideRepCount(int32_t value) override;
  bool hasCmdModWaitTime() override;
  bool hasCmdOverrideRepCount() override;

 protected:
  ~TCustomCommandPackage() override = default;

 private:
  void checkReceived();
};

// --- job acknowledgement ---

class ICCJAcknowledged : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(ICCJAcknowledged, "{BFFB0F31-B12F-42E1-BB7C-C64F5D0C184E}")
  virtual std::string getCmdPkgCommandName() = 0;
  virtual void setCmdPkgCommandName(const std::string& value) = 0;
};

// The acknowledgement of a robot command; travels as a simple result.
class TCCJAcknowledged : public TAssociativeArray,
                         public virtual ICCJAcknowledged,
                         public virtual ISimpleResult {
 public:
  RTL_CLASS_NAME(TCCJAcknowledged, TAssociativeArray)
  // Fresh; the command name is stored with add-or-replace.
  explicit TCCJAcknowledged(const std::string& commandName);
  // Adopts received pairs as they are; no checks.
  explicit TCCJAcknowledged(TDynamicNameVariantPairArray pairs);

  std::string getCmdPkgCommandName() override;
  void setCmdPkgCommandName(const std::string& value) override;  // set

 protected:
  ~TCCJAcknowledged() override = default;
};

// A TCCJAcknowledged for the command, as a simple result.
IPtr<ISimpleResult> newCCJAcknowledged(const std::string& commandName);
