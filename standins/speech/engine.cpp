/*
 * Decides which phrase of a given list was spoken, by running one pocketsphinx decoder over
 * samples that arrive in pieces. The calls go in order: initialize, setContext, beginUtterance,
 * processAudio as often as needed, endUtterance; setContext need not be repeated between
 * utterances. The decoder holds two searches, a phone loop made at start-up and the grammar of the
 * current context. Samples pass through the resampler if their rate differs from the model's, then
 * go both to the decoder and into logged_, which endUtterance replays against the phone loop in
 * doubtful cases. Dictionary look-ups use the same decoder, so shutdown ends them too.
 */
#include "engine.h"

#include <sphinxbase/err.h>
#include <jsgf.h>
#include <pocketsphinx.h>
#include <soxr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace speech_standin {

namespace {

constexpr int32_t kModelRate = 16000;
// Half the span of the noise floor put under sound of a lower rate (about -40 dB).
constexpr int32_t kNoiseFloor = 300;
// The paths built from this are defaults: a "-hmm" or "-dict" line in the configuration file
// replaces them.
const char* const kModelFolder = "/usr/share/pocketsphinx/model/en-us";
// The phones of the model, each a word of the loop that scores what was said whatever it was.
const char* const kPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                               "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                               "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                               "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
// A context phrase is taken when its score per frame is at most this much below the phone
// loop's (the scores' log units): a phrase outside the context scores far below the loop.
constexpr double kRejectBelowLoopPerFrame = -6.0;
// A phrase that fits the sound at least this well per frame is taken without the phone loop's
// second pass: what was said outside the context scores far lower (below -30).
constexpr double kClearFitPerFrame = -20.0;

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Empty text gives no parts and a trailing separator adds none, but "a,,b" gives an empty middle
// part, so callers must cope with empty phrases.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// The words a phrase is spoken as: "_" a space, the filler dropped, lower case.
std::string spokenWords(const std::string& phrase, std::string& asSet) {
  std::string text = phrase;
  const std::string filler = "+NOISE+";
  for (size_t at; (at = text.find(filler)) != std::string::npos;) text.erase(at, filler.size());
  // Taken before the underscores go and the case is lowered, so the caller gets the phrase back in
  // its own spelling: "+NOISE+ Move_Forward" gives asSet "Move_Forward" and the words "move
  // forward".
  asSet = trim(text);
  std::replace(text.begin(), text.end(), '_', ' ');
  std::string words;
  // Reading word by word folds runs of blanks into one space, so phrases that differ just in
  // spacing get the same key.
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (!words.empty()) words += ' ';
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    words += w;
  }
  return words;
}

// Makes the grammar the decoder's search of that name. The finite-state grammar is built here
// and the parsed grammar freed: the decoder's own JSGF calls keep the parse for good.
bool setGrammar(ps_decoder_t* decoder, const char* name, const std::string& text) {
  jsgf_t* grammar = jsgf_parse_string(text.c_str(), nullptr);
  if (!grammar) return false;
  jsgf_rule_t* rule = jsgf_get_public_rule(grammar);
  bool ok = false;
  if (rule) {
    fsg_model_t* fsg = jsgf_build_fsg(grammar, rule, ps_get_logmath(decoder),
                                      cmd_ln_float32_r(ps_get_config(decoder), "-lw"));
    // This stores the search under its name without selecting it; ps_set_search does that. The
    // decoder keeps its own reference to the model, so the local one is dropped straight after.
    ok = fsg && ps_set_fsg(decoder, name, fsg) == 0;
    if (fsg) fsg_model_free(fsg);
  }
  jsgf_grammar_free(grammar);
  return ok;
}

}  // namespace

Engine& engine() {
  static Engine e;  // the library's one engine: goes with the library when it is freed
  return e;
}

Engine::~Engine() { shutdown(); }

