#pragma once
// doGetUsersCompressorChoice: asks the person for the audio or the video compressor over a
// working copy of the test source movie (test-settings-q-medium.mixed.avi of the recordings
// folder, copied beside it as ".comptest.avi") and files the options of the choice at once in
// that compressor's options file: the audio choice always under "fake", the video choice under
// the handler it names. A choice of another video compressor adds its file and keeps the others.
//
// GUI thread only (the compression options dialog is modal there). Never changes a setting:
// the FOURCCs are the caller's to keep.
#include "media/fourcc.h"

class TCustomForm;

// streamtypeAUDIO or streamtypeVIDEO: the FOURCC filed, or 0 when the person cancels. Raises,
// each after "(doGetUsersCompressorChoice) ": "The calling form is unassigned.", "Unable to find
// the test video file: " + path, "Unable to delete the test video file: " + path, "Unable to
// copy the source video file to the test video file (source, dest): " + source + ", " + dest,
// the AVI result of opening the copy's first stream of the type ("Unable to open the test video
// file (AVIStreamOpenFromFile)": AVIERR_FILEOPEN for a file that is no AVI file,
// AVIERR_NODATA when it has no such stream) and "Unable to save the compressor options to disk,
// file name: " + the options file.
FOURCC doGetUsersCompressorChoice(TCustomForm* callingForm, FOURCC streamType);
