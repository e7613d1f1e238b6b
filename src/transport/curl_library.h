#pragma once
// What every user of the transfer library (libcurl) shares: the library made ready once per
// process, and the connections a multi handle watches, for a wait on them.
// Any thread; initCurlOnce is safe to call from several at once. Nothing here transfers.
#include <curl/curl.h>

#include <vector>

// The library made ready once per process.
void initCurlOnce();

// The descriptors the multi handle watches now for reading or writing, into `fds` (emptied
// first; left empty when the library cannot say).
void takeCurlDescriptors(CURLM* multi, std::vector<int>& fds);
