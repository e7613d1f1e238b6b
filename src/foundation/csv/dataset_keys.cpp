/*
 * Hands out the two cipher keys from an ini file in the settings folder. Both getters run through
 * settingKey, which reads the setting, makes and writes a random key when there is none, and
 * checks length and alphabet before returning it. Nothing is cached, so a getter reads the file
 * again at each call.
 */
#include "foundation/csv/dataset_keys.h"

#include <random>
#include <string_view>

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "plat/owner_only_files.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

// isDatasetKeyText tests against the same characters, so taking one out would refuse kept keys
// that hold it.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:<>?@^_{|}~";

std::string newKey(int length) {
  std::random_device entropy;
  // Both bounds of the distribution are inclusive, hence the size less one.
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string key;
  for (int i = 0; i < length; ++i) key += kAlphabet[pick(entropy)];
  return key;
}

// The kept key, or a new one kept first.
std::string settingKey(const char* caller, const char* name, int length, const char* refusal) {
  const std::string file = getDatasetKeysFileName();
  TIniFile ini(file);
  std::string key = ini.ReadString(DATASET_KEYS_SECTION, name, "");
  if (key.empty()) {
    key = newKey(length);
    const std::string folder = ExtractFileDir(file);
    try {
      if (!DirectoryExists(folder)) ForceDirectories(folder);
      // The file is restricted before the key is written into it, not afterwards.
      if (!plat::makeOwnerOnlyFile(file)) throw Exception("");
      ini.WriteString(DATASET_KEYS_SECTION, name, key);
      // Reading the key back catches a write that failed without raising. The empty message does
      // not matter, as the handler below replaces it.
      if (ini.ReadString(DATASET_KEYS_SECTION, name, "") != key) throw Exception("");
    } catch (const Exception&) {
      throw Exception(std::string("(") + caller +
                      ") Unable to keep the new key in the settings file: " + file);
    }
  }
  // A kept key that does not fit is refused, not replaced: a fresh key could not read the tables
  // enciphered under the old one.
  if (!isDatasetKeyText(key, length)) throw Exception(std::string("(") + caller + ") " + refusal);
  return key;
}

}  // namespace

std::string getDatasetKeysFileName() { return getSettingsFolder() + DATASET_KEYS_FILE_NAME; }

bool isDatasetKeyText(const std::string& key, int length) {
  if (int(key.size()) != length) return false;
  for (const char c : key)
    if (kAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

std::string getDatasetFieldKey() {
  return settingKey("getDatasetFieldKey", FIELD_KEY_NAME, FIELD_KEY_LENGTH,
                    "The field key setting is not 62 letters, digits or punctuation characters.");
}

std::string getStoredPasswordKey() {
  return settingKey(
      "getStoredPasswordKey", STORED_PASSWORD_KEY_NAME, STORED_PASSWORD_KEY_LENGTH,
      "The stored-password key setting is not 80 letters, digits or punctuation characters.");
}