// Starts from a clean state by shutting down first, so a second call replaces the decoder, and the
// context and the phone definitions must be set again. On each false return decoder_ is null and
// ready() answers false.
bool Engine::initialize(const std::string& engineFolder, const std::string& configFile,
                        std::string& error) {
  shutdown();
  // Keyed by option name, so a line of the file overrides the default of that name, and the last
  // of several lines for one option wins.
  std::map<std::string, std::string> options = {
      {"-hmm", std::string(kModelFolder) + "/en-us"},
      {"-dict", std::string(kModelFolder) + "/cmudict-en-us.dict"},
      // The model's noise reduction takes the missing upper band of a telephone-rate voice for
      // noise and eats the speech with it.
      {"-remove_noise", "no"},
  };
  // The decoder logs nowhere (a log file named by an option would stay open in the library).
  err_set_logfp(nullptr);
  if (!configFile.empty()) {
    std::ifstream in(configFile);
    if (!in) {
      error = "Unable to open the engine configuration file: " + configFile;
      return false;
    }
    for (std::string line; std::getline(in, line);) {
      line = trim(line);
      if (line.empty() || line[0] == '#') continue;
      // The line is already trimmed, so a gap found here has a value after it. "-beam 1e-48"
      // splits into "-beam" and "1e-48", while "-beam" alone has no gap and is refused.
      const size_t gap = line.find_first_of(" \t");
      const std::string name = line.substr(0, gap);
      if (name[0] != '-' || gap == std::string::npos) {
        error = "Invalid line in the engine configuration file: " + line;
        return false;
      }
      options[name] = trim(line.substr(gap));
    }
  }
  // The pointers lead into the map's strings, so options must stay unchanged until the parse is
  // done.
  std::vector<const char*> argv;
  for (const auto& [name, value] : options) {
    argv.push_back(name.c_str());
    argv.push_back(value.c_str());
  }
  cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int32(argv.size()),
                                    const_cast<char**>(argv.data()), FALSE);
  if (!config) {
    error = "The engine configuration was refused by the decoder.";
    return false;
  }
  decoder_ = ps_init(config);
  // ps_init holds its own reference to the configuration, which setGrammar reads later through
  // ps_get_config; this gives up the local one.
  cmd_ln_free_r(config);
  if (!decoder_) {
    error = "The decoder could not load its acoustic model or dictionary.";
    return false;
  }
  // The phone loop: one word per phone, any number of them.
  std::string loop = "#JSGF V1.0;\ngrammar phoneloop;\npublic <loop> = <phone>+;\n<phone> = ";
  bool first = true;
  for (const char* phone : kPhones) {
    // The prefix keeps these words apart from dictionary words spelled like a phone. They must be
    // added before the grammar that names them is built; FALSE skips updating the active search,
    // as setGrammar builds the loop afterwards.
    const std::string word = std::string("phone_") + phone;
    ps_add_word(decoder_, word.c_str(), phone, FALSE);
    loop += (first ? "" : " | ") + word;
    first = false;
  }
  loop += ";\n";
  if (!setGrammar(decoder_, "phoneloop", loop)) {
    error = "The decoder refused the phone loop.";
    shutdown();
    return false;
  }
  engineFolder_ = engineFolder;
  return true;
}

// May be called repeatedly or before initialize, since the pointers are tested and then cleared.
// An open utterance is ended before the decoder is freed. Audio logging, thresholds and the
// numbered settings are kept for the next start.
void Engine::shutdown() {
  if (resampler_) soxr_delete(resampler_);
  resampler_ = nullptr;
  if (decoder_) {
    if (utteranceOpen_) ps_end_utt(decoder_);
    ps_free(decoder_);
  }
  decoder_ = nullptr;
  utteranceOpen_ = false;
  contextSet_ = false;
  phoneDefinitions_ = false;
  phraseByWords_.clear();
}

bool Engine::initializePhoneDefinitions(const std::string& alpFile, const std::string& alkFile,
                                        std::string& error) {
  if (!decoder_) {
    error = "The engine is not initialized.";
    return false;
  }
  (void)alpFile;
  (void)alkFile;
  // Opens findPhoneticDefinition. shutdown clears it, so this call has to follow each initialize.
  phoneDefinitions_ = true;
  return true;
}

