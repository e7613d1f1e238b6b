#pragma once
// The pipe cipher: a Vigenere cipher under the pipe key that every peer shares. The key is a
// setting (a braced GUID text) with a built-in default; it is never logged.
#include <memory>
#include <string>

#include "foundation/text/vigenere_cipher.h"

inline constexpr const char* PIPE_KEY_SECTION = "PIPE_MESSAGES";
inline constexpr const char* PIPE_KEY_NAME = "PIPE_KEY";
inline constexpr const char* DEFAULT_PIPE_KEY = "{E80B0137-6A01-4316-83A0-17D4877AA2FD}";

// The pipe key from the main settings file in upper case, or the default when it holds none. A
// value that is not a 38-character braced GUID text raises.
std::string getPipeKey();

// A new cipher holding the pipe key; the caller owns it.
std::unique_ptr<TJvVigenereCipher> newPipeMessageCipher();
