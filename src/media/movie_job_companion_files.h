#pragma once
// The two companion files a delivery job names (in the jobs folder beside the job file): the
// e-mail body "evernote-email-body.html" and the FTP details "evernote-ftp-body.html". Each is
// its text enciphered with the companion-file key ((byte + key byte) mod 256, no 0/255 mapping),
// written readable by its owner only.
//
// Threads: any thread; each call makes its own cipher. Never keeps a file open.
#include <string>
#include <vector>

inline constexpr const char* kEmailBodyFileName = "evernote-email-body.html";
inline constexpr const char* kFtpDetailsFileName = "evernote-ftp-body.html";

// Enciphers the text and writes it as the whole file; the file system's failures raise.
void saveCompanionFile(const std::string& text, const std::string& fileName);
// The deciphered text of a companion file; a missing file raises.
std::string loadCompanionFile(const std::string& fileName);

// The FTP details text: "skypeChats=" + the chat lines (each with "~!@" made " " and CR LF made
// LF) joined by "~!@", "hostSkypeHandle=" + the host, "noteTitle=" + the title and
// "startRecoReelwrightSerialized=" + the serialized start-recording request, joined by CR LF;
// the request runs to the end of the text.
std::string buildFtpDetailsText(const std::vector<std::string>& chatLines,
                                const std::string& hostSkypeHandle, const std::string& noteTitle,
                                const std::string& serializedRequest);
