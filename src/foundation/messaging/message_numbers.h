#pragma once
// The system's window-message numbers: one table, each number once under one name, the same
// numbers in every program (WM_USER-based). A header that posts or handles one of these includes
// this table; no other header of the subsystems declares a message number (scripts/check-layers
// refuses one). The private numbers of plat's and the web face's own hidden windows stay there.
// Constants only: any thread may read them.
#include "plat/types.h"

// number = name;  // hex, the folders that post or handle it: what it carries

// A form's one-time start-up, posted to itself when it first shows.
inline constexpr UINT WM_APP_STARTUP = 1033;  // 0x409, shellkit

// Shows the result manager's log.
inline constexpr UINT WM_SHOW_REQUEST_RESULT_MANAGER_LOG = 1034;  // 0x40A, skype

// Frame start-up, sent through a form's control tree.
inline constexpr UINT WM_FRAMESTARTUP = 1035;  // 0x40B, foundation

// A posted error text for the main form.
inline constexpr UINT WM_ERROR_TO_MAIN_FORM = 1038;  // 0x40E, foundation

// A component log line (a TComponentLogMessage).
inline constexpr UINT WM_COMPONENT_LOG_MESSAGE = 1039;  // 0x40F, foundation

// An unhandled-exception record (a TUnhandledExcepion) for an error report component.
inline constexpr UINT WM_UNHANDLED_EXCEPTION = 1040;  // 0x410, requests

// A focus-log line of a request result manager's window.
inline constexpr UINT WM_RRM_FOCUS_LOG_LINE = 1042;  // 0x412, requests

// The form's own message: a line of the Skype test tab's worker for its log.
inline constexpr UINT WM_CURQS_SKYPE_TEST_LOG_LINE = 1043;  // 0x413, client
// The sound routing's notice to a listener's subscribers: a posted TAudioBufferRecordedMsg or
// TAudioOverflowErrorMsg (the same number, another window).
inline constexpr UINT WM_AUDIO_BUFFER_NOTICE = WM_CURQS_SKYPE_TEST_LOG_LINE;  // 0x413, media

// The recognition thread's error for the voice command window: wParam an allocated text, lParam
// the error code.
inline constexpr UINT WM_RECO_THREAD_ERROR = 1048;  // 0x418, media
// A recognition result: wParam and lParam two allocated texts (the recognised text, the
// statistics) that the receiver frees.
inline constexpr UINT WM_RECO_RESULT = 1049;  // 0x419, media
// Speech recognition began / ended listening to a broadcaster (notifications).
inline constexpr UINT WM_SPEECH_RECOGNITION_STARTED = 1051;  // 0x41B, media
inline constexpr UINT WM_SPEECH_RECOGNITION_STOPPED = 1052;  // 0x41C, media

// A sound block for a buffer store's posting thread: wParam 3, lParam a posted
// IPostBufferToCollection.
inline constexpr UINT WM_BUFFER_COLLECTION_POST = 1162;  // 0x48A, media

// A command for the thread: wParam 3, lParam a posted IRovioSendCommandsTodo_indy.
inline constexpr UINT WM_ROVIO_SEND_COMMAND = 1163;  // 0x48B, robot

// A posted IClientSocketSendDataRequest (wParam 3) to a deluxe socket's worker thread.
inline constexpr UINT WM_SOCKET_SEND_DATA_REQUEST = 1165;  // 0x48D, transport

// A text for the Initialize or Recording log (lParam: an IPostMessageUserData text object).
inline constexpr UINT WM_POST_MSG_FOR_DISPLAY = 1166;  // 0x48E, skype

// The note details form is done (wParam 1: record, 0: cancelled; lParam carries nothing): to
// its caller; to the form itself, its callback address is to be continued.
inline constexpr UINT WM_EVERNOTE_NOTE_DETAILS_DONE = 1167;  // 0x48F, shellkit

// A background client connected (wParam 3: a posted TCP-client holder) or disconnected; the
// Skype sound control's listen thread posts the same two for its connection (wParam 0, lParam
// the simple server), and 1170 and 1171 for the stages of its listen.
inline constexpr UINT WM_CCE_CLIENT_CONNECTED = 1168;  // 0x490, transport/skype
inline constexpr UINT WM_CCE_CLIENT_DISCONNECTED = 1169;  // 0x491, transport/skype
inline constexpr UINT WM_INDYSKYPE_BEGIN_LISTENING = 1170;  // 0x492, skype
inline constexpr UINT WM_INDYSKYPE_END_LISTENING = 1171;  // 0x493, skype

// A streaming client's stream has begun, has ended.
inline constexpr UINT WM_INDY_STREAMING_BEGUN = 1172;  // 0x494, transport
inline constexpr UINT WM_INDY_STREAMING_ENDED = 1173;  // 0x495, transport

// Wakes a component's queue (wParam 0, lParam 0).
inline constexpr UINT WM_CCE_PROCESS_QUEUE = 1174;  // 0x496, transport

// A posted ISocketStatistics (wParam 3) for a statistics collection's window.
inline constexpr UINT WM_SOCKET_STATISTICS = 1175;  // 0x497, transport

