// The library's 19 entry points, with C linkage. Each takes, unless noted, an error text buffer
// and its size as its last two arguments, answers 1 on success and otherwise writes the reason
// into the buffer. The designed library's decorated names ("_initializeEngine@16") cannot be ELF
// symbols; these are the same names without the leading "_" and the "@n".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine.h"

using speech_standin::engine;

#define SPEECH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int answer(bool ok, const std::string& error, char* errorBuffer, int32_t errorSize) {
  if (errorBuffer && errorSize > 0) {
    const std::string& text = ok ? std::string() : error;
    const size_t n = std::min(text.size(), size_t(errorSize - 1));
    std::memcpy(errorBuffer, text.data(), n);
    errorBuffer[n] = '\0';
  }
  return ok ? 1 : 0;
}

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

SPEECH_EXPORT int32_t initializeEngine(const char* engineFolder, const char* configFile,
                                       char* errorBuffer, int32_t errorSize) {
  std::string error;
  const bool ok = engine().initialize(textOf(engineFolder), textOf(configFile), error);
  return answer(ok, error, errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t shutdownEngine() {
  engine().shutdown();
  return 1;
}

// rate: the utterance's sample rate; maxSeconds: its longest length (0: 30 s).
SPEECH_EXPORT int32_t beginUtterance(int32_t rate, int32_t maxSeconds, char* errorBuffer,
                                     int32_t errorSize) {
  std::string error;
  const bool ok = engine().beginUtterance(rate, maxSeconds, error);
  return answer(ok, error, errorBuffer, errorSize);
}

// status: 0 more wanted, 1 the speech has ended, -1 the utterance is too long. flags: unused.
SPEECH_EXPORT int32_t processAudio(const int16_t* samples, int32_t count, int32_t* status,
                                   int32_t flags, char* errorBuffer, int32_t errorSize) {
  (void)flags;
  std::string error;
  int32_t st = 0;
  const bool ok = engine().processAudio(samples, count, st, error);
  if (status) *status = st;
  return answer(ok, error, errorBuffer, errorSize);
}

// On success the buffer holds the recognised text (empty when nothing of the context matched).
SPEECH_EXPORT int32_t endUtterance(char* buffer, int32_t size) {
  std::string text, error;
  const bool ok = engine().endUtterance(text, error);
  answer(false, ok ? text : error, buffer, size);
  return ok ? 1 : 0;
}

// 0 failure, 2 calibrated (a second of sound has arrived), 1 not yet.
SPEECH_EXPORT int32_t calibrateMicrophone(const int16_t* samples, int32_t count,
                                          char* errorBuffer, int32_t errorSize) {
  if (count < 0 || (count > 0 && !samples))
    return answer(false, "Invalid audio data.", errorBuffer, errorSize);
  answer(true, "", errorBuffer, errorSize);
  return engine().calibrate(count);
}

SPEECH_EXPORT int32_t createWaveFile(const char* fileName, const int16_t* samples, int32_t count,
                                     int32_t rate, char* errorBuffer, int32_t errorSize) {
  if (count < 0 || (count > 0 && !samples) || rate <= 0)
    return answer(false, "Invalid audio data.", errorBuffer, errorSize);
  const bool ok = speech_standin::writeWaveFile(textOf(fileName), samples, size_t(count), rate);
  return answer(ok, "Unable to write the wave file: " + textOf(fileName), errorBuffer, errorSize);
}

namespace {

int32_t rmsOf(const int16_t* samples, int32_t count) {
  if (!samples || count <= 0) return 0;
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  return int32_t(std::sqrt(sum / count) + 0.5);
}

}  // namespace

// The levels of the background noise and of the voice, and the threshold between them (their
// mean); mode: unused.
SPEECH_EXPORT int32_t volumeAnalysis(int32_t mode, const int16_t* voice, int32_t voiceCount,
                                     const int16_t* noise, int32_t noiseCount,
                                     int32_t* noiseLevel, int32_t* voiceLevel, int32_t* threshold,
                                     char* errorBuffer, int32_t errorSize) {
  (void)mode;
  if (voiceCount <= 0 || !voice || noiseCount < 0 || (noiseCount > 0 && !noise))
    return answer(false, "Invalid audio data.", errorBuffer, errorSize);
  const int32_t n = rmsOf(noise, noiseCount), v = rmsOf(voice, voiceCount);
  if (noiseLevel) *noiseLevel = n;
  if (voiceLevel) *voiceLevel = v;
  if (threshold) *threshold = (n + v) / 2;
  return answer(true, "", errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t initializePhoneDefEngine(const char* alpFile, const char* alkFile,
                                               char* errorBuffer, int32_t errorSize) {
  std::string error;
  const bool ok = engine().initializePhoneDefinitions(textOf(alpFile), textOf(alkFile), error);
  return answer(ok, error, errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t shutdownPhoneDefEngine() {
  engine().shutdownPhoneDefinitions();
  return 1;
}

SPEECH_EXPORT int32_t setContext(const char* contextFile, const char* phrases, char* errorBuffer,
                                 int32_t errorSize) {
  std::string error;
  const bool ok = engine().setContext(textOf(contextFile), textOf(phrases), error);
  return answer(ok, error, errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t setVolumeThresholds(int32_t low, int32_t high, int32_t silence,
                                          char* errorBuffer, int32_t errorSize) {
  engine().setThresholds(low, high, silence);
  return answer(true, "", errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t setAudioLogging(int32_t on) {
  engine().setAudioLogging(on != 0);
  return 1;
}

SPEECH_EXPORT int32_t set_N(int32_t which, int32_t value, int32_t extra, char* errorBuffer,
                            int32_t errorSize) {
  std::string error;
  const bool ok = engine().setNumber(which, value, extra, error);
  return answer(ok, error, errorBuffer, errorSize);
}

#ifndef SPEECH_STANDIN_NO_SET_S
SPEECH_EXPORT int32_t set_S(int32_t which, const char* value, char* errorBuffer,
                            int32_t errorSize) {
  std::string error;
  const bool ok = engine().setText(which, textOf(value), error);
  return answer(ok, error, errorBuffer, errorSize);
}
#endif

// Language models are not this engine's: it recognises the context's grammar only.
SPEECH_EXPORT int32_t lm3g2dmp(const char* inFile, const char* outFile, char* errorBuffer,
                               int32_t errorSize) {
  (void)inFile;
  (void)outFile;
  return answer(false, "This engine recognizes grammars only: language models are not supported.",
                errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t tuneThresholds(int32_t low, int32_t high, int32_t silence, char* errorBuffer,
                                     int32_t errorSize) {
  engine().setThresholds(low, high, silence);
  return answer(true, "", errorBuffer, errorSize);
}

// The word's phones, upper case and separated by spaces, into out.
SPEECH_EXPORT int32_t findPhoneticDefinition(const char* word, char* out, int32_t outSize,
                                             char* errorBuffer, int32_t errorSize) {
  std::string phones, error;
  const bool ok = engine().findPhoneticDefinition(textOf(word), phones, error);
  if (ok) answer(false, phones, out, outSize);
  return answer(ok, error, errorBuffer, errorSize);
}

SPEECH_EXPORT int32_t phraseListToDictionaryFile(const char* phrases, const char* fileName,
                                                 char* errorBuffer, int32_t errorSize) {
  std::string error;
  const bool ok = engine().phraseListToDictionaryFile(textOf(phrases), textOf(fileName), error);
  return answer(ok, error, errorBuffer, errorSize);
}
