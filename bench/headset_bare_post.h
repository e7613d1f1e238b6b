#pragma once
// The headset benches' shared baseline: one posted message carrying a state line to a window of
// the bench's thread, on the virtual clock, and the window that counts the lines it receives.
#include <benchmark/benchmark.h>

#include "common/virtual_time.h"
#include "headset/emo_lines.h"
#include "plat/windows.h"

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
