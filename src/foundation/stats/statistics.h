#pragma once
// Statistics over arrays of extended-precision values: least-squares slope, mean, maximum,
// population standard deviation, Pearson's correlation, two rescaling functions and a remainder.
// Pure functions; any thread. They keep no state and never divide by a zero they can see coming.
#include <string>
#include <vector>

#include "rtl/exception.h"

using TDynamicExtendedArray = std::vector<long double>;

// Silent: the application's error handler does not report it.
RTL_DECLARE_EXCEPTION(ESlopeAllXValuesAreTheSame, EAbort)

// Least squares; both outputs 0 first. Different lengths raise; all X the same (or empty arrays)
// raise ESlopeAllXValuesAreTheSame.
void slopeLinReg(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                 long double& intercept, long double& slope);
long double slopeLinRegOfArrays(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y);
// False, slope untouched, when all X values are the same; other failures raise.
bool trySlopeLinReg(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                    long double& slope);

// 0 for an empty array.
long double meanOfArray(const TDynamicExtendedArray& values);
// An empty array raises.
long double maximumOfArray(const TDynamicExtendedArray& values);
// Population standard deviation; with computeMean the mean is computed and stored in mean.
// An empty array raises.
long double standardDeviationOfArray(const TDynamicExtendedArray& values, bool computeMean,
                                     long double& mean);

// Pearson's coefficient; ok false with a reason (and result 0) when it cannot be computed.
long double correlationCoefficent(const TDynamicExtendedArray& x, const TDynamicExtendedArray& y,
                                  bool& ok, std::string& reason);
// Clears reason, then correlationCoefficent.
long double calcCorrelationCoefficent(const TDynamicExtendedArray& x,
                                      const TDynamicExtendedArray& y, bool& ok,
                                      std::string& reason);

// Exponential rescaling of value into minimum..maximum, expanding the lower range.
long double expRescale_expand_lower_range(long double baseExp, long double minimum,
                                          long double maximum, long double inflectionPoint,
                                          long double value, long double& ratio);
// Logarithmic compression of value around center (log base 0: natural logarithm).
long double compressAroundCenterValue(long double center, long double value, long double logBase);

// numerator - denominator * Trunc(numerator / denominator); a virtually zero denominator raises.
long double myFmod(long double numerator, long double denominator);
