#pragma once
// TSphinxLink: the link to the speech recognition server library (vserver1.dll, here
// vserver1.so): it loads the library from the engine folder, binds its 19 entry points and calls
// them with a 10001-byte error text buffer. Each entry point is known by its designed decorated
// name ("_initializeEngine@16"); an ELF library cannot carry such names, so assignProc looks up
// the plain name the decorated one stands for ("initializeEngine": the leading "_" and the "@n"
// dropped) and names the decorated one when it is missing. Every operation raises
// "(TSphinxLink.<operation>) " + the library's error text when a call fails. Paths go to the
// library as the operating system's paths.
//
// Threads: the recognition thread (or one thread at a time); a link belongs to the thread that
// opens it, and the thread checker holds every call to that thread.
// Never: it never calls the library before it is loaded ("(TSphinxLink.validDLL) speech
// recognition server DLL not found."); it never frees the library while an utterance is open.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "media/value_ring.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "rtl/exception.h"

// The size of the error text buffer every call gets.
inline constexpr int32_t SPHINX_ERROR_BUFFER_SIZE = 10001;

// The designed entry points: decorated name, in the order they are bound.
inline constexpr std::array<const char*, 19> SPHINX_DECORATED_NAMES = {
    "_initializeEngine@16",       "_shutdownEngine@0",
    "_beginUtterance@16",         "_processAudio@24",
    "_endUtterance@8",            "_calibrateMicrophone@16",
    "_createWaveFile@24",         "_volumeAnalysis@40",
    "_initializePhoneDefEngine@16", "_shutdownPhoneDefEngine@0",
    "_setContext@16",             "_setVolumeThresholds@20",
    "_setAudioLogging@4",         "_set_N@20",
    "_set_S@16",                  "_lm3g2dmp@16",
    "_tuneThresholds@20",         "_findPhoneticDefinition@20",
    "_phraseListToDictionaryFile@16"};

// "_name@n" → "name"; a name without the decoration is kept.
std::string sphinxPlainName(const std::string& decoratedName);

// The speech files of the program folder.
inline constexpr const char* SPEECH_FOLDER = "sphinx";
inline constexpr const char* SPEECH_CONFIG_FILE = "config-sphinx.txt";
inline constexpr const char* SPEECH_VOICE_TO_SCRIPT_FILE = "voice-to-script.txt";
inline constexpr const char* SPEECH_CONFIG_ACC_HIGH = "config-sphinx-acc-high.txt";
inline constexpr const char* SPEECH_CONFIG_ACC_MED = "config-sphinx-acc-med.txt";
inline constexpr const char* SPEECH_CONFIG_ACC_LOW = "config-sphinx-acc-low.txt";
inline constexpr const char* SPEECH_CONTEXT_FILE = "vserver-ctx";
inline constexpr const char* SPEECH_DICTIONARY_ALP = "cmudict.0.6d.alp";
inline constexpr const char* SPEECH_DICTIONARY_ALK = "cmudict.0.6d.alk";
inline constexpr const char* SPEECH_LIBRARY = "vserver1.dll";

class TSphinxLink {
 public:
  // engineFolder holds the library (libraryFile, a name in the folder or a path), the
  // dictionary files and the context file; configFile is handed to the engine.
  TSphinxLink(std::string engineFolder, std::string configFile,
              std::string libraryFile = SPEECH_LIBRARY);
  ~TSphinxLink();
  TSphinxLink(const TSphinxLink&) = delete;
  TSphinxLink& operator=(const TSphinxLink&) = delete;

  // Loads the library and binds the 19 entry points; false when the library file cannot be
  // loaded. A missing entry point raises (assignProc) and leaves the library unloaded.
  bool loadLibrary();
  bool isLoaded() const { return module_ != 0; }
  // Hands the link to another thread: the next thread that calls it owns it.
  void detachFromThread() { checker_.detach(); }
  // The address of the plain name the decorated one stands for; missing: raises
  // "(TSphinxLink.assignProc) DLL Library does not contain a function named: " + decoratedName.
  void* assignProc(const std::string& decoratedName);

  // The engine with the configuration, then the phonetic definitions with the two dictionary
  // files of the engine folder.
  void openSphinx();
  void close();
  // close, unload, load and open again, letting the window messages run between the steps.
  void resetEngine();

  // rate and maxSeconds: the utterance's sample rate and longest length. An open utterance is
  // ended first; the processing time starts again.
  void beginUtterance(int32_t rate, int32_t maxSeconds);
  // Feeds samples: 0 more wanted, 1 the utterance ended, -1 too long.
  int32_t processAudio(const int16_t* samples, int32_t count);
  // The recognised text when an utterance was open ("" otherwise); always marks it closed.
  std::string endUtterance();
  // endUtterance with its statistics: Format("L: %3.2f, A: %3.2f, APT: %3.2f", the seconds the
  // ending took, the ring's average, the utterance's processing seconds).
  std::string endUtteranceWithStatistics(std::string& statistics);
  bool utteranceOpen() const { return utteranceOpen_; }

