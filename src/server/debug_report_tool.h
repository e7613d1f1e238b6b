#pragma once
// The debug report's pieces: the frame around one control's log text, and the texts of the
// report's sections. The tool itself is TfrmMainHubrion::runDebugReportTool. GUI thread (they
// read controls); they never write a file.
#include <string>

class TComponent;

inline constexpr const char* DEBUG_REPORT_AUDIO_INPUT_DEVICES =
    "---------------------- AUDIO INPUT DEVICES -----------------";
inline constexpr const char* DEBUG_REPORT_COMPONENT_LOGS =
    "---------------------- COMPONENT LOGS -----------------";

// The text between a BEGIN and an END line that name the control's owner ("(none)" without
// one), its class and its name.
std::string dumpComponentTree(const TComponent* control, const std::string& text);
