#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks), the HTTP Basic authorization line,
// the head of an RTSP request and dotted IPv4 texts. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TDynamicIntegerArray = std::vector<int32_t>;

std::string encodeBase64(std::string_view text);
// Every "=" is removed first, wherever it stands; decoding stops at the first character
// outside the alphabet (what came before is the result); left-over bits are dropped.
std::string decodeBase64(std::string_view text);
// "Authorization: Basic " + Base64 of "user:password", without a line break.
std::string buildBasicAuthHeader(const std::string& userName, const std::string& password);
// Increments the sequence number; request = "<method> rtsp://<host>/webcam<suffix> RTSP/1.0"
// CR LF "CSeq : <sequence>" CR LF.
void buildRtspRequest(const std::string& host, int& sequence, const std::string& method,
                      std::string& request, const std::string& suffix);
// Four decimal numbers separated by "." (not range-checked); anything else raises
// "(ipAddressStringToArray) Invalid IP address" CR LF " --> <text>".
void ipAddressStringToArray(const std::string& text, TDynamicIntegerArray& numbers);
