/*
 * Builds the URL and the body text of an HTTP job from the job's current variables and parameters,
 * read on each call. Both texts get their values from one helper that masks before substitution,
 * so a masked text takes the same path as the real one.
 */
#include "robot/rovio_job_texts.h"

#include "foundation/records/name_value_pairs.h"
#include "rtl/sysutils.h"

namespace {

// The job's substitution variables, the secret ones masked when asked.
TDynamicNameVariantPairArray substitutionValues(ICustomCommandJob& job, bool masked) {
  TSharedNameVariantPairArray shared = job.getSubstitutionVariables();
  TDynamicNameVariantPairArray pairs = shared ? *shared : TDynamicNameVariantPairArray{};
  if (!masked) return pairs;
  for (TNameVariantPair& pair : pairs)
    if (pair.secret)
      pair.value = Variant(std::string(SECRET_VALUE_MASK));
  return pairs;
}

}  // namespace

std::string rovioJobUrl(ICustomCommandJob_http& job, bool masked) {
  return substituteTemplateVariables(Trim(job.getUrl()), substitutionValues(job, masked));
}

std::string rovioJobCommandString(ICustomCommandJob& job, bool masked) {
  const TDynamicNameVariantPairArray values = substitutionValues(job, masked);
  TSharedNameVariantPairArray shared = job.getInputParameters();
  TDynamicNameVariantPairArray parameters = shared ? *shared : TDynamicNameVariantPairArray{};
  // A Null value is passed over so that the join below still raises for it; converting it to text
  // here would hide it.
  for (TNameVariantPair& pair : parameters)
    if (pair.isTemplate && !VarIsNull(pair.value))
      pair.value = Variant(substituteTemplateVariables(VarToStr(pair.value), values));
  return nameVariantPairArrayToCommandLineToUrlArguments(parameters, false);
}
