#pragma once
// Builds the custom command packages of remote commands from a command name and parameter texts
// "name=value". Each program has one builder, made and used on its main thread only (its
// compiled expression is not shared between threads).
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "foundation/text/regexpr_holder.h"
#include "transport/ccj_records.h"

class ICCJPackageBuilder : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ICCJPackageBuilder, "{1C8BC267-7C29-46BE-8C0C-84F1510F86D5}")
  // A package for the trimmed command name, with a field per parameter text (a later parameter
  // of the same name replaces an earlier one). A blank name or a parameter that is not
  // "name=value" with both sides non-blank raises.
  virtual IPtr<ICustomCommandPackage> buildCCJPackage(
      const std::string& commandName, const std::vector<std::string>& parameters) = 0;
  virtual IPtr<ICustomCommandPackage> buildCCJPackageNoParms(const std::string& commandName) = 0;
  // A package made from a copy of the array's fields, which must hold cmdPkgCommandName; an
  // array without cmdPkgID first gets a new one (in the caller's array). The command name is
  // only checked.
  virtual IPtr<ICustomCommandPackage> buildCCJPackageFromAssocArray(
      const std::string& commandName, const IPtr<IAssociativeArray>& fields) = 0;
};

class TCCJPackageBuilder : public TPostMessageUserData, public virtual ICCJPackageBuilder {
 public:
  RTL_CLASS_NAME(TCCJPackageBuilder, TPostMessageUserData)
  TCCJPackageBuilder();

  IPtr<ICustomCommandPackage> buildCCJPackage(const std::string& commandName,
                                              const std::vector<std::string>& parameters) override;
  IPtr<ICustomCommandPackage> buildCCJPackageNoParms(const std::string& commandName) override;
  IPtr<ICustomCommandPackage> buildCCJPackageFromAssocArray(
      const std::string& commandName, const IPtr<IAssociativeArray>& fields) override;

 protected:
  ~TCCJPackageBuilder() override = default;

 private:
  IPtr<TRegExprHolder> parameterExpression_;
};

// The program's builder, made on first use and released when the program ends. Main thread.
IPtr<ICCJPackageBuilder> getGlobalCCJPackageBuilder();

// "speed=" + speed; a speed outside 1..10 raises.
std::string buildSpeedDynamicParm(int speed);
