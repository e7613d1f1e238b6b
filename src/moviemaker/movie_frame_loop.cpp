/*
 * Fits recorded pictures of uneven timing to a movie's even frame rate. The spread duration is cut
 * into one time slot per frame; for each slot the loop reads forward to a picture that falls in
 * it, and repeats the current one when none does. Pictures go out through the addFrame hook, and a
 * rejected one is made up for by repeating a later one.
 */
#include "moviemaker/movie_frame_loop.h"

#include <exception>

#include "foundation/text/numbers_dates.h"
#include "moviemaker/movie_storage_reader.h"
#include "moviemaker/time_splits.h"
#include "rtl/exception.h"

namespace {

// The start of frame `index` in whole milliseconds; the checks are calcVirtualFrameTimestamp's.
int64_t virtualFrameMilliseconds(int32_t index, int32_t count, int64_t durationMs,
                                 TDateTime syncTime) {
  if (count <= 0)
    throw Exception(
        "(calcVirtualFrameTimestamp) The number of virtual frames is less than or equal to 0.");
  if (syncTime == 0) throw Exception("(calcVirtualFrameTimestamp) The sync-to-timestmap is 0.");
  if (durationMs <= 0)
    throw Exception(
        "(calcVirtualFrameTimestamp) The stream duration is less than or equal to 0.");
  // Trunc(index / count * duration) without the rounding error of the quotient (index >= 0).
  const __int128 offset = __int128(index) * durationMs / count;
  // In whole numbers, index 29 of 100 over 100 ms starts at 29; in doubles 0.29 * 100 falls just
  // short of 29 and would be cut to 28.
  return dateTimeToMilliseconds(syncTime) + int64_t(offset);
}

void readRecord(TMovieStorageBase_reader& frames, TMovieFramePicture& picture) {
  frames.readNextRecord(picture.recordNumber, picture.timestamp, picture.data);
  ++picture.serial;
}

}  // namespace

int32_t movieFrameCount(int64_t movieDurationMs) {
  // Exact halves go to the even count: a product of 2500 gives 2 frames, 3500 gives 4.
  return int32_t(roundDivHalfEven(__int128(movieDurationMs) * kMovieFramesPerSecond, 1000));
}

TDateTime calcVirtualFrameTimestamp(int32_t index, int32_t count, int64_t durationMs,
                                    TDateTime syncTime) {
  return millisecondsToDateTime(virtualFrameMilliseconds(index, count, durationMs, syncTime));
}

TMovieFrameLoopResult runMovieFrameLoop(TMovieStorageBase_reader& frames, int32_t frameCount,
                                        int64_t spreadDurationMs, TDateTime syncTime,
                                        const TMovieFrameLoopHooks& hooks) {
  TMovieFrameLoopResult result;
  TMovieFramePicture current;
  // The next record, read ahead and not yet taken (the designed unread).
  TMovieFramePicture next;
  bool nextHeld = false;
  int32_t makeUpCount = 0;
  for (int32_t i = 0; i < frameCount; ++i) {
    const int64_t start = virtualFrameMilliseconds(i, frameCount, spreadDurationMs, syncTime);
    // A slot ends where the next one starts, end excluded: 3 frames over 1000 ms start at offsets
    // 0, 333 and 666, and the last ends at 1000.
    const int64_t end = virtualFrameMilliseconds(i + 1, frameCount, spreadDurationMs, syncTime);
    if (i % kFrameProgressStep == 0 && hooks.progress)
      hooks.progress(int32_t(int64_t(i) * 100 / frameCount));

    if (i == 0) {
      // Taken whatever its timestamp, so later slots have a picture to repeat.
      readRecord(frames, current);
    } else {
      while (nextHeld || !frames.getIsEOF()) {
        if (!nextHeld) {
          // Numbering goes on from the current picture, so a new one is one higher and a repeated
          // one keeps its serial.
          next.serial = current.serial;
          readRecord(frames, next);
        }
        nextHeld = false;
        const int64_t shown = dateTimeToMilliseconds(dateTimeBack(kPictureShiftMs, next.timestamp));
        if (shown >= end) {
          // It belongs to a later frame.
          nextHeld = true;
          break;
        }
        // A picture from before the slot is taken too and the reading goes on, so at the end of
        // the records the newest one read stays current.
        std::swap(current, next);
        if (shown >= start) break;
      }
    }
    if (current.data.empty()) break;

    try {
      hooks.addFrame(current, false);
      ++result.framesAdded;
    } catch (const std::exception&) {
      ++result.badFrames;
      ++makeUpCount;
      continue;
    }
    // If frames 4 and 5 were rejected, frame 6 goes in three times, the last two with the flag
    // true. An exception from these repeats is not caught here and ends the loop.
    for (; makeUpCount > 0; --makeUpCount) {
      hooks.addFrame(current, true);
      ++result.framesAdded;
    }
  }
  return result;
}
