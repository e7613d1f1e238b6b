#pragma once
// Reading an HTTP or RTSP response (head and body) from a blocking client connection, and the
// part header of a multipart JPEG stream.
//
// Threads: the thread that reads the connection. Lengths from the network are bounded: the head
// must end within REPLY_HEAD_LIMIT bytes, and a Content-Length must be a number from 0 up to
// maxContentLength. A response that breaks a bound raises (EHttpReplyRefused for a length out of
// bounds) and the connection is closed; nothing is read past a refused head.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/records/associative_array.h"
#include "rtl/interfaces.h"
#include "transport/receive_buffer.h"

class TBlockingSocket;

// Parses a response head (up to and with its blank line): the status code from the status line,
// and the header fields as strings (nil when the head has nothing after its status line). A
// line without ":" ends the fields; a later field of a name replaces an earlier one.
void parseHttpRtspResponseHead(const std::string& head, int32_t& statusCode,
                               IPtr<IAssociativeArray>& headerVariables);

// Reads the head (up to its blank line), then exactly Content-Length body bytes (none without the field).
// responseText is the head followed by the body.
void getHttpRtspResponse_indyclient(TBlockingSocket* connection, std::string& responseText,
                                    int32_t& statusCode, std::vector<uint8_t>& body,
                                    IPtr<IAssociativeArray>& headerVariables,
                                    int64_t maxContentLength = DEFAULT_MAX_CONTENT_LENGTH);
void getHttpRtspResponseAsString(TBlockingSocket* connection, std::string& responseText,
                                 int32_t& statusCode, std::string& body,
                                 IPtr<IAssociativeArray>& headerVariables,
                                 int64_t maxContentLength = DEFAULT_MAX_CONTENT_LENGTH);

// "--" + boundary + CRLF + "Content-Type: image/jpeg" + CRLF + CRLF.
std::string buildMultipartJpegPartHeader(const std::string& boundary);
