#pragma once
// The names of the simple commands, requests to the server itself rather than robot commands,
// and of their parameters. Shared by the server and the client.

inline constexpr const char* SIMPCMDNAME_CONNECT_ROVIO = "CONNECT_ROVIO";
inline constexpr const char* SIMPCMDNAME_DISCONNECT_ROVIO = "DISCONNECT_ROVIO";
inline constexpr const char* SIMPCMDNAME_START_SENDING_UPDATES = "START_SENDING_UPDATES";
inline constexpr const char* SIMPCMDNAME_FULL_ROVIO_REPORT = "SIMPCMDNAME_FULL_ROVIO_REPORT";
inline constexpr const char* SIMPCMDNAME_CHANGE_MICROPHONE_VOLUME_MULTIPLIER =
    "CHANGE_MICROPHONE_VOLUME_MULTIPLIER";
inline constexpr const char* SIMPCMDNAME_CHANGE_SPEAKER_VOLUME_MULTIPLIER =
    "CHANGE_SPEAKER_VOLUME_MULTIPLIER";
inline constexpr const char* SIMPCMDNAME_CHANGE_AUTOMUTE_VOLUME = "CHANGE_AUTOMUTE_VOLUME";
inline constexpr const char* SIMPCMDNAME_CHANGE_TALK_DETECTION_THRESHOLD =
    "CHANGE_TALK_DETECTION_THRESHOLD";
inline constexpr const char* SIMPCMDNAME_BULK_ROVIO_SETTINGS_UPDATE = "BULK_ROVIO_SETTINGS_UPDATE";
inline constexpr const char* SIMPCMDNAME_START_RECORDING_REELWRIGHT = "START_RECORDING_REELWRIGHT";
inline constexpr const char* SIMPCMDNAME_STOP_RECORDING_REELWRIGHT = "STOP_RECORDING_REELWRIGHT";
inline constexpr const char* SIMPCMDNAME_REQUEST_COMPRESS_RATIO_MB_PER_SEC =
    "REQUEST_COMPRESS_RATIO_MB_PER_SEC";
inline constexpr const char* SIMPCMDNAME_RECONNECT_ROVIO_AUDIO = "RECONNECT_ROVIO_AUDIO";
inline constexpr const char* SIMPCMDNAME_ADJUST_VIDEO = "ADJUST_VIDEO";

// Parameter of the three volume commands.
inline constexpr const char* SIMPCMDPARM_VOLUME = "volume";
// Parameter of CHANGE_TALK_DETECTION_THRESHOLD.
inline constexpr const char* SIMPCMDPARM_VOLUME_THRESHOLD = "volume_threshold";
// Parameters of ADJUST_VIDEO.
inline constexpr const char* SIMPCMDPARM_IS_BRIGHTNESS_ADJUSTED = "isBrightnessAdjusted";
inline constexpr const char* SIMPCMDPARM_CONTRAST_AS_INT = "contrastAsInt";
inline constexpr const char* SIMPCMDPARM_BRIGHTNESS_BOOST = "brightnessBoost";
