/*
 * Initialises libcurl through a function-local static, which runs once even under concurrent first
 * calls, and lists a multi handle's sockets.
 */
#include "transport/curl_library.h"

void initCurlOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

void takeCurlDescriptors(CURLM* multi, std::vector<int>& fds) {
  fds.clear();
  fd_set reading, writing, failing;
  FD_ZERO(&reading);
  FD_ZERO(&writing);
  FD_ZERO(&failing);
  // Stays -1 when libcurl has no descriptor to report, and the loop then runs zero times.
  int highest = -1;
  if (curl_multi_fdset(multi, &reading, &writing, &failing, &highest) != CURLM_OK) return;
  for (int fd = 0; fd <= highest; ++fd)
    if (FD_ISSET(fd, &reading) || FD_ISSET(fd, &writing)) fds.push_back(fd);
}
