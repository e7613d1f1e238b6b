#pragma once
// Set once when the server's main form begins to close, never reset. Readers (result
// managers, simulator threads, socket handlers) check it without taking a lock.
#include <atomic>

inline std::atomic<bool> applicationClosing{false};

inline bool isApplicationClosing() { return applicationClosing.load(std::memory_order_relaxed); }
