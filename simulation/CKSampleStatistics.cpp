// Running mean and variance, and the Student's t interval.
#include "simulation/CKSampleStatistics.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

void CKSampleStatistics::Add(double value)
{
    // A NaN let through would stay in m_mean and m_m2 for good, since each later update builds on
    // them.
    if (std::isnan(value))
        return;
    ++m_count;
    // The first value sets both extremes; otherwise their initial 0.0 would take part in the
    // comparisons below.
    if (m_count == 1) {
        m_mean = value;
        m_min = value;
        m_max = value;
        return;
    }
    const double delta = value - m_mean;
    m_mean += delta / double(m_count);
    // Needs the deviation from the old mean and from the new one, so m_mean is updated in between:
    // 2 then 4 gives delta 2, mean 3, sum 2 × 1 = 2.
    m_m2 += delta * (value - m_mean);
    m_min = std::min(m_min, value);
    m_max = std::max(m_max, value);
}

double CKSampleStatistics::Mean() const
{
    return m_count > 0 ? m_mean : kNaN;
}

double CKSampleStatistics::Min() const
{
    return m_count > 0 ? m_min : kNaN;
}

double CKSampleStatistics::Max() const
{
    return m_count > 0 ? m_max : kNaN;
}

double CKSampleStatistics::StdDev() const
{
    return m_count > 1 ? std::sqrt(std::max(0.0, m_m2) / double(m_count - 1)) : kNaN;
}

std::pair<double, double> CKSampleStatistics::Ci95() const
{
    if (m_count < 2)
        return {kNaN, kNaN};
    // For 2 and 4, s / √n is 1 and t about 12.71, giving roughly -9.71 to 15.71.
    const double half = StudentT975(m_count - 1) * StdDev() / std::sqrt(double(m_count));
    return {m_mean - half, m_mean + half};
}

double CKSampleStatistics::StudentT975(int64_t degreesOfFreedom)
{
    // Boost rejects zero or negative degrees of freedom, so smaller arguments count as 1.
    const boost::math::students_t distribution(double(std::max<int64_t>(1, degreesOfFreedom)));
    return boost::math::quantile(distribution, 0.975);
}
