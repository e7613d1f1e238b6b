/*
 * Lists ALSA sound devices, moves interleaved sample frames to or from one of them, and reads or
 * sets the capture switches of a card's mixer. Reading and writing share one transfer loop, which
 * repeats a blocking step until the buffer is done or close() has set a flag that the loop tests
 * between steps. The device handle itself is released by the destructor. The mixer functions share
 * one walker that opens the mixer, visits its capture switches and closes it again.
 */
#include "plat/alsa_sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

#include "plat/detail/activity.h"
#include "rtl/exception.h"

namespace plat {

namespace {

snd_pcm_t* asPcm(void* p) { return static_cast<snd_pcm_t*>(p); }

std::string hintText(void* hint, const char* id) {
  // ALSA allocates the hint text for the caller, so it is copied and freed here; a hint that is
  // absent becomes an empty string.
  char* text = snd_device_name_get_hint(hint, id);
  if (!text) return {};
  std::string value(text);
  free(text);
  return value;
}

// The control name of the card a PCM name names ("hw:CARD=x", "hw:0"), "default" otherwise.
std::string controlNameOf(const std::string& pcmName) {
  // The text from CARD= up to the next comma is kept, whatever stands before it:
  // "sysdefault:CARD=PCH,DEV=0" gives "hw:CARD=PCH". In the numbered form below, "hw:1,0" gives
  // "hw:1".
  const size_t card = pcmName.find("CARD=");
  if (card != std::string::npos) {
    const size_t end = pcmName.find(',', card);
    return "hw:" + pcmName.substr(card, end == std::string::npos ? std::string::npos : end - card);
  }
  const size_t colon = pcmName.find(':');
  if (colon != std::string::npos && pcmName.compare(0, colon, "hw") == 0) {
    const std::string rest = pcmName.substr(colon + 1);
    return "hw:" + rest.substr(0, rest.find(','));
  }
  return "default";
}

// Runs fn over the capture-switch elements of the mixer behind pcmName.
template <class Fn>
void forEachCaptureSwitch(const std::string& pcmName, Fn fn) {
  snd_mixer_t* mixer = nullptr;
  // A mixer that cannot be opened or loaded is not an error here: fn is not called, so the callers
  // return an empty list or false.
  if (snd_mixer_open(&mixer, 0) < 0) return;
  if (snd_mixer_attach(mixer, controlNameOf(pcmName).c_str()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return;
  }
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
    if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_capture_switch(e)) continue;
    // fn returns false to end the walk early; the mixer is still closed below.
    if (!fn(e)) break;
  }
  snd_mixer_close(mixer);
}

}  // namespace

std::vector<std::string> alsaDeviceNames(WaveDirection direction) {
  std::vector<std::string> names;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return names;
  const char* wanted = direction == WaveDirection::input ? "Input" : "Output";
  for (void** h = hints; *h; ++h) {
    const std::string name = hintText(*h, "NAME");
    const std::string ioid = hintText(*h, "IOID");
    if (name.empty() || name == "null") continue;
    // ALSA leaves IOID out for a device that works in both directions, so an empty one fits
    // either.
    if (!ioid.empty() && ioid != wanted) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  snd_device_name_free_hint(hints);
  auto def = std::find(names.begin(), names.end(), "default");
  // The rotation moves "default" to the front and keeps the others in order: a, b, default, c
  // becomes default, a, b, c. preferredDevice answers index 0 and so picks it when it is present.
  if (def != names.end()) std::rotate(names.begin(), def, def + 1);
  return names;
}

std::vector<std::string> AlsaWaveDevices::deviceNames(WaveDirection direction) {
  return alsaDeviceNames(direction);
}

int AlsaWaveDevices::preferredDevice(WaveDirection direction) {
  return alsaDeviceNames(direction).empty() ? -1 : 0;
}

AlsaPcm::AlsaPcm(const std::string& name, WaveDirection direction, unsigned rate, unsigned channels,
                 unsigned bitsPerSample, unsigned periodMs) {
  std::string device = name;
  // The plug layer converts rate, channels and sample format where the bare hardware would refuse
  // them: "hw:1,0" is opened as "plughw:1,0". Error messages keep the name the caller gave.
  if (device.rfind("hw:", 0) == 0) device = "plug" + device;
  snd_pcm_t* pcm = nullptr;
  const snd_pcm_stream_t stream =
      direction == WaveDirection::input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  int rc = snd_pcm_open(&pcm, device.c_str(), stream, 0);
  if (rc < 0) throw Exception("Unable to open the sound device " + name + ": " + snd_strerror(rc));
  const snd_pcm_format_t format = bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  // An unsupported sample size takes the same path as a refusal by the device, so the handle
  // opened above is closed before the exception.
  if (bitsPerSample != 8 && bitsPerSample != 16) rc = -EINVAL;
  // The last argument is the latency in microseconds, ten times periodMs: 20 ms gives 200000,
  // which is 200 ms. The 1 before it allows resampling.
  if (rc >= 0)
    rc = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                            periodMs * 10000u);
  if (rc < 0) {
    // The destructor does not run for an object whose constructor raises, so the handle must be
    // closed here.
    snd_pcm_close(pcm);
    throw Exception("Unable to set the format of the sound device " + name + ": " +
                    snd_strerror(rc));
  }
  pcm_ = pcm;
  // One frame holds a sample of each channel: 2 channels of 16 bits make 4 bytes.
  frameBytes_ = channels * (bitsPerSample / 8);
  const int count = snd_pcm_poll_descriptors_count(pcm);
  std::vector<pollfd> polls(size_t(std::max(count, 0)));
  const int filled =
      polls.empty() ? 0 : snd_pcm_poll_descriptors(pcm, polls.data(), unsigned(count));
  for (int i = 0; i < filled; ++i) pollFds_.push_back(polls[size_t(i)].fd);
}

