/*
 * Fetches and checks the pipe key on every call, then hands it to a newly made cipher; a malformed
 * setting raises, so no cipher is returned with it.
 */
#include "foundation/text/pipe_cipher.h"

#include "foundation/settings/app_settings.h"
#include "rtl/exception.h"
#include "rtl/guid.h"

std::string getPipeKey() {
  std::string key = quickLoadIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, "");
  if (key.empty()) return DEFAULT_PIPE_KEY;
  TGUID guid;
  // 38 characters are 32 hexadecimal digits, four hyphens and two braces.
  if (key.size() != 38 || key.front() != '{' || !TryStringToGUID(key, guid))
    throw Exception("(getPipeKey) The pipe key setting is not a GUID text in braces.");
  return GUIDToString(guid);  // upper case, as every peer holds it
}

std::unique_ptr<TJvVigenereCipher> newPipeMessageCipher() {
  auto cipher = std::make_unique<TJvVigenereCipher>();
  cipher->setKey(getPipeKey());
  return cipher;
}
