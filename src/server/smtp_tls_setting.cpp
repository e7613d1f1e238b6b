/*
 * Turns the mode into text and back around one ini entry; both directions trim the name, so "
 * Movie " and "Movie" share a key.
 */
#include "server/smtp_tls_setting.h"

#include "foundation/settings/app_settings.h"
#include "rtl/sysutils.h"

TTransferTlsMode loadSmtpTlsMode(const std::string& applicationName) {
  return transferTlsModeFromText(
      quickLoadIniVar(SMTP_TLS_SECTION, Trim(applicationName), transferTlsModeText(ttmWhenOffered)));
}

void saveSmtpTlsMode(const std::string& applicationName, TTransferTlsMode mode) {
  quickSaveIniVar(SMTP_TLS_SECTION, Trim(applicationName), transferTlsModeText(mode));
}