AlsaPcm::~AlsaPcm() {
  if (pcm_) snd_pcm_close(asPcm(pcm_));
}

// A transfer in progress notices the flag only after its current step returns; the device stays
// open until the destructor, which must not run while a transfer is using it.
void AlsaPcm::close() { closed_.store(true); }

namespace {

// Moves whole frames through `step` (a blocking readi or writei, which returns within a period)
// until all are done or closed is set. Each step waits on the device's descriptors as plat's own
// I/O does, so that a virtual clock does not wait for the device's real time.
template <class Step>
int32_t transfer(snd_pcm_t* pcm, const std::vector<int>& pollFds, int32_t bytes,
                 unsigned frameBytes, const std::atomic<bool>& closed, const char* what,
                 Step step) {
  // Bytes beyond the last whole frame are left alone: 1001 bytes at 4 per frame are 250 frames, so
  // at most 1000 is returned.
  const snd_pcm_uframes_t frames = snd_pcm_uframes_t(bytes) / frameBytes;
  snd_pcm_uframes_t done = 0;
  while (done < frames && !closed.load()) {
    snd_pcm_sframes_t n = 0;
    {
      // The inner block ends the wait scope as soon as the step returns, so error handling runs
      // outside it.
      detail::IoWaitScope waiting(pollFds.data(), pollFds.size());
      n = step(done, frames - done);
    }
    if (n == -EAGAIN) continue;
    if (n < 0) {
      // An overrun, underrun, suspend or interrupted call can be recovered, and the loop then
      // retries from the same frame; other errors come back negative and raise.
      if (snd_pcm_recover(pcm, int(n), 1) < 0)
        throw Exception(std::string(what) + snd_strerror(int(n)));
      continue;
    }
    done += snd_pcm_uframes_t(n);
  }
  // After a close this is less than was asked for, and may be 0.
  return int32_t(done * frameBytes);
}

}  // namespace

int32_t AlsaPcm::read(void* buffer, int32_t bytes) {
  return transfer(asPcm(pcm_), pollFds_, bytes, frameBytes_, closed_,
                  "Sound capture failed: ", [&](snd_pcm_uframes_t at, snd_pcm_uframes_t count) {
                    // ALSA counts in frames while the buffer is addressed in bytes, hence the
                    // multiplication; write does the same.
                    return snd_pcm_readi(asPcm(pcm_), static_cast<char*>(buffer) + at * frameBytes_,
                                         count);
                  });
}

int32_t AlsaPcm::write(const void* buffer, int32_t bytes) {
  return transfer(asPcm(pcm_), pollFds_, bytes, frameBytes_, closed_,
                  "Sound playback failed: ", [&](snd_pcm_uframes_t at, snd_pcm_uframes_t count) {
                    return snd_pcm_writei(
                        asPcm(pcm_), static_cast<const char*>(buffer) + at * frameBytes_, count);
                  });
}

std::vector<AlsaInputLine> alsaInputLines(const std::string& pcmName) {
  std::vector<AlsaInputLine> lines;
  forEachCaptureSwitch(pcmName, [&](snd_mixer_elem_t* e) {
    int on = 0;
    // The front left channel stands for the whole line, even if its channels can be switched
    // separately.
    snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
    lines.push_back({snd_mixer_selem_get_name(e), on != 0});
    return true;
  });
  return lines;
}

bool alsaEnableInputLine(const std::string& pcmName, const std::string& line) {
  bool found = false;
  forEachCaptureSwitch(pcmName, [&](snd_mixer_elem_t* e) {
    // Returning true moves on to the next element. The first match ends the walk even when its
    // switch cannot be set, and the result is then false, as for an unknown name.
    if (line != snd_mixer_selem_get_name(e)) return true;
    found = snd_mixer_selem_set_capture_switch_all(e, 1) >= 0;
    return false;
  });
  return found;
}

}  // namespace plat
