#pragma once
// The robot microphone's interleaved packets: each is "$", a channel byte, a 16-bit big-endian
// length L, then L bytes (a 12-byte RTP head and L - 12 A-law bytes). takeRovioMicPacket looks
// at the front of the receive buffer once: it waits for more bytes, takes one whole packet, or
// drops bytes to find the next packet start (a first byte that is not "$", or a length the
// buffer could never hold or an RTP head could not fit in).
//
// Threads: the thread that owns the buffer. Never reads past the buffer's active bytes and never
// leaves more than it found; a stream however garbled makes the buffer lose bytes, not grow.
#include <cstdint>
#include <vector>

class IReceiveBufferForClientSocket;

inline constexpr int32_t ROVIO_MIC_FRAME_HEAD_BYTES = 4;  // "$", channel, length
inline constexpr int32_t ROVIO_RTP_HEAD_BYTES = 12;
inline constexpr int32_t ROVIO_RTP_INSANE_LENGTH = 5000;

enum class TRovioMicStep {
  waiting,         // not a whole packet yet: nothing taken
  resynchronised,  // bytes before the next possible packet start dropped
  packet           // one packet taken off the front, its A-law bytes in payload
};

// capacity: the buffer's size (a packet must fit in it). A length above 5000 is written to the
// debug output ("Insanely high byte count: <L>").
TRovioMicStep takeRovioMicPacket(IReceiveBufferForClientSocket& buffer, int32_t capacity,
                                 std::vector<uint8_t>& payload);
