#pragma once
// THubrionServerState: what the server's main form and its server core share of the server's
// state: the robot's connection and the master connection, the status updates, the sound's gains
// and pause, the recording (its flags, its request, its store writers and their files, the movie
// job), the app-to-app stream flag, the video format and the robot's streams. A plain record: the
// main form holds it (these are the form's own fields, under their names) and hands it to the core,
// which works on it.
//
// Threads: the GUI thread reads and writes it; the streams host copies what the streams' threads
// ask for (THubrionServerCore::syncStreamsHost), so no other thread reads a field of it.
#include <cstdint>
#include <memory>
#include <string>

#include "media/movie_job_record.h"
#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "transport/rovio_records.h"
#include "transport/skype_records.h"
#include "transport/tiny_socket_interfaces.h"

class IRovioStreamOperations;
class TRecordingStoreWriter;

struct TVideoFormat {
  int32_t width = 320;
  int32_t height = 240;
  int32_t frameRate = 15;
};

struct THubrionServerState {
  bool FIsRobotMoving = false;
  bool FRecordingInProgress = false;
  bool FSavedAuxControlsDisabled = false;
  bool FStopRecordingRequested = false;
  int32_t FAudioPauseMs = 500;
  long double FMicVolumeMultiplier = 1.0L;
  long double FAutoMuteVolumeMultiplier = 0.1L;
  long double FSpeakerVolumeMultiplier = 1.0L;
  int32_t FTalkDetectionThreshold = 0;
  bool FRovioConnected = false;
  bool FSendUpdates = false;
  bool FAP2APStreamReady = false;
  IPtr<ITinySocketEasyInterface> FMasterConnection;
  TVideoFormat FVideoFormat;
  // The streams the connection machines start and stop; not owned. Nil until the streams are
  // made (tests hand in a fake).
  IRovioStreamOperations* FStreams = nullptr;
  // The report the full-report machine assembles; nil between runs.
  IPtr<IRovioReport> FMergedRovioReport;

  // --- the recording ---
  // The start request of the recording (replaced by each start command).
  IPtr<IStartRecordingReelwright> FIntfStartRecReelwright;
  // The three store writers while a recording runs (nil otherwise).
  std::shared_ptr<TRecordingStoreWriter> FVideoWriter;
  std::shared_ptr<TRecordingStoreWriter> FAudioInWriter;
  std::shared_ptr<TRecordingStoreWriter> FAudioOutWriter;
  // The stores' file names from the writers' creation: a stop after the disconnect closed the
  // writers still finds them.
  std::string FVideoStoreFileName;
  std::string FAudioInStoreFileName;
  std::string FAudioOutStoreFileName;
  TReelwrightMakerJobRec FJobRec;
  std::string FJobFileName;
};
