#pragma once
// The SMTP TLS mode of an application's e-mail settings: how its mail uses STARTTLS ("when
// offered", the default; "off"; "required"). It is a setting of the server kept beside the stored
// settings row (the row keeps its designed columns): the program's ini file, section "SMTP TLS",
// the application's name as the key. The recorder hands the movie maker's mode to the movie
// maker in the job record's byte for it.
//
// Threads: GUI thread (the ini file is the program's). Never anything secret here.
#include <string>

#include "shellkit/curl_transfer.h"

inline constexpr const char* SMTP_TLS_SECTION = "SMTP TLS";

TTransferTlsMode loadSmtpTlsMode(const std::string& applicationName);
void saveSmtpTlsMode(const std::string& applicationName, TTransferTlsMode mode);
