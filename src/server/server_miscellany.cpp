/*
 * Small operations that sit on top of the settings, the help loader and the robot command tables.
 * Skype names go straight to and from the ini store, and help texts are loaded with an optional
 * conversion to plain text. The largest part turns a remote user's command package into a job:
 * arguments are checked, unsupported commands refused, the job built, and then the device's
 * variables, the secret marks and the way back to the sender are attached. Two functions come in
 * pairs, where the shorter form fetches the program-wide tables and calls the one that takes them
 * as arguments.
 */
#include "server/server_miscellany.h"

#include <memory>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "robot/ccj_from_package.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "vcl/rich_text_reader.h"
#include "shellkit/help_documents.h"

// --- Skype user names ---

void saveSkypeNameForHubrion(const std::string& name) {
  quickSaveIniVar(SKYPE_SECTION, SKYPE_NAME_FOR_HUBRION, name);
}
// A name that was never saved comes back as an empty string, so callers need no separate test for
// a missing entry.
std::string loadSkypeNameForHubrion() {
  return quickLoadIniVar(SKYPE_SECTION, SKYPE_NAME_FOR_HUBRION, "");
}
void saveSkypeNameForRemlink(const std::string& name) {
  quickSaveIniVar(SKYPE_SECTION, SKYPE_NAME_FOR_REMLINK, name);
}
std::string loadSkypeNameForRemlink() {
  return quickLoadIniVar(SKYPE_SECTION, SKYPE_NAME_FOR_REMLINK, "");
}

// --- help documents ---

namespace {

// label is the key for the lookup, while shownLabel appears in the error text alone, which is why
// "noisy_robot" is paired with "noisy robot".
std::string commandPhrase(IRobosapienCommands& commands, const std::string& label,
                          const std::string& shownLabel) {
  const TCommandDetails* details = commands.findCommandBySpecialUsageLabel(label);
  if (!details)
    throw Exception("(buildHelpDocSubstitionsNVPArray) the \"" + shownLabel +
                    "\" command details could not be found.");
  // The title stands in when there are no voice phrases. A first phrase of " run a test " gives
  // "run a test"; later phrases are not looked at.
  return details->voiceRecoPhrases.empty() ? details->title : Trim(details->voiceRecoPhrases[0]);
}

}  // namespace

TDynamicNameValuePairArray buildHelpDocSubstitionsNVPArray() {
  return buildHelpDocSubstitionsNVPArray(*getGlobalRobosapienCommands());
}

TDynamicNameValuePairArray buildHelpDocSubstitionsNVPArray(IRobosapienCommands& commands) {
  // Both are looked up before the pairs are made: a missing one leaves no half result.
  const std::string test = commandPhrase(commands, "test", "test");
  const std::string noisy = commandPhrase(commands, "noisy_robot", "noisy robot");
  return {{HELP_SUBST_ROBOT_COMMAND_TEST, test}, {HELP_SUBST_ROBOT_COMMAND_NOISY_ROBOT, noisy}};
}

std::string loadHelpDocumentText(const std::string& fileName, bool forceSubstitution,
                                 bool asPlainText) {
  const std::string text = loadHelpText(buildHelpFilePath(DEFAULT_HELP_FOLDER, fileName), {},
                                        DEFAULT_HELP_FOLDER, forceSubstitution);
  // Substitution is done by the loader before this conversion, so substituted values pass through
  // the rich text reader as well.
  return asPlainText ? richTextToPlainText(text) : text;
}

// --- remote command packages ---

IPtr<ICustomCommandPackage> translatePseudoCommands(const IPtr<ICustomCommandPackage>& package) {
  // This prefix goes in front of both errors below, so a reported message tells which step refused
  // the package.
  const std::string at =
      "(TfrmManageSkypeCallToRobot.processRemoteRequest::translatePseudoCommands) ";
  if (!package) throw Exception(at + "The custom command job package is not assigned.");
  const std::string name = package->getCmdPkgCommandName();
  // The comparison is exact, letter case included. Other names pass through, and the very same
  // package object is returned, not a copy.
  if (name == "camera_up_relative" || name == "camera_down_relative")
    throw Exception(at + "The relative camera positioning commands are not implemented yet.");
  return package;
}

namespace {

// Each argument has its own message, and the first missing one in the order package, sender,
// header fields is the one reported.
void checkPackageArguments(const IPtr<ICustomCommandPackage>& package,
                           const IPtr<ITinySocketEasyInterface>& returnToSender,
                           const IPtr<IPipeMessageHeaderHelper>& headerFields) {
  if (!package) throw Exception("(ccjPackageToCCJ) The custom command job package is unassigned.");
  if (!returnToSender)
    throw Exception("(ccjPackageToCCJ) The return to sender tiny socket interface is unassigned.");
  if (!headerFields)
    throw Exception(
        "(ccjPackageToCCJ) The header fields array for the return to sender target is "
        "unassigned.");
}

}  // namespace

IPtr<ICustomCommandJob> ccjPackageToCCJ(const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& returnToSender,
                                        const IPtr<IPipeMessageHeaderHelper>& headerFields) {
  // The arguments are checked before the program-wide tables are asked for.
  checkPackageArguments(package, returnToSender, headerFields);
  // Both getters are dereferenced at once, so the program-wide tables must exist by the time a job
  // is asked for.
  return ccjPackageToCCJ(*getGlobalRobosapienCommands(), *getAuxCommandDetailsRepository(), package,
                         returnToSender, headerFields);
}

IPtr<ICustomCommandJob> ccjPackageToCCJ(IRobosapienCommands& commands,
                                        IAuxCommandDetailsRepository& repository,
                                        const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& returnToSender,
                                        const IPtr<IPipeMessageHeaderHelper>& headerFields) {
  // Callers may come straight to this form with their own tables, so the check is made here too,
  // although the shorter form has already made it.
  checkPackageArguments(package, returnToSender, headerFields);
  // Refused commands raise here, before any job is built.
  const IPtr<ICustomCommandPackage> translated = translatePseudoCommands(package);
  IPtr<ICustomCommandJob> job =
      buildCCJFromPackage(commands, repository, translated, 0, 0, "SCRIPT_NAME_NULL",
                          "COMMAND_BLOCK_NAME_NULL", "AUTHOR_NAME_NULL");
  if (!frmD) throw Exception("(ccjPackageToCCJ) The global dataset manager is unassigned.");
  // The job is given this shared array, and the loop below still reads it to find the names to
  // mark.
  auto variables = std::make_shared<TDynamicNameVariantPairArray>();
  frmD->getSubstitutionVariables(currentDeviceAlias, *variables);
  job->setSubstitutionVariables(variables);
  // The job goes back to a remote requester: no secret of the device may travel with it.
  for (const TNameVariantPair& pair : *variables)
    if (isSecretDeviceConfigField(pair.name)) job->markSecretSubstitutionVariable(pair.name);
  job->setReturnToSender(returnToSender);
  job->setReturnHeaderFields(headerFields);
  // Set together with the sender and the header fields, which the job needs to deliver its
  // acknowledgement.
  job->setResultPending(true);
  return job;
}
