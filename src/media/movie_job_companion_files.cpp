/*
 * Writes and reads the enciphered companion files of a delivery and builds the text of one of
 * them. Saving and loading set the same key on a fresh cipher, so neither depends on earlier
 * calls.
 */
#include "media/movie_job_companion_files.h"

#include "foundation/settings/files_folders.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_keys.h"
#include "plat/errors.h"
#include "plat/whole_file_replace.h"
#include "rtl/sysutils.h"

void saveCompanionFile(const std::string& text, const std::string& fileName) {
  TJvVigenereCipher cipher;
  cipher.setKey(std::string(kCompanionFileKey));
  if (!plat::replaceWholeFile(fileName, cipher.EncodeString(text), true)) RaiseLastOSError();
}

std::string loadCompanionFile(const std::string& fileName) {
  TJvVigenereCipher cipher;
  cipher.setKey(std::string(kCompanionFileKey));
  return cipher.DecodeString(loadStringFromFile(fileName));
}

std::string buildFtpDetailsText(const std::vector<std::string>& chatLines,
                                const std::string& hostSkypeHandle, const std::string& noteTitle,
                                const std::string& serializedRequest) {
  std::string chats;
  for (size_t i = 0; i < chatLines.size(); ++i) {
    if (i) chats += "~!@";
    // The separator goes out of each line before the join: the lines "a~!@b" and "c" give "a
    // b~!@c", which still splits into two. CR LF becomes LF because CR LF parts the fields of the
    // whole text.
    chats += StringReplace(StringReplace(chatLines[i], "~!@", " ", rfReplaceAll), "\r\n", "\n",
                           rfReplaceAll);
  }
  return "skypeChats=" + chats + "\r\nhostSkypeHandle=" + hostSkypeHandle +
         "\r\nnoteTitle=" + noteTitle + "\r\nstartRecoReelwrightSerialized=" + serializedRequest;
}
