/*
 * Computes slopes, means, deviations, correlations and rescaled values from the arguments alone,
 * with no state kept between calls. slopeLinRegOfArrays and trySlopeLinReg both rest on
 * slopeLinReg, and correlationCoefficent takes its means and deviations from
 * standardDeviationOfArray. Most bad input raises, but correlationCoefficent reports unusable
 * arrays through ok and reason, and trySlopeLinReg turns the case of equal X values into false.
 */
#include "foundation/stats/statistics.h"

#include <cmath>

#include "foundation/text/numbers_dates.h"

namespace {

// Narrows to double for the shared zero test, so the precision beyond double plays no part in it.
bool virtuallyZero(long double x) { return isVirtuallyZero(double(x)); }

}  // namespace

void slopeLinReg(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                 long double& intercept, long double& slope) {
  // Cleared before the checks, so both outputs are 0 when the function raises.
  intercept = 0;
  slope = 0;
  if (x.size() != y.size())
    throw Exception("(slopeLinReg) The X and Y arrays are not the same length.");
  // All X equal is tested on the values themselves: n * sum(x^2) - sum(x)^2 of equal values need
  // not round to 0 and would then divide by a rounding error.
  bool allSame = true;
  // Empty arrays skip this loop and leave allSame true, so they raise below without front() being
  // called. A single point raises as well, since one X cannot fix a slope.
  for (long double v : x) allSame = allSame && v == x.front();
  if (allSame) throw ESlopeAllXValuesAreTheSame("(slopeLinReg) The X values are all the same.");
  // The least-squares line in centred sums (the same line, without the cancellation).
  const long double meanX = meanOfArray(x);
  const long double meanY = meanOfArray(y);
  long double sxx = 0;
  long double sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - meanX) * (x[i] - meanX);
    sxy += (x[i] - meanX) * (y[i] - meanY);
  }
  // For x = 1, 2, 3 and y = 3, 5, 7 the means are 2 and 5, sxx is 2 and sxy is 4, so the slope is
  // 2. The line passes through the point of the means, which gives the intercept 5 - 2 * 2 = 1.
  slope = sxy / sxx;
  intercept = meanY - slope * meanX;
}

long double slopeLinRegOfArrays(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y) {
  long double intercept = 0;
  long double slope = 0;
  slopeLinReg(x, y, intercept, slope);
  return slope;
}

bool trySlopeLinReg(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                    long double& slope) {
  try {
    // If the call raises, the assignment does not happen, which is what leaves slope untouched.
    // Arrays of different lengths raise another exception type, which passes through to the
    // caller.
    slope = slopeLinRegOfArrays(x, y);
    return true;
  } catch (const ESlopeAllXValuesAreTheSame&) {
    return false;
  }
}

long double meanOfArray(const TDynamicExtendedArray& values) {
  if (values.empty()) return 0;
  long double sum = 0;
  for (long double v : values) sum += v;
  return sum / (long double)values.size();
}

long double maximumOfArray(const TDynamicExtendedArray& values) {
  if (values.empty()) throw Exception("(maximumOfArray) The array is empty.");
  // Starting from the first element and not from 0 keeps the result right when every value is
  // negative: -3 and -1 give -1.
  long double best = values.front();
  for (long double v : values)
    if (v > best) best = v;
  return best;
}

long double standardDeviationOfArray(const TDynamicExtendedArray& values, bool computeMean,
                                     long double& mean) {
  if (values.empty()) throw Exception("(standardDeviationOfArray) The input array is empty.");
  // Without computeMean, mean is an input that the caller must have set.
  if (computeMean) mean = meanOfArray(values);
  long double sum = 0;
  for (long double v : values) sum += (v - mean) * (v - mean);
  // Divides by n, not n - 1: for 1 and 3 the mean is 2, the squares add up to 2, and the result is
  // sqrt(2 / 2) = 1.
  return std::sqrt(sum / (long double)values.size());
}

long double correlationCoefficent(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                                  bool& ok, std::string& reason) {
  ok = true;
  reason.clear();
  // Sets both outputs and supplies the 0 result, so a refusal is a single return statement.
  auto fail = [&](const char* text) {
    ok = false;
    reason = text;
    return 0.0L;
  };
  if (x.size() != y.size())
    return fail("(correlationCoefficent) The length of the two arrays is not equal.");
  if (x.empty()) return fail("(correlationCoefficent) The arrays are empty.");
  if (x.size() < 2)
    return fail("(correlationCoefficent) You must have more than 1 element in the arrays.");
  long double meanX = 0;
  long double meanY = 0;
  const long double sdX = standardDeviationOfArray(x, true, meanX);
  const long double sdY = standardDeviationOfArray(y, true, meanY);
  // A constant array has no spread to correlate and would make the denominator 0.
  if (sdX == 0)
    return fail("(correlationCoefficent) The standard deviation of the first array is zero.");
  if (sdY == 0)
    return fail("(correlationCoefficent) The standard deviation of the second array is zero.");
  // The deviations were divided by n under the root, so n is multiplied back to match the plain
  // sum of products. For x = 1, 2, 3 and y = 2, 4, 6 the denominator is 3 * 4/3 = 4 and the sum is
  // 4, giving 1.
  const long double denominator = (long double)x.size() * sdX * sdY;
  if (virtuallyZero(denominator))
    reason = "(correlationCoefficent) The denominator is virtually zero.";
  long double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += (x[i] - meanX) * (y[i] - meanY);
  ok = true;
  return sum / denominator;
}

