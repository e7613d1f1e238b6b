/*
 * Counts each stop request, including one made while nothing runs.
 */
#include "skype/call_sound_chains.h"

void TDXChainComponent_wavaudio::stop() {
  running_ = false;
  ++stopCount_;
}
