#pragma once
// The device settings that point at a started robot stand-in (its HTTP and RTSP ports on
// 127.0.0.1, the administrator's login), for the stream tests and the camera benchmark.
#include "common/rovio_standin_process.h"
#include "foundation/csv/shared_records.h"

namespace servertest {

inline TDeviceConfiguration_remote rovioDeviceConfig(const hubtest::RovioStandinProcess& rovio) {
  TDeviceConfiguration_remote config;
  config.deviceAlias = "rovio1";
  config.ipAddress = "127.0.0.1";
  config.port = rovio.httpPort();
  config.rtspPort = rovio.rtspPort();
  config.userName = "admin";
  config.password = "admin";
  return config;
}

}  // namespace servertest
