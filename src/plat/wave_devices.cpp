/*
 * Answers the Windows-style wave device queries from one process-wide provider, whose list of
 * names defines the device numbers: a device's number is its index. The global functions only fix
 * the direction and hand over to shared helpers, which fetch the provider under a mutex and then
 * question it with the mutex released. The provider that reads the sound folder parses its text
 * files anew on each request, so numbers follow the files as they are at that moment.
 */
#include "plat/wave_devices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>

#include "plat/alsa_sound.h"

namespace plat {
namespace detail {
namespace {

// The lambda takes unsigned char because std::isspace is undefined for negative char values, which
// UTF-8 names can contain. For an all-blank string b is the end and e the beginning, so the result
// is empty.
std::string trimmed(const std::string& s) {
  auto notBlank = [](unsigned char c) { return !std::isspace(c); };
  auto b = std::find_if(s.begin(), s.end(), notBlank);
  auto e = std::find_if(s.rbegin(), s.rend(), notBlank).base();
  return b < e ? std::string(b, e) : std::string();
}

std::vector<std::string> splitColons(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = line.find(':', start);
    // On the last part colon is npos, and substr cuts the oversized count at the end of the line.
    // An empty line thus gives one empty part.
    parts.push_back(trimmed(line.substr(start, colon - start)));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts;
}

// "CC-DD: id : name : playback N : capture N" lines; false when the file cannot be read.
bool readPcm(const std::string& file, WaveDirection direction, std::vector<std::string>& names) {
  std::ifstream in(file);
  if (!in) return false;
  const char* wanted = direction == WaveDirection::input ? "capture" : "playback";
  std::string line;
  while (std::getline(in, line)) {
    auto parts = splitColons(line);
    // With "00-01: id : Name : playback 1 : capture 1" there are five parts; parts[2] gives the
    // name, and directions are searched from index 3.
    if (parts.size() < 4) continue;
    std::string name = parts[2].empty() ? parts[1] : parts[2];
    for (size_t i = 3; i < parts.size(); ++i) {
      if (parts[i].rfind(wanted, 0) == 0) {
        names.push_back(name);
        break;
      }
    }
  }
  // True even when no entry matched: a readable file with no device of this direction is an
  // answer, so the caller doesn't turn to the cards file.
  return true;
}

// " N [id      ]: driver - long name" lines, each followed by an indented description line.
bool readCards(const std::string& file, std::vector<std::string>& names) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trimmed(line);
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) continue;
    size_t bracket = t.find("]:");
    if (bracket == std::string::npos) continue;
    std::string rest = trimmed(t.substr(bracket + 2));
    // The blanks around the dash matter: "drv-x - Long Name" splits at the second dash and gives
    // "Long Name".
    size_t dash = rest.find(" - ");
    names.push_back(dash == std::string::npos ? rest : trimmed(rest.substr(dash + 3)));
  }
  return true;
}

std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<WaveDeviceProvider>& currentProvider() {
  static std::shared_ptr<WaveDeviceProvider> p = std::make_shared<AlsaWaveDevices>();
  return p;
}

// Returns a shared_ptr copy, so the provider outlives a concurrent setWaveDevices until the caller
// is done with it.
std::shared_ptr<WaveDeviceProvider> provider() {
  std::lock_guard lk(providerMutex());
  return currentProvider();
}

template <class Caps>
MMRESULT fillCaps(WaveDirection direction, UINT_PTR deviceId, Caps* caps, UINT cbCaps) {
  if (!caps || cbCaps < sizeof(Caps)) return MMSYSERR_INVALPARAM;
  auto p = provider();
  auto names = p->deviceNames(direction);
  std::string name;
  // The mapper number is accepted both as 32 bits and as -1 widened to pointer size; on 64-bit
  // builds these differ.
  if (deviceId == WAVE_MAPPER || deviceId == UINT_PTR(~UINT_PTR(0))) {
    if (names.empty()) return MMSYSERR_NODRIVER;
    name = "Wave Mapper";
  } else {
    if (deviceId >= names.size()) return MMSYSERR_BADDEVICEID;
    name = names[deviceId];
  }
  std::memset(caps, 0, sizeof(Caps));
  // At most 31 bytes are copied into the zeroed record, so a 40-byte name is cut and still ends in
  // a zero.
  std::memcpy(caps->szPname, name.data(), std::min<size_t>(name.size(), MAXPNAMELEN - 1));
  caps->wChannels = 2;
  return MMSYSERR_NOERROR;
}

MMRESULT message(WaveDirection direction, UINT_PTR deviceId, UINT msg, DWORD_PTR p1, DWORD_PTR p2) {
  if (deviceId != WAVE_MAPPER && deviceId != UINT_PTR(~UINT_PTR(0))) return MMSYSERR_NOTSUPPORTED;
  if (msg != DRVM_MAPPER_PREFERRED_GET) return MMSYSERR_NOTSUPPORTED;
  auto* id = reinterpret_cast<DWORD*>(p1);
  auto* flags = reinterpret_cast<DWORD*>(p2);
  if (!id || !flags) return MMSYSERR_INVALPARAM;
  int preferred = provider()->preferredDevice(direction);
  *flags = 0;
  *id = preferred < 0 ? 0xFFFFFFFFu : DWORD(preferred);
  return preferred < 0 ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

}  // namespace
}  // namespace detail

RealWaveDevices::RealWaveDevices(std::string soundRoot) : root_(std::move(soundRoot)) {}

std::vector<std::string> RealWaveDevices::deviceNames(WaveDirection direction) {
  std::vector<std::string> names;
  if (detail::readPcm(root_ + "/pcm", direction, names)) return names;
  names.clear();
  detail::readCards(root_ + "/cards", names);
  return names;
}

int RealWaveDevices::preferredDevice(WaveDirection direction) {
  return deviceNames(direction).empty() ? -1 : 0;
}

WaveDeviceProvider& waveDevices() {
  std::lock_guard lk(detail::providerMutex());
  return *detail::currentProvider();
}

void setWaveDevices(std::shared_ptr<WaveDeviceProvider> provider) {
  std::lock_guard lk(detail::providerMutex());
  // Replacing the last reference destroys the old provider with the mutex held, so its destructor
  // must not call back into these functions.
  detail::currentProvider() = provider ? std::move(provider) : std::make_shared<RealWaveDevices>();
}

}  // namespace plat

UINT waveInGetNumDevs() {
  return UINT(plat::detail::provider()->deviceNames(plat::WaveDirection::input).size());
}

UINT waveOutGetNumDevs() {
  return UINT(plat::detail::provider()->deviceNames(plat::WaveDirection::output).size());
}

MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, WAVEINCAPS* caps, UINT cbCaps) {
  return plat::detail::fillCaps(plat::WaveDirection::input, deviceId, caps, cbCaps);
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPS* caps, UINT cbCaps) {
  return plat::detail::fillCaps(plat::WaveDirection::output, deviceId, caps, cbCaps);
}

MMRESULT waveInMessage(UINT_PTR deviceId, UINT msg, DWORD_PTR dwParam1, DWORD_PTR dwParam2) {
  return plat::detail::message(plat::WaveDirection::input, deviceId, msg, dwParam1, dwParam2);
}

MMRESULT waveOutMessage(UINT_PTR deviceId, UINT msg, DWORD_PTR dwParam1, DWORD_PTR dwParam2) {
  return plat::detail::message(plat::WaveDirection::output, deviceId, msg, dwParam1, dwParam2);
}