long double calcCorrelationCoefficent(const TDynamicExtendedArray& x,
                                      const TDynamicExtendedArray& y, bool& ok,
                                      std::string& reason) {
  reason.clear();
  return correlationCoefficent(x, y, ok, reason);
}

long double expRescale_expand_lower_range(long double baseExp, long double minimum,
                                          long double maximum, long double inflectionPoint,
                                          long double value, long double& ratio) {
  const std::string prefix = "(expRescale_expand_lower_range) ";
  if (baseExp <= 0) throw Exception(prefix + "The baseExp parameter is negative or 0.");
  if (virtuallyZero(maximum - minimum))
    throw Exception(prefix +
                    "The range resulting from the minimum and maximum values is virtually zero.");
  if (maximum < minimum)
    throw Exception(prefix +
                    "The range resulting from the minimum and maximum values is negative.");
  // This distance divides the exponent in g, so it must not be close to zero.
  if (virtuallyZero(inflectionPoint - minimum))
    throw Exception(
        prefix +
        "The inflection point, minus the minimum value, is too close to zero (zero divide "
        "protection).");
  if (inflectionPoint < minimum)
    throw Exception(prefix + "The inflection point is less than the minimum value.");
  if (inflectionPoint > maximum)
    throw Exception(prefix + "The inflection point is greater than the maximum value.");
  // g is 0 at the minimum and baseExp - 1 at the inflection point, and it runs in one direction
  // between minimum and maximum.
  auto g = [&](long double v) {
    return std::pow(baseExp, (v - minimum) / (inflectionPoint - minimum)) - 1;
  };
  const long double top = g(maximum);
  // A base of 1 makes g zero everywhere: the ratio would be 0 / 0.
  if (virtuallyZero(top))
    throw Exception(
        prefix +
        "The baseExp parameter gives a range that is virtually zero (zero divide protection).");
  // With base 3, range 0..10, inflection point 5 and value 5, g(value) is 2 and top is 8, so the
  // ratio is 0.25 and the result 2.5. A base below 1 bends the curve the other way: base 1/3 gives
  // 0.75 and 7.5.
  ratio = g(value) / top;
  // A value below the minimum ends up here and one above the maximum in the next check; ratio has
  // already been written by then.
  if (ratio < 0) throw Exception(prefix + "The intermediate ratio result is less than 0.");
  if (ratio > 1) throw Exception(prefix + "The intermediate ratio result is greater than 1.");
  return minimum + ratio * (maximum - minimum);
}

long double compressAroundCenterValue(long double center, long double value, long double logBase) {
  if (logBase != 0 && logBase < 1.1L)
    throw Exception("(compressAroundCenterValue) Invalid log base.  Must be 0 or greater than 1.1");
  if (center < 0)
    throw Exception("(compressAroundCenterValue) The center value can not be negative.");
  auto logOf = [&](long double x) -> long double {
    if (virtuallyZero(x)) return 1;
    return logBase == 0 ? std::log(x) : std::log(x) / std::log(logBase);
  };
  // The work is done on the magnitude and the sign is put back at the end, so -110 mirrors 110.
  const long double magnitude = std::fabs(value);
  const long double sign = value < 0 ? -1 : 1;
  if (magnitude == center) return value;
  if (magnitude > center) {
    // Distances under 1 pass unchanged. At exactly 1 the logarithm is 0 and the result is center +
    // 1, so the two parts meet without a jump. With center 10 and base 10, 110 becomes 10 + 1 + 2
    // = 13.
    if (magnitude - center < 1) return value;
    return sign * (center + 1 + logOf(magnitude - center));
  }
  if (center - magnitude < 2) return value;
  // Below the center the distance is scaled by d / f, from which the log base cancels out. Center
  // 7 and value 4 give log(4 / 2) / log(8 / 2) = 0.5 and so 7 - 3.5 = 3.5. A value of 0 makes d
  // equal to f and stays 0.
  const long double d = logOf(center - magnitude + 1) - logOf(2);
  const long double f = logOf(center + 1) - logOf(2);
  if (f < 0) throw Exception("(compressBelowCenter) The denominator is negative.");
  if (virtuallyZero(f))
    throw Exception("(compressBelowCenter) The denominator is zero or is effectively zero.");
  return sign * (center - center * d / f);
}

long double myFmod(long double numerator, long double denominator) {
  if (virtuallyZero(denominator)) throw Exception("(myFmod) The denominator is virtually zero.");
  // Truncation is toward zero, so the result takes the sign of the numerator: -7 and 3 give -7 + 6
  // = -1, while 7 and -3 give 1.
  return numerator - denominator * std::trunc(numerator / denominator);
}
