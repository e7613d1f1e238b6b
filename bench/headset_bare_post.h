#pragma once
// The headset benches' shared parts: the build folder for the engine stand-in, and the
// baseline: one posted message carrying a state line to a window of the
// bench's thread, on the virtual clock, and the window that counts the lines it receives.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "common/virtual_time.h"
#include "headset/emo_lines.h"
#include "plat/windows.h"

// The headset test folder copies the engine stand-in from the build folder (HUB_BUILD_DIR, set
// by the bench's target).
inline void useBuildFolder() { ::setenv("HUB_TEST_BINARY_DIR", HUB_BUILD_DIR, 0); }

struct LineCounter {
  LineCounter() {
    window = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_EMO_LINE && takePostedObject(m, WM_EMO_LINE, "no line")) ++received;
    });
  }
  ~LineCounter() { DeallocateHWnd(window); }
  LineCounter(const LineCounter&) = delete;
  LineCounter& operator=(const LineCounter&) = delete;
  HWND window = 0;
  int received = 0;
};

inline void BM_BarePostOfOneLine(benchmark::State& state) {
  hubtest::VirtualTime clock;
  LineCounter counter;
  IPtr<IEmoLine> line(new TEmoStateLine(0, TEmoStateFields{}, Now(), 0));
  for (auto _ : state) {
    const int before = counter.received;
    PostMessageWithUserDataIntf(counter.window, WM_EMO_LINE, POSTED_WPARAM_INTERFACE, line);
    hubtest::pumpUntilIdle();
    if (counter.received != before + 1) {
      state.SkipWithError("line lost");
      return;
    }
  }
}
