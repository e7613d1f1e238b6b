/*
 * Builds the page address from three named values, escaping dots in the encoded arguments alone,
 * so those in the site and page path stay.
 */
#include "foundation/web/welcome_page.h"

#include "foundation/records/name_value_pairs.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

std::string welcomePageUrl(const std::string& site, const std::string& pagePath,
                           const std::string& userSignature, const std::string& version,
                           const std::string& programName) {
  TDynamicNameVariantPairArray query(3);
  query[0].name = "usersig";
  query[0].value = Variant(userSignature);
  query[1].name = "version";
  query[1].value = Variant(version);
  query[2].name = "pgm";
  query[2].value = Variant(programName);
  // The names hold no dot, so every dot left unescaped is one of the values'.
  const std::string arguments = StringReplace(
      nameVariantPairArrayToCommandLineToUrlArguments(query, true), ".", "%2E", rfReplaceAll);
  // A version 1.2 arrives here as 1%2E2. The parts are joined as given, with no slash added.
  return site + pagePath + arguments;
}
