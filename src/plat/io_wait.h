#pragma once
// Waits inside outside libraries: a thread that blocks in a library's own poll on descriptors
// that the library owns (a transfer library waiting for its connections) runs that call through
// WaitForInputIn, and counts for plat's clock as a thread in plat's own I/O: waiting while none
// of the descriptors has input, at work as soon as one has. Virtual time can then move past the
// call, and a monitor on the clock can end it (by the library's own wake-up).
// Any thread; the thread becomes one plat knows. Never around a call that waits for anything
// but input on those descriptors or its own wake-up; the call's own time-out is real time.
#include <cstddef>
#include <functional>

namespace plat {

// Runs blockingCall on the calling thread as a wait for input on fds (the clock looks at the
// first 8). The descriptors must stay open until it returns; what it raises is passed on.
void WaitForInputIn(const int* fds, size_t count, const std::function<void()>& blockingCall);

}  // namespace plat
