// Summary of one measure over the runs of a replication: count, mean, sample standard deviation,
// extremes and the 95 % confidence interval of the mean.
//
// Values are added one at a time in run order (Welford's update), so the same runs added in the
// same order give the same figures to the last bit. The interval is mean ± t × s / √n with t the
// 97.5 % quantile of Student's t distribution with n − 1 degrees of freedom: exact for normally
// distributed values and close for the sums and averages a run produces once n is not tiny. It
// needs two values; with fewer it is undefined.
#pragma once

#include <cstdint>
#include <utility>

class CKSampleStatistics {
public:
    // Takes in one value; NaN values (a measure undefined in that run) are not counted.
    void Add(double value);

    int64_t Count() const { return m_count; }
    // NaN when there is no value.
    double Mean() const;
    double Min() const;
    double Max() const;
    // Sample standard deviation (divisor n − 1); NaN with fewer than two values.
    double StdDev() const;
    // The 95 % confidence interval of the mean; NaN ends with fewer than two values.
    std::pair<double, double> Ci95() const;

    // The 97.5 % quantile of Student's t distribution with the given degrees of freedom (≥ 1).
    static double StudentT975(int64_t degreesOfFreedom);

private:
    int64_t m_count = 0;
    double m_mean = 0.0;
    double m_m2 = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
};
