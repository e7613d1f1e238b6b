#pragma once
// What the drive-command benches share (with the pace of round_trips.h): the baseline they
// measure against, a bare POST of a drive request to the robot stand-in over a kept-open
// loopback connection, read back with the programs' reply reader. The bench's own thread only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "plat/blocking_socket.h"
#include "robot/rovio_command_request.h"
#include "round_trips.h"
#include "transport/http_rtsp_response.h"

namespace benchround {

// The state's iterations as bare POSTs of the body to rev.cgi of the stand-in on 127.0.0.1:port
// (the administrator's login), paced; sets p50_us and p99_us. Skips with an error when the robot
// refuses.
inline void runBareRovioPosts(benchmark::State& state, int port, const std::string& body) {
  TRovioCommandUrl url;
  url.host = "127.0.0.1";
  url.port = port;
  url.cgiPath = "rev.cgi";
  const std::string request = buildRovioCommandRequest(url, "admin", "admin", body);
  TBlockingSocket socket;
  socket.Connect("127.0.0.1", WORD(url.port), 5000);
  socket.ReadTimeoutMs = 5000;
  std::vector<double> micros;
  TPace pace;
  for (auto _ : state) {
    pace.next();
    const auto start = Clock::now();
    socket.WriteStr(request);
    std::string reply, replyBody;
    int32_t status = 0;
    IPtr<IAssociativeArray> headers;
    getHttpRtspResponseAsString(&socket, reply, status, replyBody, headers);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (status != 200) {
      state.SkipWithError("the robot refused the command");
      break;
    }
  }
  reportPercentiles(state, micros);
}

}  // namespace benchround
