#pragma once
// A frame as a peer receives it: cut from the stream by an accumulator with the test cipher,
// then carried as a received frame of an identified peer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "transport/pipes.h"
#include "transport/received_frame.h"
#include "transport/support/recording_carrier.h"
#include "transport/support/wire.h"

inline IPtr<INewPipeMessageFromDataLink> receiveFrame(const std::string& frameText) {
  TAccumulatePipeMessage accumulator(testCipher());
  TDynamicPipeMessageRecordArray records;
  accumulator.accumulateData("test", int32_t(frameText.size()), frameText, records);
  EXPECT_EQ(records.size(), 1u);
  if (records.empty()) return nullptr;
  TExtendedResourceID peer;
  peer.resourceID = "{PEER}";
  peer.applicationTemporaryID = "{APP}";
  return IPtr<INewPipeMessageFromDataLink>(
      new TNewPipeMessageFromDataLink(IPtr<ITinySocketInterface>(new RecordingCarrier), peer,
                                      records.at(0).header, records.at(0).body));
}
