/*
 * Checks a command name, splits each parameter text into name and value with one compiled
 * expression, and collects the pairs in a new package. The first bad text raises, so a caller gets
 * a complete package or none. A second path makes the package from an associative array instead,
 * without parsing.
 */
#include "robot/ccj_package_builder.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// The lazy first group ends at the first "=", and the second runs to the end, so "filter = a=b"
// gives the name "filter" and the value "a=b".
constexpr const char* kParameterPattern = "(.*?)\\s*=\\s*(.*?)$";

void checkCommandName(const std::string& commandName) {
  if (Trim(commandName).empty())
    throw Exception("(TCCJPackageBuilder.buildCCJPackage) The command name is empty.");
}

}  // namespace

TCCJPackageBuilder::TCCJPackageBuilder()
    : TPostMessageUserData("TCCJPackageBuilder"),
      parameterExpression_(new TRegExprHolder(kParameterPattern)) {}

IPtr<ICustomCommandPackage> TCCJPackageBuilder::buildCCJPackage(
    const std::string& commandName, const std::vector<std::string>& parameters) {
  checkCommandName(commandName);
  IPtr<ICustomCommandPackage> package(new TCustomCommandPackage(Trim(commandName)));
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string text = Trim(parameters[i]);
    std::string reason, name, value;
    if (text.empty())
      reason = "empty parameter";
    else if (!parameterExpression_->exec(text))
      reason = "invalid format";
    else if (parameterExpression_->getSubExprCount() != 2)
      reason = "wrong sub-expression count";
    else {
      parameterExpression_->getMatch(1, name);
      parameterExpression_->getMatch(2, value);
      name = Trim(name);
      value = Trim(value);
      if (name.empty())
        reason = "name is empty";
      else if (value.empty())
        reason = "value is empty";
    }
    // The number counts from 0: a fault in the second text is reported as parameter 1.
    if (!reason.empty())
      throw Exception(
          "(TCCJPackageBuilder.buildCCJPackage) Invalid dynamic parameter found for parameter "
          "number: " +
          IntToStr(int64_t(i)) + ", (" + reason + "). String found: " + text);
    package->addOrReplaceVariable(name, Variant(value));
  }
  return package;
}

IPtr<ICustomCommandPackage> TCCJPackageBuilder::buildCCJPackageNoParms(
    const std::string& commandName) {
  return buildCCJPackage(commandName, {});
}

IPtr<ICustomCommandPackage> TCCJPackageBuilder::buildCCJPackageFromAssocArray(
    const std::string& commandName, const IPtr<IAssociativeArray>& fields) {
  checkCommandName(commandName);
  if (!fields)
    throw Exception(
        "(TCCJPackageBuilder.buildCCJPackageFromAssocArray) The associative array is unassigned.");
  // The id must be in place before the pairs are copied, or the package would lack it. Since it
  // stays in the caller's array, a second call with that array reuses the same id.
  if (!fields->variableExists(CMD_PKG_ID))
    fields->addOrReplaceVariable(CMD_PKG_ID, Variant(createGUID()));
  TDynamicNameVariantPairArray pairs;
  fields->getNameVariantPairsCopy(pairs);
  return IPtr<ICustomCommandPackage>(new TCustomCommandPackage(std::move(pairs)));
}

IPtr<ICCJPackageBuilder> getGlobalCCJPackageBuilder() {
  static IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder);
  return builder;
}

std::string buildSpeedDynamicParm(int speed) {
  // Both bounds are allowed: 1 and 10 pass, 0 and 11 raise. A speed of 7 gives "speed=7", which
  // buildCCJPackage splits into "speed" and "7".
  if (speed < 1 || speed > 10)
    throw Exception("(buildSpeedDynamicParm) The speed parameter must be between 1 and 10.");
  return "speed=" + IntToStr(speed);
}
