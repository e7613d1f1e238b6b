#pragma once
// The two keys of the data store's ciphers: the field key (62 characters) and the
// stored-password key (80 characters), letters, digits and punctuation. They are settings of
// the installation, kept in a settings file that only its owner may read; when one is missing a
// random one is made once and kept there. Every table enciphered under a key reads back only
// under that key. GUI thread. Never logs a key.
#include <string>

inline constexpr int FIELD_KEY_LENGTH = 62;
inline constexpr int STORED_PASSWORD_KEY_LENGTH = 80;
inline constexpr const char* DATASET_KEYS_FILE_NAME = "dataset-keys.ini";
inline constexpr const char* DATASET_KEYS_SECTION = "DATASET_KEYS";
inline constexpr const char* FIELD_KEY_NAME = "FIELD_KEY";
inline constexpr const char* STORED_PASSWORD_KEY_NAME = "STORED_PASSWORD_KEY";

// The settings file of the keys: the settings folder + DATASET_KEYS_FILE_NAME.
std::string getDatasetKeysFileName();
// The key, made and kept first when the setting is missing. A kept key of another length, or
// holding a character outside the alphabet, raises "(getDatasetFieldKey) The field key setting
// is not 62 letters, digits or punctuation characters." (and the same for the stored-password
// key, with 80); a key that cannot be kept raises "(<caller>) Unable to keep the new key in the
// settings file: <file>".
std::string getDatasetFieldKey();
std::string getStoredPasswordKey();
// Whether the key has the length and every character belongs to the alphabet: letters, digits
// and !#$%&()*+,-./:<>?@^_{|}~ (no blank, quote, backslash or character an ini file reads apart).
bool isDatasetKeyText(const std::string& key, int length);
