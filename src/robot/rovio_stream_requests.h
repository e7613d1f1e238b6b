#pragma once
// The request texts of the robot's media streams, shared by the server's streaming clients and
// the client audio bridge form: the camera's GET /GetData.cgi, the speaker's never-ending
// POST /GetAudio.cgi and the microphone's RTSP requests (DESCRIBE, SETUP, PLAY, TEARDOWN), each
// line ended by CR LF, the RTSP ones opened by buildRtspRequest's head (the counter raised
// first, "CSeq : " with its blank before the colon).
//
// Threads: any thread; each builder reads only its arguments (and raises the counter it is
// given). Never: nothing here sends, logs or keeps a text; the password goes only into the
// Basic authorization line of the text returned.
#include <string>

#include "foundation/csv/shared_records.h"

// The camera request: GET /GetData.cgi with "Host: <address>:<port>", the accept lines and the
// Basic authorization.
std::string buildRovioCameraRequest(const TDeviceConfiguration_remote& config);
// The speaker request: POST /GetAudio.cgi with a body length that never runs out, "Host: " +
// host, the Basic authorization line last, then the empty line. The config form names the host
// as "<address>:<port>".
std::string buildRovioSpeakerRequest(const TDeviceConfiguration_remote& config);
std::string buildRovioSpeakerRequest(const std::string& host, const std::string& userName,
                                     const std::string& password);

// The microphone's RTSP requests to rtsp://<host>/webcam, the counter raised by each.
// authorizationLine: the Basic authorization line (no line end) DESCRIBE carries.
std::string buildRovioRtspDescribe(const std::string& host, int& sequence,
                                   const std::string& authorizationLine);
std::string buildRovioRtspSetup(const std::string& host, int& sequence);
std::string buildRovioRtspPlay(const std::string& host, int& sequence,
                               const std::string& sessionID);
std::string buildRovioRtspTeardown(const std::string& host, int& sequence,
                                   const std::string& sessionID);
