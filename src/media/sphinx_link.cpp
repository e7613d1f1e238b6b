/*
 * Loads the speech library, binds its functions and turns their result codes into exceptions. The
 * usual path is loadLibrary, openSphinx, then beginUtterance, processAudio and endUtterance for an
 * utterance. The calls that can report a text share one error buffer, which also brings back the
 * recognised text, so it must be read before the next call. The module handle tells whether calls
 * are possible, and utteranceOpen_ whether there is an utterance to end.
 */
#include "media/sphinx_link.h"

#include <cstring>

#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/dynamic_library.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

// Only the first underscore and the part from the last "@" go, so "_set_N@20" becomes "set_N" with
// its inner underscore kept.
std::string sphinxPlainName(const std::string& decoratedName) {
  std::string name = decoratedName;
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  const size_t at = name.rfind('@');
  if (at != std::string::npos) name.erase(at);
  return name;
}

namespace {

// Lets the GUI thread's messages run between the steps of a reset.
void letMessagesRun() {
  // On any other thread this does nothing, so a reset there runs straight through.
  if (IsMainThread()) Application->ProcessMessages();
}

}  // namespace

TSphinxLink::TSphinxLink(std::string engineFolder, std::string configFile,
                         std::string libraryFile)
    : engineFolder_(std::move(engineFolder)),
      configFile_(std::move(configFile)),
      libraryFile_(std::move(libraryFile)),
      errorBuffer_(size_t(SPHINX_ERROR_BUFFER_SIZE), '\0') {
  // Made by whoever owns it, used by the thread that opens it.
  checker_.detach();
}

// An open utterance is ended before the engine is shut down, and the library is freed last. An
// Exception is only traced, because one leaving a destructor would end the program; the unloading
// still follows it.
TSphinxLink::~TSphinxLink() {
  if (!module_) return;
  try {
    if (utteranceOpen_) endUtterance();
    close();
  } catch (const Exception& e) {
    OutputDebugString("(TSphinxLink.Destroy) " + e.Message);
  }
  unloadLibrary();
}

// A name with a slash or backslash counts as a path and is kept; a plain name is put in the engine
// folder.
std::string TSphinxLink::fileInFolder(const std::string& name) const {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return name;
  return IncludeTrailingPathDelimiter(engineFolder_) + name;
}

std::string TSphinxLink::contextFileName() const { return fileInFolder(SPEECH_CONTEXT_FILE); }

void* TSphinxLink::assignProc(const std::string& decoratedName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  void* proc = module_ ? GetProcAddress(module_, sphinxPlainName(decoratedName)) : nullptr;
  if (!proc)
    throw Exception("(TSphinxLink.assignProc) DLL Library does not contain a function named: " +
                    decoratedName);
  return proc;
}

bool TSphinxLink::loadLibrary() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (module_) return true;
  module_ = LoadLibrary(fileInFolder(libraryFile_));
  if (!module_) {
    OutputDebugString("(TSphinxLink.loadLibrary) " + plat::lastLoadErrorText());
    return false;
  }
  try {
    // The indexes below must follow the order of SPHINX_DECORATED_NAMES. The casts hide a mismatch
    // from the compiler, so a name inserted in the middle of the table means renumbering every
    // line after it.
    void* p[SPHINX_DECORATED_NAMES.size()];
    for (size_t i = 0; i < SPHINX_DECORATED_NAMES.size(); ++i)
      p[i] = assignProc(SPHINX_DECORATED_NAMES[i]);
    Procs b;
    b.initializeEngine = reinterpret_cast<FnInitializeEngine>(p[0]);
    b.shutdownEngine = reinterpret_cast<FnNoArgs>(p[1]);
    b.beginUtterance = reinterpret_cast<FnTwoInts>(p[2]);
    b.processAudio = reinterpret_cast<FnProcessAudio>(p[3]);
    b.endUtterance = reinterpret_cast<FnEndUtterance>(p[4]);
    b.calibrateMicrophone = reinterpret_cast<FnSamples>(p[5]);
    b.createWaveFile = reinterpret_cast<FnCreateWaveFile>(p[6]);
    b.volumeAnalysis = reinterpret_cast<FnVolumeAnalysis>(p[7]);
    b.initializePhoneDefEngine = reinterpret_cast<FnTwoTexts>(p[8]);
    b.shutdownPhoneDefEngine = reinterpret_cast<FnNoArgs>(p[9]);
    b.setContext = reinterpret_cast<FnTwoTexts>(p[10]);
    b.setVolumeThresholds = reinterpret_cast<FnThreeInts>(p[11]);
    b.setAudioLogging = reinterpret_cast<FnOneInt>(p[12]);
    b.set_N = reinterpret_cast<FnThreeInts>(p[13]);
    b.set_S = reinterpret_cast<FnIntText>(p[14]);
    b.lm3g2dmp = reinterpret_cast<FnTwoTexts>(p[15]);
    b.tuneThresholds = reinterpret_cast<FnThreeInts>(p[16]);
    b.findPhoneticDefinition = reinterpret_cast<FnPhoneticDefinition>(p[17]);
    b.phraseListToDictionaryFile = reinterpret_cast<FnTwoTexts>(p[18]);
    procs_ = b;
  } catch (...) {
    // Unloading before the rethrow sets module_ back to 0; otherwise the next loadLibrary would
    // return true with no functions bound.
    unloadLibrary();
    throw;
  }
  return true;
}

