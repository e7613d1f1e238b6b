/*
 * Gives two associative arrays typed access to their named variables: the command package and the
 * acknowledgement of a command. The values live in the base array, so an accessor reads or writes
 * the same variables that generic code sees by name. A package is either made fresh with a new ID
 * or adopted from received pairs, and adoption goes through checkReceived so that both ways end
 * with a command name, an ID and a summary flag. Acknowledgements are adopted unchecked.
 */
#include "transport/ccj_records.h"

#include <utility>

#include "foundation/messaging/posted_objects.h"
#include "rtl/exception.h"
#include "transport/record_fields.h"

namespace {
constexpr int32_t kCapacity = 10;
}  // namespace

// Wait time and repeat count are not in this list, so code that separates parameters with this
// test sees cmdModWaitTime and cmdOverrideRepCount as parameters.
bool isCustomCommandPackageReservedField(std::string_view name) {
  return name == AA_SELF_CLASS_NAME || name == CMD_PKG_COMMAND_NAME || name == CMD_PKG_ID ||
         name == CMD_PKG_SUMMARY_RESULTS;
}

// ---------------- TCustomCommandPackage ----------------

TCustomCommandPackage::TCustomCommandPackage(const std::string& commandName)
    : TAssociativeArray("TCustomCommandPackage", true, kCapacity, false) {
  if (commandName.empty())
    throw Exception("(TCustomCommandPackage.Create::1) The command name is empty.");
  addOrReplaceVariable(CMD_PKG_COMMAND_NAME, commandName);
  addOrReplaceVariable(CMD_PKG_ID, createGUID());
  addOrReplaceVariable(CMD_PKG_SUMMARY_RESULTS, false);
}

TCustomCommandPackage::TCustomCommandPackage(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(std::move(pairs)) {
  checkReceived();
}

// Runs after the base has taken the pairs, and an exception here abandons the construction, so no
// half-valid package reaches a caller. Presence is tested before emptiness to give each case its
// own message.
void TCustomCommandPackage::checkReceived() {
  if (!variableExists(CMD_PKG_COMMAND_NAME))
    throw Exception("(TCustomCommandPackage.Create::2) Existing array is missing a command name.");
  if (getCmdPkgCommandName().empty())
    throw Exception("(TCustomCommandPackage.Create::2) The command name is empty.");
  if (!variableExists(CMD_PKG_ID))
    throw Exception("(TCustomCommandPackage.Create::2) Existing array is missing a package ID.");
  if (!variableExists(CMD_PKG_SUMMARY_RESULTS))
    addOrReplaceVariable(CMD_PKG_SUMMARY_RESULTS, false);
  if (getCmdPkgID().empty())
    throw Exception("(TCustomCommandPackage.Create) The command ID is empty.");
}

std::string TCustomCommandPackage::getCmdPkgID() { return recordText(*this, CMD_PKG_ID); }
std::string TCustomCommandPackage::getCmdPkgCommandName() {
  return recordText(*this, CMD_PKG_COMMAND_NAME);
}
bool TCustomCommandPackage::getCmdPkgSummaryResults() {
  return recordBoolean(*this, CMD_PKG_SUMMARY_RESULTS);
}
void TCustomCommandPackage::setCmdPkgSummaryResults(bool value) {
  addOrReplaceVariable(CMD_PKG_SUMMARY_RESULTS, value);
}
int32_t TCustomCommandPackage::getCmdModWaitTime() {
  return recordInteger(*this, CMD_MOD_WAIT_TIME);
}
void TCustomCommandPackage::setCmdModWaitTime(int32_t value) {
  addOrReplaceVariable(CMD_MOD_WAIT_TIME, value);
}
int32_t TCustomCommandPackage::getCmdOverrideRepCount() {
  return recordInteger(*this, CMD_OVERRIDE_REP_COUNT);
}
void TCustomCommandPackage::setCmdOverrideRepCount(int32_t value) {
  addOrReplaceVariable(CMD_OVERRIDE_REP_COUNT, value);
}
// Neither constructor stores a wait time or a repeat count, so these two tests tell an absent
// setting from a stored one; ask them before reading the value.
bool TCustomCommandPackage::hasCmdModWaitTime() { return variableExists(CMD_MOD_WAIT_TIME); }
bool TCustomCommandPackage::hasCmdOverrideRepCount() {
  return variableExists(CMD_OVERRIDE_REP_COUNT);
}

// ---------------- TCCJAcknowledged ----------------

TCCJAcknowledged::TCCJAcknowledged(const std::string& commandName)
    : TAssociativeArray("TCCJAcknowledged", true, kCapacity, false) {
  // Unlike the package constructor, this accepts an empty command name.
  addOrReplaceVariable(CMD_PKG_COMMAND_NAME, commandName);
}

TCCJAcknowledged::TCCJAcknowledged(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(std::move(pairs)) {}

std::string TCCJAcknowledged::getCmdPkgCommandName() {
  return recordText(*this, CMD_PKG_COMMAND_NAME);
}
void TCCJAcknowledged::setCmdPkgCommandName(const std::string& value) {
  setVariable(CMD_PKG_COMMAND_NAME, value);
}

// The class has a protected destructor, so the object cannot live on the stack or be deleted by a
// holder; the returned interface reference keeps it alive.
IPtr<ISimpleResult> newCCJAcknowledged(const std::string& commandName) {
  return IPtr<ISimpleResult>(new TCCJAcknowledged(commandName));
}