bool Engine::findPhoneticDefinition(const std::string& word, std::string& phones,
                                    std::string& error) {
  if (!decoder_ || !phoneDefinitions_) {
    error = "The phonetic definition engine is not initialized.";
    return false;
  }
  std::string lower = word;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  char* found = ps_lookup_word(decoder_, lower.c_str());
  if (!found) {
    error = "Word not found in the dictionary: " + word;
    return false;
  }
  // Copied first because the string from ps_lookup_word belongs to the caller and is freed on the
  // next line.
  phones = found;
  ckd_free(found);
  for (char& c : phones) c = char(std::toupper(static_cast<unsigned char>(c)));
  return true;
}

bool Engine::phraseListToDictionaryFile(const std::string& phrases, const std::string& fileName,
                                        std::string& error) {
  // The set drops repeats and sorts: "move_forward,move_back" gives the lines BACK, FORWARD, MOVE.
  std::set<std::string> words;
  for (const std::string& phrase : split(phrases, ',')) {
    std::string asSet;
    std::istringstream in(spokenWords(phrase, asSet));
    for (std::string w; in >> w;) words.insert(w);
  }
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "Unable to write the dictionary file: " + fileName;
    return false;
  }
  for (const std::string& w : words) {
    std::string phones;
    // The first word without a pronunciation ends the call; by then the old file is truncated and
    // earlier words may already be written.
    if (!findPhoneticDefinition(w, phones, error)) return false;
    std::string upper = w;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    out << upper << '\t' << phones << '\n';
  }
  return bool(out.flush());
}

bool Engine::setContext(const std::string& contextFile, const std::string& phrases,
                        std::string& error) {
  if (!decoder_) {
    error = "The engine is not initialized.";
    return false;
  }
  if (utteranceOpen_) {
    error = "The context cannot change while an utterance is open.";
    return false;
  }
  // Collected locally, so a missing word or an empty list fails before the file, the decoder or
  // the phrase map is touched.
  std::map<std::string, std::string> byWords;
  std::string alternatives;
  for (const std::string& phrase : split(phrases, ',')) {
    std::string asSet;
    const std::string words = spokenWords(phrase, asSet);
    if (words.empty()) continue;
    std::istringstream in(words);
    for (std::string w; in >> w;) {
      // Looked up just to see that it exists, so that the error can name both the word and its
      // phrase before the grammar is built.
      char* found = ps_lookup_word(decoder_, w.c_str());
      if (!found) {
        error = "The word \"" + w + "\" of the phrase \"" + asSet + "\" is not in the dictionary.";
        return false;
      }
      ckd_free(found);
    }
    // Phrases with the same spoken words become one alternative and the first spelling wins: after
    // "Move_Forward,move_forward" the result is "Move_Forward".
    if (byWords.emplace(words, asSet).second)
      alternatives += (alternatives.empty() ? "" : " | ") + words;
  }
  if (byWords.empty()) {
    error = "The context holds no phrase.";
    return false;
  }
  const std::string grammar =
      "#JSGF V1.0;\ngrammar vserver;\npublic <phrase> = " + alternatives + ";\n";
  {
    // The inner block closes the file before the decoder is set. The decoder takes the grammar
    // from memory, not from this file.
    std::ofstream out(contextFile, std::ios::binary | std::ios::trunc);
    if (!out || !(out << grammar).flush()) {
      error = "Unable to write the context file: " + contextFile;
      return false;
    }
  }
  if (!setGrammar(decoder_, "context", grammar) || ps_set_search(decoder_, "context") != 0) {
    error = "The decoder refused the context's grammar.";
    return false;
  }
  phraseByWords_ = std::move(byWords);
  contextSet_ = true;
  return true;
}

