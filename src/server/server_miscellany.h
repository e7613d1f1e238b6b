#pragma once
// The server's miscellany: free operations the main form, the robot services, the Skype set-up
// wizards and the help pages share. Where each program's Skype user name is kept, the
// substitutions help documents use for two robot commands, a help document as text and the
// turning of a remote user's command package into its custom command job. The robot paths and
// the time-out choice are robot control's own (robot_data_path.h, robot_codes_folder.h,
// job_time_out.h), the decoding of A-law sound samples the sound subsystem's
// (media/audio_sample_conversions.h), the five registered window messages, the welcome page
// and the embedded browser's filter are foundation's, which both programs share
// (foundation/messaging/kinetrove_messages.h, foundation/web/); this unit re-exports them.
//
// Threads: translatePseudoCommands on any thread;
// everything else on the GUI thread (the data store, the help loader and the shell are used
// there). Nothing here logs or returns a secret: the device password a job carries is flagged.
#include <cstdint>
#include <string>

#include "foundation/messaging/kinetrove_messages.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/web/browser_navigation_filter.h"
#include "foundation/web/welcome_page.h"
#include "media/audio_sample_conversions.h"
#include "media/compressor_settings.h"
#include "plat/messages.h"
#include "robot/aux_command_details.h"
#include "robot/job_time_out.h"
#include "robot/robosapien_commands.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "transport/ccj_records.h"
#include "transport/custom_command_job.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

// --- the programs' Skype user names (ini section SKYPE_SECTION; empty when absent) ---
inline constexpr const char* SKYPE_SECTION = "SKYPE_SECTION";
inline constexpr const char* SKYPE_NAME_FOR_HUBRION = "SKYPE_NAME_FOR_HUBRION";
inline constexpr const char* SKYPE_NAME_FOR_REMLINK = "SKYPE_NAME_FOR_REMLINK";
void saveSkypeNameForHubrion(const std::string& name);
std::string loadSkypeNameForHubrion();
void saveSkypeNameForRemlink(const std::string& name);
std::string loadSkypeNameForRemlink();

// --- the movies' measured compression ratio (ini section VFW_VARIABLES; 0 when absent) ---
// loadCompressionRatioMBperSec is the compressor settings' own (media/compressor_settings.h).
inline constexpr const char* VFW_VARIABLES_SECTION = INI_SECTION_VFW_VARIABLES;
inline constexpr const char* REELWRIGHT_COMPRESSION_RATIO_MB_PER_SEC =
    INI_KEY_COMPRESSION_RATIO_MB_PER_SEC;

// --- sound ---
// aLawToLinear, one A-law byte as a 16-bit sample, is the sound subsystem's
// (media/audio_sample_conversions.h).

// --- help documents ---
inline constexpr const char* HELP_SUBST_ROBOT_COMMAND_TEST = "%ROBOT_COMMAND_TEST%";
inline constexpr const char* HELP_SUBST_ROBOT_COMMAND_NOISY_ROBOT = "%ROBOT_COMMAND_NOISY_ROBOT%";
// The phrases of the commands labelled "test" and "noisy_robot" (first voice phrase trimmed,
// else the title), in that order; a missing command raises.
TDynamicNameValuePairArray buildHelpDocSubstitionsNVPArray();
TDynamicNameValuePairArray buildHelpDocSubstitionsNVPArray(IRobosapienCommands& commands);
// The text of settings folder + "help/" + fileName through the help loader (includes, standard
// and program-wide variables); forceSubstitution reads the file-backed variables again. With
// asPlainText the rich text comes back as the plain text a rich edit shows.
std::string loadHelpDocumentText(const std::string& fileName, bool forceSubstitution,
                                 bool asPlainText);

// --- remote command packages ---
// The package unchanged, or the "not implemented yet" error for the relative camera commands;
// an unassigned package raises.
IPtr<ICustomCommandPackage> translatePseudoCommands(const IPtr<ICustomCommandPackage>& package);
// The custom command job of a remote user's package, from the program's command tables: the
// current device alias's configuration as its substitution variables (the device's secret
// fields flagged, so no text sent back carries them), the return-to-sender and its header
// fields, acknowledged to the sender when it has run.
IPtr<ICustomCommandJob> ccjPackageToCCJ(const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& returnToSender,
                                        const IPtr<IPipeMessageHeaderHelper>& headerFields);
// The same from the given command tables and their auxiliary details.
IPtr<ICustomCommandJob> ccjPackageToCCJ(IRobosapienCommands& commands,
                                        IAuxCommandDetailsRepository& repository,
                                        const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& returnToSender,
                                        const IPtr<IPipeMessageHeaderHelper>& headerFields);
