/*
 * Moves the delivery settings between one ini section and a struct. Load and save use the same six
 * keys, so a key renamed in one must be renamed in the other. The password is deciphered on the
 * way in and enciphered on the way out, so the file gets just its stored form.
 */
#include "moviemaker/movie_delivery_settings.h"

#include "foundation/csv/dataset_manager_form.h"
#include "plat/ini_file.h"
#include "rtl/sysutils.h"

TMovieDeliverySettings loadMovieDeliverySettings(const std::string& iniFileName) {
  TIniFile ini(iniFileName);
  const char* s = DELIVERY_SETTINGS_SECTION;
  TMovieDeliverySettings settings;
  // Trimmed, so a host of blanks alone loads as empty and the FTP delivery refuses it as not
  // configured.
  settings.ftpHost = Trim(ini.ReadString(s, "FtpHost", ""));
  settings.ftpUserName = Trim(ini.ReadString(s, "FtpUserName", ""));
  settings.ftpPassword =
      TDatasetManagerForm::decipherStoredPassword(ini.ReadString(s, "FtpPassword", ""));
  settings.ftpTlsMode = transferTlsModeFromText(ini.ReadString(s, "FtpTlsMode", ""));
  settings.noteServiceAddress = Trim(ini.ReadString(s, "NoteServiceAddress", ""));
  settings.caCertificateFile = Trim(ini.ReadString(s, "CaCertificateFile", ""));
  return settings;
}

void saveMovieDeliverySettings(const std::string& iniFileName,
                               const TMovieDeliverySettings& settings) {
  TIniFile ini(iniFileName);
  const char* s = DELIVERY_SETTINGS_SECTION;
  ini.WriteString(s, "FtpHost", settings.ftpHost);
  ini.WriteString(s, "FtpUserName", settings.ftpUserName);
  ini.WriteString(s, "FtpPassword", TDatasetManagerForm::encipherStoredPassword(settings.ftpPassword));
  ini.WriteString(s, "FtpTlsMode", transferTlsModeText(settings.ftpTlsMode));
  ini.WriteString(s, "NoteServiceAddress", settings.noteServiceAddress);
  ini.WriteString(s, "CaCertificateFile", settings.caCertificateFile);
}
