#pragma once
// The robot's side of a road as the robot stand-in's journal shows it: the designed connect
// sequence, the requests received in a comparable form, and the connections open to it. For
// the tests and benchmarks that drive the robot stand-in through the server.
//
// Threads: the test thread (it reads the stand-in's journal through its control channel, which
// raises std::runtime_error on failure).
#include <cstdint>
#include <string>
#include <vector>

#include "common/rovio_standin_process.h"

namespace hubtest {

// The requests of the robot's connect, in rovioRoad's form: the settings, then the camera GET,
// the microphone's RTSP exchange on the device's RTSP port and the speaker POST.
const std::vector<std::string>& rovioConnectRoad();
// Every request the stand-in received from journal line `since` on: the command requests with
// their bodies ("http <request line> | <body>"), the camera and speaker requests by their
// request line (the speaker's body is sound), RTSP with its CSeq ("rtsp <request line> | CSeq
// <n>").
std::vector<std::string> rovioRoad(RovioStandinProcess& rovio, uint64_t since = 1);
// The connections of that kind ("http:", "rtsp:") open at the stand-in, from its journal.
int openRovioConnections(RovioStandinProcess& rovio, const std::string& kind);
// The sequence number the next journal line will have.
uint64_t rovioJournalEnd(RovioStandinProcess& rovio);

}  // namespace hubtest