  // One utterance from samples at the rate: begin, process, end. Too long raises
  // "(TSphinxLink.recognizeText) The utterance was too long.".
  std::string recognizeText(const std::vector<int16_t>& samples, int32_t rate);
  // A raw file of 16-bit samples with 8000 zero samples appended.
  std::string recognizeTextFromRawFile(const std::string& fileName, int32_t rate);

  // Byte data of even length, else "(TSphinxLink.calibrateMicrophone[char array]) invalid audio
  // data array size.": 0 failure, 2 calibrated, other not yet.
  int32_t calibrateMicrophone(const std::vector<uint8_t>& bytes);
  // Even length, else "(TSphinxLink.createWaveFile) invalid audio data array size.".
  void createWaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes,
                      int32_t sampleRate);
  // The three thresholds the engine finds between the background noise and the voice.
  std::array<int32_t, 3> volumeAnalysis(int32_t mode, const std::vector<int16_t>& voice,
                                        const std::vector<int16_t>& noise);
  // An empty list raises "(TSphinxLink.setContext) Empty phrase list."; each phrase without
  // "+NOISE+" gets " +NOISE+"; the joined list is traced.
  void setContext(const std::vector<std::string>& phrases);
  void setVolumeThresholds(int32_t low, int32_t high, int32_t silence);
  void setAudioLogging(bool on);
  void set_N(int32_t which, int32_t value, int32_t extra);
  void set_S(int32_t which, const std::string& value);

  const std::string& engineFolder() const { return engineFolder_; }
  std::string contextFileName() const;
  // The last context's phrases as handed to the engine (with their fillers).
  const std::string& lastPhraseList() const { return lastPhraseList_; }
  TValueRing& recognitionTimes() { return ring_; }

 private:
  void validDLL();
  void unloadLibrary();
  // Raises "(TSphinxLink.<operation>) " + the error buffer's text unless result is 1.
  void check(int32_t result, const char* operation);
  std::string fileInFolder(const std::string& name) const;

  using FnInitializeEngine = int32_t (*)(const char*, const char*, char*, int32_t);
  using FnNoArgs = int32_t (*)();
  using FnTwoInts = int32_t (*)(int32_t, int32_t, char*, int32_t);
  using FnProcessAudio = int32_t (*)(const int16_t*, int32_t, int32_t*, int32_t, char*, int32_t);
  using FnEndUtterance = int32_t (*)(char*, int32_t);
  using FnSamples = int32_t (*)(const int16_t*, int32_t, char*, int32_t);
  using FnCreateWaveFile = int32_t (*)(const char*, const int16_t*, int32_t, int32_t, char*,
                                       int32_t);
  using FnVolumeAnalysis = int32_t (*)(int32_t, const int16_t*, int32_t, const int16_t*, int32_t,
                                       int32_t*, int32_t*, int32_t*, char*, int32_t);
  using FnTwoTexts = int32_t (*)(const char*, const char*, char*, int32_t);
  using FnThreeInts = int32_t (*)(int32_t, int32_t, int32_t, char*, int32_t);
  using FnOneInt = int32_t (*)(int32_t);
  using FnIntText = int32_t (*)(int32_t, const char*, char*, int32_t);
  using FnPhoneticDefinition = int32_t (*)(const char*, char*, int32_t, char*, int32_t);

  struct Procs {
    FnInitializeEngine initializeEngine = nullptr;
    FnNoArgs shutdownEngine = nullptr;
    FnTwoInts beginUtterance = nullptr;
    FnProcessAudio processAudio = nullptr;
    FnEndUtterance endUtterance = nullptr;
    FnSamples calibrateMicrophone = nullptr;
    FnCreateWaveFile createWaveFile = nullptr;
    FnVolumeAnalysis volumeAnalysis = nullptr;
    FnTwoTexts initializePhoneDefEngine = nullptr;
    FnNoArgs shutdownPhoneDefEngine = nullptr;
    FnTwoTexts setContext = nullptr;
    FnThreeInts setVolumeThresholds = nullptr;
    FnOneInt setAudioLogging = nullptr;
    FnThreeInts set_N = nullptr;
    FnIntText set_S = nullptr;
    FnTwoTexts lm3g2dmp = nullptr;
    FnThreeInts tuneThresholds = nullptr;
    FnPhoneticDefinition findPhoneticDefinition = nullptr;
    FnTwoTexts phraseListToDictionaryFile = nullptr;
  };

  plat::ThreadChecker checker_;
  std::string engineFolder_;
  std::string configFile_;
  std::string libraryFile_;
  HMODULE module_ = 0;
  Procs procs_;
  std::vector<char> errorBuffer_;
  bool utteranceOpen_ = false;
  int64_t processingMs_ = 0;
  TValueRing ring_;
  std::string lastPhraseList_;
};
