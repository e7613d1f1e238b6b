#pragma once
// Records the general library shares with the data store: the fixed-layout e-mail server
// settings record (zero-terminated character arrays; a text that fills its array has no zero)
// and a device's remote configuration. Plain data; any thread.
#include <cstdint>
#include <string>
#include <string_view>

enum TEmailLoginType : uint8_t { emlLogin = 0 };

#pragma pack(push, 1)
struct TEmailServerSettingsRecord {
  char applicationName[61] = {};
  char host[129] = {};
  int32_t port = 0;
  char userName[81] = {};
  char password[81] = {};
  TEmailLoginType loginType = emlLogin;
  double storedAt = 0;  // date-time of the last store
  int32_t priority = 0;
  bool tested = false;
  char testEmailAddress[81] = {};
};
#pragma pack(pop)

// The text of a character array: up to its first zero or its end.
template <size_t N>
std::string fixedText(const char (&chars)[N]) {
  size_t n = 0;
  while (n < N && chars[n] != 0) ++n;
  return std::string(chars, n);
}
// Stores at most N characters (no zero when the text fills the array).
template <size_t N>
void setFixedText(char (&chars)[N], std::string_view text) {
  const size_t n = text.size() < N ? text.size() : N;
  for (size_t i = 0; i < N; ++i) chars[i] = i < n ? text[i] : 0;
}

// Names, host, user name compared without regard to case; the password exactly; port, login
// type and priority exactly; with compareTested also the tested flag and the test address
// (without regard to case); with compareModifiedTime also the time of the last store.
bool isSameEmailServerSettings(const TEmailServerSettingsRecord& a,
                               const TEmailServerSettingsRecord& b, bool compareTested,
                               bool compareModifiedTime);

struct TDeviceConfiguration_remote {
  std::string deviceAlias;
  int32_t port = 0;
  std::string ipAddress;
  std::string userName;
  std::string password;  // plain
  int32_t rtspPort = 554;  // the microphone's RTSP port
};

void initDeviceConfiguration_remote(TDeviceConfiguration_remote& record);
