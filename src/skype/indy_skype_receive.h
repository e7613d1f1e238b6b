#pragma once
// TIndySkypeReceive: the call-sound end point that takes the call's output sound from the Skype
// client (16000 samples/s, 16-bit mono; 320 bytes are 10 ms) and hands it on block by block, in
// the listen thread, through OnBgDataAvailable. TIndySkypeListenThread_receive is its thread.
//
// Threads: as TIndySkype (main thread); OnBgDataAvailable runs in the listen thread and must
// touch only what is safe there (a resampler of its own path, a sending client); it never
// touches the control. What it raises ends the listen and goes to the component log.
#include <cstdint>
#include <functional>
#include <vector>

#include "skype/indy_skype.h"

using TIndySkypeDataEvent =
    std::function<void(TIdSimpleServer* connection, const uint8_t* data, int count)>;

class TIndySkypeReceive : public TIndySkype {
 public:
  static constexpr int kDefaultDeliverySize = 320;

  using TIndySkype::TIndySkype;
  ~TIndySkypeReceive() override;

  // Bytes per read; 0 or less means 320. Read when a listen starts.
  int readDeliverySize = 0;
  // Set before Listen; called in the listen thread with each block read.
  TIndySkypeDataEvent OnBgDataAvailable;

 protected:
  TIndySkypeListenThread* makeListenThread(int port, HWND window) override;
};

class TIndySkypeListenThread_receive : public TIndySkypeListenThread {
 public:
  // An unassigned control or a size of 0 or less raises.
  TIndySkypeListenThread_receive(TIndySkypeReceive* owner, int port, HWND windowToNotify,
                                 int readDeliverySize, TIndySkypeDataEvent onData);
  RTL_CLASS_NAME(TIndySkypeListenThread_receive, TIndySkypeListenThread)

 protected:
  // Reads exactly one delivery at a time (blocking) until the connection closes.
  void doExecute(TIdSimpleServer& server) override;

 private:
  TIndySkypeDataEvent onData_;
  std::vector<uint8_t> buffer_;
};
