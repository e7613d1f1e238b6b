/*
 * Takes at most one microphone packet off the front of a receive buffer per call, so draining the
 * buffer means calling until the answer is waiting.
 */
#include "robot/rovio_mic_packets.h"

#include "plat/debug_output.h"
#include "rtl/sysutils.h"
#include "transport/receive_buffer.h"

namespace {

// Drops the bytes before the next "$" after the first byte (all of them when there is none).
TRovioMicStep resynchronise(IReceiveBufferForClientSocket& buffer) {
  // The search starts at 1 because a "$" at 0 may be the rejected one: finding it again would drop
  // nothing.
  const int32_t next = buffer.findFirst("$", 1);
  if (next < 0)
    buffer.clear();
  else
    buffer.shiftLeft(next);
  return TRovioMicStep::resynchronised;
}

}  // namespace

TRovioMicStep takeRovioMicPacket(IReceiveBufferForClientSocket& buffer, int32_t capacity,
                                 std::vector<uint8_t>& payload) {
  payload.clear();
  const int32_t have = buffer.getByteCount();
  if (have <= ROVIO_MIC_FRAME_HEAD_BYTES + ROVIO_RTP_HEAD_BYTES) return TRovioMicStep::waiting;
  const auto* head = reinterpret_cast<const uint8_t*>(buffer.getBuffer());
  if (head[0] != '$') return resynchronise(buffer);
  // Bytes 0x01 0x4C give 332: the packet fills 336 bytes of the buffer and holds 320 sound bytes.
  const int32_t length = int32_t(head[2]) << 8 | int32_t(head[3]);
  if (length > ROVIO_RTP_INSANE_LENGTH)
    OutputDebugString(Format("Insanely high byte count: %d", {length}));
  // Tested before waiting for the rest: a packet larger than the buffer would be awaited forever.
  if (length < ROVIO_RTP_HEAD_BYTES || length + ROVIO_MIC_FRAME_HEAD_BYTES > capacity)
    return resynchronise(buffer);
  if (have < length + ROVIO_MIC_FRAME_HEAD_BYTES) return TRovioMicStep::waiting;
  const uint8_t* sound = head + ROVIO_MIC_FRAME_HEAD_BYTES + ROVIO_RTP_HEAD_BYTES;
  payload.assign(sound, sound + (length - ROVIO_RTP_HEAD_BYTES));
  buffer.shiftLeft(length + ROVIO_MIC_FRAME_HEAD_BYTES);
  return TRovioMicStep::packet;
}