// Frees the module without shutting the engine down; a caller with an open engine calls close
// first, as the destructor does.
void TSphinxLink::unloadLibrary() {
  procs_ = Procs{};
  utteranceOpen_ = false;
  if (module_) FreeLibrary(module_);
  module_ = 0;
}

void TSphinxLink::validDLL() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!module_)
    throw Exception("(TSphinxLink.validDLL) speech recognition server DLL not found.");
}

void TSphinxLink::check(int32_t result, const char* operation) {
  // Only 1 is success. The text is whatever the buffer holds now, so this has to follow the
  // library call directly.
  if (result == 1) return;
  throw Exception(std::string("(TSphinxLink.") + operation + ") " + errorBuffer_.data());
}

#define SPHINX_ERR errorBuffer_.data(), SPHINX_ERROR_BUFFER_SIZE

void TSphinxLink::openSphinx() {
  validDLL();
  // Emptied first, so that a failure for which the library writes no text does not show the text
  // of an earlier call.
  errorBuffer_[0] = '\0';
  const std::string folder = plat::toOsPath(engineFolder_);
  // The configuration name is passed without the engine folder in front, unlike the dictionary
  // files below.
  const std::string config = plat::toOsPath(configFile_);
  check(procs_.initializeEngine(folder.c_str(), config.c_str(), SPHINX_ERR), "openSphinx");
  const std::string alp = plat::toOsPath(fileInFolder(SPEECH_DICTIONARY_ALP));
  const std::string alk = plat::toOsPath(fileInFolder(SPEECH_DICTIONARY_ALK));
  check(procs_.initializePhoneDefEngine(alp.c_str(), alk.c_str(), SPHINX_ERR),
        "initializePhoneDefEngine");
}

void TSphinxLink::close() {
  validDLL();
  procs_.shutdownEngine();
  procs_.shutdownPhoneDefEngine();
  utteranceOpen_ = false;
}

// The pointers are cleared before the module is freed, because they point into it. While messages
// run between unloading and loading, module_ is 0, so a handler that calls an operation of the
// link gets validDLL's exception instead of a call into freed code. The context and thresholds set
// earlier are not sent again here.
void TSphinxLink::resetEngine() {
  validDLL();
  close();
  letMessagesRun();
  procs_ = Procs{};
  if (!FreeLibrary(module_)) {
    module_ = 0;
    throw Exception("(TSphinxLink.resetEngine) Unable to unload the VSERVER DLL.");
  }
  module_ = 0;
  letMessagesRun();
  // A failed load leaves module_ at 0, so validDLL raises here and openSphinx is not reached.
  if (!loadLibrary()) validDLL();
  letMessagesRun();
  openSphinx();
}

void TSphinxLink::beginUtterance(int32_t rate, int32_t maxSeconds) {
  validDLL();
  // The text of the utterance ended here is dropped; a caller who wants it must call endUtterance
  // before.
  if (utteranceOpen_) endUtterance();
  processingMs_ = 0;
  check(procs_.beginUtterance(rate, maxSeconds, SPHINX_ERR), "beginUtterance");
  // Set only after the engine has accepted the utterance, so a failed begin leaves nothing to end.
  utteranceOpen_ = true;
}

// Two answers come back: the result says whether the call worked and is checked here, while the
// status tells how the utterance stands and goes to the caller. The time is added before the
// check, so a failing call counts too.
int32_t TSphinxLink::processAudio(const int16_t* samples, int32_t count) {
  validDLL();
  int32_t status = 0;
  const plat::Ticks began = plat::clock().ticks();
  const int32_t result = procs_.processAudio(samples, count, &status, 0, SPHINX_ERR);
  processingMs_ += plat::clock().ticks() - began;
  check(result, "processAudio");
  return status;
}

std::string TSphinxLink::endUtterance() {
  validDLL();
  if (!utteranceOpen_) return "";
  // Cleared before the call, so that after a failure neither the destructor nor the next
  // beginUtterance tries to end the same utterance again.
  utteranceOpen_ = false;
  errorBuffer_[0] = '\0';
  check(procs_.endUtterance(SPHINX_ERR), "endUtterance");
  // On success the library has written the recognised text into the buffer that otherwise carries
  // the error.
  return errorBuffer_.data();
}

std::string TSphinxLink::endUtteranceWithStatistics(std::string& statistics) {
  const plat::Ticks began = plat::clock().ticks();
  const std::string text = endUtterance();
  const double seconds = double(plat::clock().ticks() - began) / 1000.0;
  // Added before the average is asked for. With an ending of 0.25 seconds and 1500 ms of
  // processing, the text has L: 0.25 and APT: 1.50.
  ring_.add(seconds);
  statistics = Format("L: %3.2f, A: %3.2f, APT: %3.2f",
                      {seconds, ring_.average(), double(processingMs_) / 1000.0});
  return text;
}

