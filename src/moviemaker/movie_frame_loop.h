#pragma once
// The movie's virtual video timeline: N frames at 15 a second spread evenly over the session
// from the sync time (the frame store's first picture), each frame showing the picture the
// camera delivered for its window, the previous one repeated where the camera delivered none.
// A picture's timestamp is taken as 500 ms earlier (the camera's delay). A frame whose picture
// cannot be added is counted bad and made up by an extra copy of the next good picture, so the
// movie keeps its N frames and stays in step with the sound.
//
// Threads: the caller's (the movie maker's GUI thread), which the hooks run on; free functions
// holding nothing between calls. Never owns the frame store reader.
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/datetime.h"

class TMovieStorageBase_reader;

// The movie's frame rate as the AVI stream carries it: rate / scale = 15 frames a second.
inline constexpr int32_t kMovieFrameScale = 1000;
inline constexpr int32_t kMovieFrameRate = 15;
inline constexpr int32_t kMovieFramesPerSecond = 15;
// Each picture is stamped this much after the moment it shows.
inline constexpr int64_t kPictureShiftMs = 500;
// Progress is reported every this many frames.
inline constexpr int32_t kFrameProgressStep = 100;

// Round(duration / 1000 * 15), halves to even.
int32_t movieFrameCount(int64_t movieDurationMs);

// The start of frame `index` of `count` spread over `durationMs` from the sync time: the sync
// time's whole milliseconds plus Trunc(index / count * duration), computed exactly. Raises
// "(calcVirtualFrameTimestamp) The number of virtual frames is less than or equal to 0.", "...
// The sync-to-timestmap is 0." or "... The stream duration is less than or equal to 0.".
TDateTime calcVirtualFrameTimestamp(int32_t index, int32_t count, int64_t durationMs,
                                    TDateTime syncTime);

// The picture a frame shows. `serial` numbers the pictures in the order the loop took them
// (1 for the first), so a picture repeated over several frames keeps its serial.
struct TMovieFramePicture {
  int64_t serial = 0;
  int32_t recordNumber = -1;
  TDateTime timestamp = 0;
  std::vector<uint8_t> data;
};

struct TMovieFrameLoopHooks {
  // Adds one frame of the picture; raises when it cannot. makeUp is true for the extra copies
  // that fill in for bad frames.
  std::function<void(const TMovieFramePicture& picture, bool makeUp)> addFrame;
  // i * 100 div N at every 100th frame.
  std::function<void(int32_t percent)> progress;
};

struct TMovieFrameLoopResult {
  int32_t badFrames = 0;
  int32_t framesAdded = 0;  // make-up copies included
};

// Runs the loop for frames 0 ... frameCount - 1 (none when frameCount <= 0) over the frame
// store, which the caller has rewound. A raise from a frame's own addFrame is counted bad (the
// loop goes on); a raise from a make-up copy, or from the store, ends the loop and propagates.
// An empty picture ends the loop.
TMovieFrameLoopResult runMovieFrameLoop(TMovieStorageBase_reader& frames, int32_t frameCount,
                                        int64_t spreadDurationMs, TDateTime syncTime,
                                        const TMovieFrameLoopHooks& hooks);
