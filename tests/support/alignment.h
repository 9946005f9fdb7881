// Where two signals line up: the lag of the cross-correlation peak.
#ifndef BRENVO_TEST_ALIGNMENT_H
#define BRENVO_TEST_ALIGNMENT_H

#include <vector>

namespace brenvo_test {

// The lag L in [-max_lag, max_lag] that maximises sum x[i] * y[i + L]: 0 when y
// lines up with x, positive when y lags behind it.
int peak_lag(const std::vector<double>& x, const std::vector<double>& y, int max_lag);

}  // namespace brenvo_test

#endif