std::string TSphinxLink::recognizeText(const std::vector<int16_t>& samples, int32_t rate) {
  beginUtterance(rate, 0);
  const int32_t status = processAudio(samples.data(), int32_t(samples.size()));
  if (status == -1) {
    // The engine's utterance is closed before raising; its text is dropped.
    endUtterance();
    throw Exception("(TSphinxLink.recognizeText) The utterance was too long.");
  }
  return endUtterance();
}

std::string TSphinxLink::recognizeTextFromRawFile(const std::string& fileName, int32_t rate) {
  std::string bytes;
  if (!plat::readWholeFile(fileName, bytes))
    throw Exception("(TSphinxLink.recognizeText) Unable to read the file: " + fileName);
  // Two bytes make a sample and an odd last byte is dropped: a file of 32001 bytes gives 16000
  // samples and, with the 8000 zeros, 24000. At 16000 Hz the zeros are half a second of silence.
  std::vector<int16_t> samples(bytes.size() / 2 + 8000, 0);
  std::memcpy(samples.data(), bytes.data(), (bytes.size() / 2) * 2);
  return recognizeText(samples, rate);
}

int32_t TSphinxLink::calibrateMicrophone(const std::vector<uint8_t>& bytes) {
  validDLL();
  if (bytes.size() % 2 != 0)
    throw Exception("(TSphinxLink.calibrateMicrophone[char array]) invalid audio data array size.");
  std::vector<int16_t> samples(bytes.size() / 2);
  // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(samples.data(), bytes.data(), bytes.size());
  const int32_t result =
      procs_.calibrateMicrophone(samples.data(), int32_t(samples.size()), SPHINX_ERR);
  // The usual check would take 2, the answer for calibrated, as a failure, so only 0 is passed to
  // it.
  if (result == 0) check(result, "calibrateMicrophone");
  return result;
}

void TSphinxLink::createWaveFile(const std::string& fileName, const std::vector<uint8_t>& bytes,
                                 int32_t sampleRate) {
  validDLL();
  if (bytes.size() % 2 != 0)
    throw Exception("(TSphinxLink.createWaveFile) invalid audio data array size.");
  // Copying into 16-bit elements gives the library aligned samples, which a byte pointer does not
  // promise.
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!bytes.empty()) std::memcpy(samples.data(), bytes.data(), bytes.size());
  const std::string osName = plat::toOsPath(fileName);
  check(procs_.createWaveFile(osName.c_str(), samples.data(), int32_t(samples.size()),
                              sampleRate, SPHINX_ERR),
        "createWaveFile");
}

std::array<int32_t, 3> TSphinxLink::volumeAnalysis(int32_t mode, const std::vector<int16_t>& voice,
                                                   const std::vector<int16_t>& noise) {
  validDLL();
  std::array<int32_t, 3> t{0, 0, 0};
  check(procs_.volumeAnalysis(mode, voice.data(), int32_t(voice.size()), noise.data(),
                              int32_t(noise.size()), &t[0], &t[1], &t[2], SPHINX_ERR),
        "volumeAnalysis");
  return t;
}

void TSphinxLink::setContext(const std::vector<std::string>& phrases) {
  validDLL();
  if (phrases.empty()) throw Exception("(TSphinxLink.setContext) Empty phrase list.");
  std::string all;
  for (const std::string& phrase : phrases) {
    if (!all.empty()) all += ",";
    // The phrases "yes" and "no +NOISE+" become "yes +NOISE+,no +NOISE+": the filler is not added
    // twice.
    all += phrase.find("+NOISE+") == std::string::npos ? phrase + " +NOISE+" : phrase;
  }
  OutputDebugString("(SetContext) ALL PHRASES LIST: " + all);
  const std::string file = plat::toOsPath(contextFileName());
  check(procs_.setContext(file.c_str(), all.c_str(), SPHINX_ERR), "setContext");
  // Stored only after success, so after a refusal this is still the last list the engine accepted.
  lastPhraseList_ = all;
}

void TSphinxLink::setVolumeThresholds(int32_t low, int32_t high, int32_t silence) {
  validDLL();
  check(procs_.setVolumeThresholds(low, high, silence, SPHINX_ERR), "setVolumeThresholds");
}

void TSphinxLink::setAudioLogging(bool on) {
  validDLL();
  // This entry point takes no error buffer, so the text that check would raise is put there
  // beforehand.
  std::strcpy(errorBuffer_.data(), "The engine refused the audio logging switch.");
  check(procs_.setAudioLogging(on ? 1 : 0), "setAudioLogging");
}

void TSphinxLink::set_N(int32_t which, int32_t value, int32_t extra) {
  validDLL();
  check(procs_.set_N(which, value, extra, SPHINX_ERR), "set_N");
}

// Neither argument is examined here; a value the library refuses comes back as a result other than
// 1 and raises.
void TSphinxLink::set_S(int32_t which, const std::string& value) {
  validDLL();
  check(procs_.set_S(which, value.c_str(), SPHINX_ERR), "set_S");
}
