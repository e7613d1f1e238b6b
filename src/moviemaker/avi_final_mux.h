#pragma once
// The movie's last step: the video stream of the video-only AVI file and the sound stream of a
// sound file (the compressed WAV file, or the audio-only AVI file) copied as they are into one
// AVI file, stream 0 the sound and stream 1 the video, interleaved by time. The video keeps its
// handler and its row order (uncompressed frames stay bottom-up under a positive height).
//
// Threads: a free function on the caller's thread (the movie maker's GUI thread), which the
// progress callback runs on. Never decodes or re-encodes a stream.
#include <functional>
#include <string>

#include "rtl/interfaces.h"

// Receives the percentage done each time it changes; a non-zero answer cancels the mux.
using TAviSaveProgress = std::function<int(int percent)>;

// Raises "(TAviWriterWithCompression.mixVideoAndWavFileToFinal) The video-only AVI file does not
// exist: " + its name, or "(TAviWriterWithCompression.mixAudioAndWavFileToFinal) The audio-only
// AVI file does not exist: " + the sound file's name. The output is outputName or, when empty,
// the video-only name with the extension ".mixed.avi". Returns 0; AVIERR_FILEOPEN when an input
// cannot be opened; AVIERR_NODATA when it holds no stream of its kind; AVIERR_USERABORT when the
// callback cancels; otherwise the failing step's code.
HRESULT mixVideoAndWavFileToFinal(const std::string& videoOnlyFileName,
                                  const std::string& soundFileName, const std::string& outputName,
                                  const TAviSaveProgress& progress);