bool Engine::beginUtterance(int32_t rate, int32_t maxSeconds, std::string& error) {
  if (!decoder_ || !contextSet_) {
    error = decoder_ ? "No context has been set." : "The engine is not initialized.";
    return false;
  }
  // Accepts 4000 to 48000 Hz.
  if (rate < 4000 || rate > kModelRate * 3) {
    error = "Unsupported sample rate: " + std::to_string(rate);
    return false;
  }
  // An utterance still open is dropped without a result. The resampler is made anew each time, so
  // no sound of the last utterance remains in its filter.
  if (utteranceOpen_) ps_end_utt(decoder_);
  if (resampler_) soxr_delete(resampler_);
  resampler_ = nullptr;
  if (rate != kModelRate) {
    soxr_error_t e = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    resampler_ = soxr_create(rate, kModelRate, 1, &e, &io, &quality, nullptr);
    if (!resampler_ || e) {
      error = std::string("The resampler could not be made: ") + (e ? e : "");
      return false;
    }
  }
  if (ps_start_utt(decoder_) != 0) {
    error = "The decoder could not start an utterance.";
    return false;
  }
  rate_ = rate;
  // Counted at the incoming rate, as samplesTaken_ is: 8000 Hz with maxSeconds 0 allows 240000
  // samples.
  maxSamples_ = int64_t(maxSeconds > 0 ? maxSeconds : 30) * rate;
  samplesTaken_ = 0;
  speechSeen_ = false;
  // The same seed each time makes the noise, and so the decoder's input, repeatable for the same
  // sound fed in the same way.
  noiseState_ = 1;
  logged_.clear();
  utteranceOpen_ = true;
  return true;
}

void Engine::feedDecoder(const int16_t* samples, size_t count) {
  if (count == 0) return;
  logged_.insert(logged_.end(), samples, samples + count);
  ps_process_raw(decoder_, samples, count, FALSE, FALSE);
}

// Runs the logged sound through the decoder a second time, so the real utterance must have ended
// and its results must have been read. If the loop yields no score the answer is 0; belowLoop then
// equals perFrame, which is already under -20, and the phrase is rejected. The context search is
// selected again for the next utterance.
double Engine::loopScore() {
  if (ps_set_search(decoder_, "phoneloop") != 0) return 0;
  int32 score = 0;
  if (ps_start_utt(decoder_) == 0) {
    ps_process_raw(decoder_, logged_.data(), logged_.size(), FALSE, FALSE);
    ps_end_utt(decoder_);
    ps_get_hyp(decoder_, &score);
  }
  ps_set_search(decoder_, "context");
  return score;
}

bool Engine::processAudio(const int16_t* samples, int32_t count, int32_t& status,
                          std::string& error) {
  status = 0;
  if (!utteranceOpen_) {
    error = "No utterance is open.";
    return false;
  }
  if (count < 0 || (count > 0 && !samples)) {
    error = "Invalid audio data.";
    return false;
  }
  if (!resampler_) {
    feedDecoder(samples, size_t(count));
  } else {
    // Room for the converted block plus slack for samples the filter held back: 800 samples at
    // 8000 Hz give 1664 places. The first blocks may yield few or none, so just the first "done"
    // entries count.
    std::vector<int16_t> out(size_t(count) * kModelRate / size_t(rate_) + 64);
    size_t done = 0;
    soxr_error_t e = soxr_process(resampler_, samples, size_t(count), nullptr, out.data(),
                                  out.size(), &done);
    if (e) {
      error = std::string("Resampling failed: ") + e;
      return false;
    }
    for (size_t i = 0; i < done; ++i) {
      noiseState_ = noiseState_ * 1664525u + 1013904223u;
      // The upper 16 bits modulo 601, less 300, give -300 to 300. From seed 1 the state becomes
      // 1015568748, its upper half is 15496, the remainder 471 and the noise 171.
      const int32_t noise = int32_t(noiseState_ >> 16) % (2 * kNoiseFloor + 1) - kNoiseFloor;
      // Clamped because a loud sample would otherwise wrap to the opposite sign: 32700 + 171
      // becomes 32767.
      out[i] = int16_t(std::clamp<int32_t>(out[i] + noise, -32768, 32767));
    }
    feedDecoder(out.data(), done);
  }
  samplesTaken_ += count;
  const bool inSpeech = ps_get_in_speech(decoder_) != 0;
  if (inSpeech) speechSeen_ = true;
  // Being too long outranks the end of speech, and exactly maxSamples_ is still allowed. Silence
  // before the first speech reports 0. No status closes the utterance; the caller still has to
  // call endUtterance.
  if (samplesTaken_ > maxSamples_)
    status = -1;
  else if (speechSeen_ && !inSpeech)
    status = 1;
  return true;
}