// The comm manager's own window: take one queued text (inbound first) and handle it.
inline constexpr UINT WM_SKYPE_PROCESS_QUEUES = 1176;  // 0x498, skype

// Posted to itself after a successful attach; handled as nothing.
inline constexpr UINT WM_SKYPE_ATTACHED = 1177;  // 0x499, skype

// The comm manager's notifications to its subscribers: a send result, a Skype event, a
// message of the comm manager itself.
inline constexpr UINT WM_SKYPE_SEND_COMMAND_RESULT = 1181;  // 0x49D, skype
// A parsed Skype reply or notification (an ISkypeEvent) for a subscriber window, the request
// result manager among them.
inline constexpr UINT WM_SKYPE_EVENT = 1182;  // 0x49E, skype/requests
inline constexpr UINT WM_SKYPE_COMM_MANAGER_MESSAGE = 1183;  // 0x49F, skype

// comm manager -> send thread (thread message): lParam an ISendSkypeMessageCommand reference.
inline constexpr UINT WM_SKYPE_SEND_COMMAND = 1184;  // 0x4A0, skype

// receive thread -> comm manager window: wParam the window that sent the text, lParam the text.
// The receiver owns the text and takes it with takeSkypeReceivedText.
inline constexpr UINT WM_SKYPE_RECEIVED_TEXT = 1185;  // 0x4A1, skype

// A subscriber registered under this number receives every message of its publisher (every
// notification of the Skype comm manager); never posted itself.
inline constexpr UINT WM_SUBSCRIBE_ALL_MESSAGES = 1186;  // 0x4A2, foundation/skype

// Carriers post each received frame with this message (wParam 3, the object in lParam).
inline constexpr UINT WM_NEW_PIPE_MESSAGE = 1201;  // 0x4B1, transport

// The request result manager's window: a failure it posts to itself, one step's result or
// error, a step finished.
inline constexpr UINT WM_RRM_NOTIFY_MYSELF_OF_FAILURE = 1202;  // 0x4B2, requests
inline constexpr UINT WM_RRM_INTERNAL_RESULT_OR_ERROR = 1203;  // 0x4B3, requests
inline constexpr UINT WM_RRM_REQUEST_STEP_IS_FINISHED = 1204;  // 0x4B4, requests

// A send has completed: wParam 3, lParam a posted IRovioCommandIsFinished.
inline constexpr UINT WM_ROVIO_COMMAND_FINISHED = 1208;  // 0x4B8, robot

// A wizard step timed out: told to the custom-command-job executor window a wizard registered.
inline constexpr UINT WM_WIZARD_STEP_TIMED_OUT = 1210;  // 0x4BA, shellkit

// A state machine's step execution (an IStateMachineBookmark) and its run's completion.
inline constexpr UINT WM_STATE_MACHINE_STEP_EXECUTION = 1211;  // 0x4BB, requests
inline constexpr UINT WM_STATE_MACHINE_COMPLETED = 1212;  // 0x4BC, requests

// Sent to the repository's window, wParam 3, an ISignalRepositoryMutex; answers 1 when the main
// thread now owns the mutex, else 0.
inline constexpr UINT WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY = 1214;  // 0x4BE, crossthread

// A simulated procedure call: a procedural-call parameter record (wParam 3).
inline constexpr UINT WM_SIMULATE_PROCEDURE_CALL = 1215;  // 0x4BF, requests

// Posted (both parameters 0) to the barrier's window when every participant has reported in.
inline constexpr UINT WM_GLOBAL_INITIALIZATION_COMPLETE = 1216;  // 0x4C0, crossthread

// The edit-record buttons frame to its host: delete, save, cancel.
inline constexpr UINT WM_EDIT_RECORD_DELETE = 1217;  // 0x4C1, shellkit
inline constexpr UINT WM_EDIT_RECORD_SAVE = 1218;  // 0x4C2, shellkit
inline constexpr UINT WM_EDIT_RECORD_CANCEL = 1219;  // 0x4C3, shellkit

// New alerts for the alerts form.
inline constexpr UINT WM_NEW_ALERTS = 1223;  // 0x4C7, shellkit

// One headset line for the headset's subscriber windows.
inline constexpr UINT WM_EMO_LINE = 1225;  // 0x4C9, headset

// One gyro zone change for the gyro helper's subscriber windows.
inline constexpr UINT WM_EMO_GYRO_ZONE_ENTERED = 1226;  // 0x4CA, headset

// A posted object (wParam 3) whose reference the receiving window releases.
inline constexpr UINT WM_RELEASE_POSTED_OBJECT = 1231;  // 0x4CF, transport

// A drained buffer channel of a chain's push source: wParam 3, lParam a posted
// IAudioFilterNotification.
inline constexpr UINT WM_AUDIO_FILTER_NOTIFICATION = 1232;  // 0x4D0, media

// The form's handler makes the page control visible and repaints the form.
inline constexpr UINT WM_MININAV_SHOW_PAGES = 1233;  // 0x4D1, client
