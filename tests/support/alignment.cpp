/*
 * Scores every lag by brute force as a plain sum over the overlapping samples, not normalised for
 * their number.
 */
#include "alignment.h"

namespace brenvo_test {

int peak_lag(const std::vector<double>& x, const std::vector<double>& y, int max_lag) {
    int best = 0;
    double best_sum = -1e300;
    for (int lag = -max_lag; lag <= max_lag; lag++) {
        double sum = 0;
        for (long i = 0; i < static_cast<long>(x.size()); i++) {
            const long j = i + lag;
            if (j >= 0 && j < static_cast<long>(y.size())) sum += x[i] * y[j];
        }
        // Strict, so ties keep the lowest lag: silence gives -max_lag.
        if (sum > best_sum) {
            best_sum = sum;
            best = lag;
        }
    }
    return best;
}

}  // namespace brenvo_test