bool Engine::endUtterance(std::string& text, std::string& error) {
  text.clear();
  if (!utteranceOpen_) {
    error = "No utterance is open.";
    return false;
  }
  // Cleared before anything can fail, so after an error too a new beginUtterance is needed.
  utteranceOpen_ = false;
  if (resampler_) {
    // What the resampler still holds (its filter's delay) goes to the decoder.
    std::vector<int16_t> out(4096);
    size_t done = 0;
    soxr_process(resampler_, nullptr, 0, nullptr, out.data(), out.size(), &done);
    feedDecoder(out.data(), done);
  }
  if (ps_end_utt(decoder_) != 0) {
    error = "The decoder could not end the utterance.";
    return false;
  }
  // Holds what the decoder was given, after resampling and added noise. A failed write does not
  // affect the result.
  if (audioLogging_ && !engineFolder_.empty())
    writeWaveFile(engineFolder_ + "/last-utterance.wav", logged_.data(), logged_.size(),
                  kModelRate);
  int32 score = 0;
  const char* hyp = ps_get_hyp(decoder_, &score);
  // Read before loopScore, whose second pass would replace the decoder's frame count.
  const int32_t frames = ps_get_n_frames(decoder_);
  if (!hyp || frames <= 0) return true;
  std::string asSet;
  // The hypothesis goes through the same normalising as the keys did, so the two compare equal;
  // asSet is not used here.
  auto found = phraseByWords_.find(spokenWords(hyp, asSet));
  if (found == phraseByWords_.end()) return true;
  const std::string phrase = found->second;
  const bool trace = std::getenv("SPEECH_STANDIN_TRACE") != nullptr;
  // Dividing by frames makes long and short utterances comparable. A score of -3000 over 200
  // frames is -15 and is taken at once. A score of -6000 is -30 and needs the loop: against -5000
  // it lies 5 below and is taken, against -4000 it lies 10 below and the text stays empty.
  const double perFrame = double(score) / frames;
  if (perFrame >= kClearFitPerFrame) {
    if (trace) std::fprintf(stderr, "speech stand-in: %s %.1f per frame\n", phrase.c_str(), perFrame);
    text = phrase;
    return true;
  }
  // Something else said fits the context's phrases far worse than it fits the phone loop.
  const double belowLoop = (double(score) - loopScore()) / frames;
  if (trace)
    std::fprintf(stderr, "speech stand-in: %s %.1f per frame, %.1f against the phone loop\n",
                 phrase.c_str(), perFrame, belowLoop);
  if (belowLoop >= kRejectBelowLoopPerFrame) text = phrase;
  return true;
}

int32_t Engine::calibrate(int32_t count) {
  calibrationSamples_ += count;
  if (calibrationSamples_ >= 8000) {
    // The surplus is dropped and counting restarts: blocks of 3000 answer 1, 1, 2 and then 1
    // again.
    calibrationSamples_ = 0;
    return 2;
  }
  return 1;
}

bool Engine::setNumber(int32_t which, int32_t value, int32_t extra, std::string& error) {
  if (which < 0 || which > 15) {
    error = "Unknown numeric setting: " + std::to_string(which);
    return false;
  }
  numbers_[which] = value;
  (void)extra;
  return true;
}

bool Engine::setText(int32_t which, const std::string& value, std::string& error) {
  if (which < 0 || which > 15) {
    error = "Unknown text setting: " + std::to_string(which);
    return false;
  }
  texts_[which] = value;
  return true;
}

bool writeWaveFile(const std::string& fileName, const int16_t* samples, size_t count,
                   int32_t rate) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto u32 = [&](uint32_t v) {
    // Bytes are taken out by shifting, so the file is little-endian whatever the host's byte
    // order.
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
  };
  auto u16 = [&](uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
  };
  const uint32_t bytes = uint32_t(count * 2);
  out.write("RIFF", 4);
  // The size that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then the samples. 16000 samples give 32036.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (size_t i = 0; i < count; ++i) u16(uint16_t(samples[i]));
  // A write that failed earlier leaves the stream in error, so this one test covers them all.
  return bool(out.flush());
}

}  // namespace speech_standin
