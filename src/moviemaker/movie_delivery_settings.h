#pragma once
// The movie maker's own delivery settings, in its ini file's section "Delivery": the FTP server
// ("FtpHost", host or host:port), its user name ("FtpUserName") and password ("FtpPassword", in
// the data store's stored-password form, never in clear), how FTP uses TLS ("FtpTlsMode": "off",
// "when offered" or "required"; default when offered), the base address of the note service's
// scripts ("NoteServiceAddress") and the authority trusted for the servers' certificates
// ("CaCertificateFile", empty: the system's). Empty by default: nothing leaves the machine
// unasked.
//
// Threads: GUI thread (the program's main reads them once). Never logs the password.
#include <string>

#include "shellkit/curl_transfer.h"

inline constexpr const char* DELIVERY_SETTINGS_SECTION = "Delivery";

struct TMovieDeliverySettings {
  std::string ftpHost;
  std::string ftpUserName;
  std::string ftpPassword;  // in clear, in memory only
  TTransferTlsMode ftpTlsMode = ttmWhenOffered;
  std::string noteServiceAddress;
  std::string caCertificateFile;
};

// Reads the settings from the ini file named (the program's settings file).
TMovieDeliverySettings loadMovieDeliverySettings(const std::string& iniFileName);
// Writes them (the password in its stored form); for set-up tools and tests.
void saveMovieDeliverySettings(const std::string& iniFileName,
                               const TMovieDeliverySettings& settings);
