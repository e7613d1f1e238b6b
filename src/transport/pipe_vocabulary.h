/*
 * Supplies the fixed strings that both ends of a pipe must spell identically, because they travel
 * inside the message text and are matched as text. Each is an inline constexpr pointer, so many
 * source files can include the header and share one definition. Comparing two of these pointers
 * with == would compare addresses, so one side has to be a std::string or a string view, as in
 * encodePipeMessage.
 */
#pragma once
// The words of the pipe-message header: field names, message IDs, request types and object
// types. Compared exactly, case-sensitively.

inline constexpr const char* PIPE_MESSAGE_FIELD_MESSAGE_ID = "pipeMessageID";
inline constexpr const char* PIPE_MESSAGE_FIELD_REQUEST_TYPE = "pipeRequestType";
inline constexpr const char* PIPE_MESSAGE_FIELD_REQUEST_ID = "pipeRequestID";
inline constexpr const char* PIPE_MESSAGE_FIELD_LAUNCH_REQUEST_ID = "pipeLaunchRequestID";
inline constexpr const char* PIPE_MESSAGE_FIELD_REQUEST_ID_CHAIN = "pipeRequestIDChain";
inline constexpr const char* PIPE_MESSAGE_FIELD_OBJECT_TYPE = "pipeObjectType";
inline constexpr const char* PIPE_MESSAGE_FIELD_BODY_IS_CIPHERED = "pipeMessageBodyIsCiphered";
inline constexpr const char* PIPE_MESSAGE_FIELD_ERROR_OBJECT = "pipeErrorObject";
inline constexpr const char* PIPE_MESSAGE_ERROR_OBJECT_ELEMENT = "errorObject";

inline constexpr const char* CCJ_FIELD_JOB_ID = "ccjJobID";
inline constexpr const char* CCJ_FIELD_JOB_TYPE = "ccjJobType";
inline constexpr const char* CCJ_FIELD_AUTHOR_DISPLAY_AS_NAME = "ccjAuthorDisplayAsName";
inline constexpr const char* CCJ_FIELD_JOB_IS_COMPLETED = "ccjJobIsCompleted";

// encodePipeMessage refuses this ID and DATA_LINK_RESULT when the header has no request type;
// ERROR and SERVER_IS_READY pass without one.
inline constexpr const char* PIPE_MESSAGE_ID_DATA_LINK_REQUEST = "DATA_LINK_REQUEST";
inline constexpr const char* PIPE_MESSAGE_ID_DATA_LINK_RESULT = "DATA_LINK_RESULT";
inline constexpr const char* PIPE_MESSAGE_ID_ERROR = "ERROR";
inline constexpr const char* PIPE_MESSAGE_ID_SERVER_IS_READY = "SERVER_IS_READY";

inline constexpr const char* PIPE_REQUEST_TYPE_GENERIC = "GENERIC";
inline constexpr const char* PIPE_REQUEST_TYPE_CCJ_PACKAGE = "CCJ_PACKAGE_REQUEST";
inline constexpr const char* PIPE_REQUEST_TYPE_APPLICATION_IDENTITY =
    "APPLICATION_IDENTITY_REQUEST";
inline constexpr const char* PIPE_REQUEST_TYPE_HEARTBEAT_CHECK = "HEARTBEAT_CHECK";
inline constexpr const char* PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB = "CUSTOM_COMMAND_JOB_REQUEST";

inline constexpr const char* PIPE_OBJECT_TYPE_SIMPLE_RESULT = "objectTypeSimpleResult";
// This value is a prefix of the _ccj one below, so a prefix test would confuse the two; compare
// the whole string.
inline constexpr const char* PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY = "objectType_ProgressOrNotify";
inline constexpr const char* PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY_CCJ =
    "objectType_ProgressOrNotify_ccj";
inline constexpr const char* PIPE_OBJECT_TYPE_ERROR_OBJ_AS_RESULT = "objectTypeErrorObjAsResult";
inline constexpr const char* PIPE_OBJECT_TYPE_CCJ = "objectType_ccj";
