#pragma once
// The speech engine behind vserver1.so: one pocketsphinx decoder on Debian's en-us acoustic
// model, whose search is the grammar of the last context set (one of the context's phrases,
// "_" read as a space, the "+NOISE+" filler left to the decoder's own noise words). Utterances
// arrive as 16-bit mono samples at the rate given when they begin; samples that are not at the
// model's 16 kHz are resampled by libsoxr, and the band an 8 kHz microphone never carries gets a
// faint fixed noise floor, as the model's training sound had there. A phrase is taken only when
// the utterance fits it nearly as well as it fits a loop of the model's phones: a recogniser
// bound to a grammar otherwise hears one of its phrases in whatever is said.
//
// Threads: the library's callers use it from one thread at a time; it holds no lock.
// Never: it never recognises a phrase outside the context: the result is a context phrase as it
// was set (without its filler) or empty.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ps_decoder_s;
struct soxr;

namespace speech_standin {

class Engine {
 public:
  ~Engine();

  // Reads the configuration file ("-option value" lines of the decoder; "#" comments), starts
  // the decoder. False with the text in error.
  bool initialize(const std::string& engineFolder, const std::string& configFile,
                  std::string& error);
  void shutdown();
  bool ready() const { return decoder_ != nullptr; }

  // The pronouncing dictionary for phonetic look-ups: the designed dictionary files stand for
  // the model's own dictionary, which the decoder holds.
  bool initializePhoneDefinitions(const std::string& alpFile, const std::string& alkFile,
                                  std::string& error);
  void shutdownPhoneDefinitions() { phoneDefinitions_ = false; }
  // The dictionary's pronunciation of a word (upper case, phones separated by spaces).
  bool findPhoneticDefinition(const std::string& word, std::string& phones, std::string& error);
  // Writes one dictionary line per distinct word of the "," separated phrases.
  bool phraseListToDictionaryFile(const std::string& phrases, const std::string& fileName,
                                  std::string& error);

  // phrases: the context's phrases joined by ","; the grammar is written to contextFile and
  // becomes the decoder's search.
  bool setContext(const std::string& contextFile, const std::string& phrases, std::string& error);

  // rate: the sample rate of the utterance's samples; maxSeconds: the longest utterance taken
  // (0: 30 s).
  bool beginUtterance(int32_t rate, int32_t maxSeconds, std::string& error);
  // status: 0 more wanted, 1 the speech ended (silence after speech), -1 too long.
  bool processAudio(const int16_t* samples, int32_t count, int32_t& status, std::string& error);
  // The recognised context phrase (empty when none matched).
  bool endUtterance(std::string& text, std::string& error);

  // Counts sound until a second of it has arrived: 2 calibrated, 1 not yet.
  int32_t calibrate(int32_t count);
  void setAudioLogging(bool on) { audioLogging_ = on; }
  void setThresholds(int32_t a, int32_t b, int32_t c) { thresholds_ = {a, b, c}; }
  bool setNumber(int32_t which, int32_t value, int32_t extra, std::string& error);
  bool setText(int32_t which, const std::string& value, std::string& error);

 private:
  void feedDecoder(const int16_t* samples, size_t count);
  // The phone loop's score of the utterance's sound.
  double loopScore();

  ps_decoder_s* decoder_ = nullptr;
  soxr* resampler_ = nullptr;
  std::string engineFolder_;
  bool phoneDefinitions_ = false;
  bool contextSet_ = false;
  // Each context phrase as set (filler removed) by its spoken words ("move forward").
  std::map<std::string, std::string> phraseByWords_;
  bool utteranceOpen_ = false;
  int32_t rate_ = 16000;
  int64_t maxSamples_ = 0;
  int64_t samplesTaken_ = 0;
  bool speechSeen_ = false;
  uint32_t noiseState_ = 1;
  bool audioLogging_ = false;
  std::vector<int16_t> logged_;  // the utterance at 16 kHz
  int64_t calibrationSamples_ = 0;
  std::vector<int32_t> thresholds_{0, 0, 0};
  std::map<int32_t, int32_t> numbers_;
  std::map<int32_t, std::string> texts_;
};

Engine& engine();

// A 16-bit mono RIFF WAVE file; false when it cannot be written.
bool writeWaveFile(const std::string& fileName, const int16_t* samples, size_t count,
                   int32_t rate);

}  // namespace speech_standin
