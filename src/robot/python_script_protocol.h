#pragma once
// The texts of the Python script protocol, shared by the job builder, the job server and the
// script templates of the installation's "PythonSupportModules/" folder: the support files, the
// placeholder labels of the shell script template, the names of the job's Python thread, and
// the command module's entry function and global-declaration markers (the module template's
// texts are the foundation's, foundation/text/vocabulary.h, and are not repeated here).
// A placeholder stands in a template as "[$" + label + "$]" (makeTemplateVarRef).
// Constants; any thread.
#include <string_view>

#include "foundation/settings/data_folders.h"
#include "foundation/text/vocabulary.h"

// --- the installation's support folder and its files ---
inline constexpr std::string_view PYTHON_SUPPORT_MODULES_FOLDER = kFolderWords[0];
inline constexpr const char* PYTHON_SHELL_SCRIPT_TEMPLATE_FILE = "shellPythonCustomCommand.py";
inline constexpr const char* PYTHON_ABORT_THREAD_SCRIPT_FILE = "abortThreadGracefully.py";
inline constexpr const char* PYTHON_CHECK_COMPLETION_SCRIPT_FILE = "checkForJobCompletion.py";

// --- the job's Python side ---
// The exception class text of errors a custom command raises.
inline constexpr const char* PYTHON_CUSTOM_EXCEPTION_CLASS = "{Custom Python Exception}";
// The completion and abort flags of the job's Python thread.
inline constexpr const char* PYTHON_JOB_COMPLETED_FLAG = "theKinetroveCommandThread.jobCompleted";
inline constexpr const char* PYTHON_JOB_ABORTED_GRACEFULLY_FLAG =
    "theKinetroveCommandThread.jobAbortedGracefully";

// --- placeholder labels the job builder fills ---
inline constexpr const char* PYTHON_LABEL_SUPPORT_MODULES_PATH = "PYTHON_SUPPORT_MODULES_PATH";
inline constexpr const char* PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH =
    "PYTHON_CUSTOM_COMMAND_MODULE_PATH";
inline constexpr const char* PYTHON_LABEL_CUSTOM_COMMAND_GLOBALS_LIST =
    "PYTHON_CUSTOM_COMMAND_GLOBALS_LIST";
inline constexpr const char* PYTHON_LABEL_KINETROVE_COMMAND_CALL = "PYTHON_KINETROVE_COMMAND_CALL";
inline constexpr const char* PYTHON_LABEL_CUSTOM_COMMAND_MODULE_NAME =
    "PYTHON_CUSTOM_COMMAND_MODULE_NAME";
inline constexpr const char* PYTHON_LABEL_JOB_ID = "PYTHON_JOB_ID";
inline constexpr const char* PYTHON_LABEL_RUN_AS_MODULE_COMMENT_BLOCK =
    "PYTHON_RUN_AS_MODULE_COMMENT_BLOCK";
inline constexpr const char* PYTHON_LABEL_RUN_INLINE_CODE_COMMENT_BLOCK =
    "PYTHON_RUN_INLINE_CODE_COMMENT_BLOCK";
inline constexpr const char* PYTHON_LABEL_DO_RELOAD_FLAG = "PYTHON_DO_RELOAD_FLAG";

// --- placeholder labels the job server fills ---
inline constexpr const char* PYTHON_LABEL_INLINE_CODE = "PYTHON_INLINE_CODE";
inline constexpr const char* PYTHON_LABEL_RUN_AS_MODULE_FLAG = "PYTHON_RUN_AS_MODULE_FLAG";

// What the builder puts for the two comment-block labels, each exactly twice in the template:
// the inline-code part becomes a string (not run), the run-as-module part stays code.
inline constexpr const char* PYTHON_COMMENT_BLOCK_OPEN = "\"\"\"";
inline constexpr const char* PYTHON_COMMENT_BLOCK_NEUTRALIZED =
    "# Comment block substitution label neutralized.";
