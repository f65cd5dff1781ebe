// Reducing a column against the basis kept so far. A basis column is zero in the pivot rows of
// the columns before it, so subtracting it can only bring in entries at later pivots: taking the
// basis columns met in order of their numbers (a heap of them) reduces the new column fully while
// touching only the basis columns it meets.
#include "analysis/CKColumnRank.h"

#include "analysis/CKPrimeField.h"

#include <algorithm>
#include <functional>
#include <queue>

using namespace CKPrimeField;

CKColumnRank::CKColumnRank(size_t height)
    : m_basisAt(height, -1), m_work(height, 0), m_touched(height, 0)
{
}

void CKColumnRank::Add(std::span<const std::pair<int, int64_t>> column)
{
    std::priority_queue<int, std::vector<int>, std::greater<int>> pending;
    auto touch = [&](int row) {
        if (!m_touched[size_t(row)]) {
            m_touched[size_t(row)] = 1;
            m_rows.push_back(row);
        }
    };
    for (const auto& [row, value] : column) {
        m_work[size_t(row)] = ToMod(value);
        touch(row);
        if (m_basisAt[size_t(row)] >= 0)
            pending.push(m_basisAt[size_t(row)]);
    }
    int last = -1;
    while (!pending.empty()) {
        const int b = pending.top();
        pending.pop();
        if (b == last)
            continue;
        last = b;
        const uint64_t factor = m_work[size_t(m_pivots[size_t(b)])];
        if (factor == 0)
            continue;
        const uint64_t negated = kPrime - factor;
        for (const auto& [row, value] : m_basis[size_t(b)]) {
            const uint64_t x = m_work[size_t(row)] + MulMod(negated, value);
            m_work[size_t(row)] = x >= kPrime ? x - kPrime : x;
            touch(row);
            if (m_basisAt[size_t(row)] > b)
                pending.push(m_basisAt[size_t(row)]);
        }
    }
    int pivot = -1;
    for (int row : m_rows)
        if (m_work[size_t(row)] != 0 && (pivot < 0 || row < pivot))
            pivot = row;
    if (pivot >= 0) {
        std::sort(m_rows.begin(), m_rows.end());
        const uint64_t inverse = PowMod(m_work[size_t(pivot)], kPrime - 2);
        std::vector<std::pair<int, uint64_t>> reduced;
        for (int row : m_rows)
            if (m_work[size_t(row)] != 0)
                reduced.emplace_back(row, MulMod(m_work[size_t(row)], inverse));
        reduced.shrink_to_fit();
        m_bytes += sizeof(reduced) + 16 + reduced.capacity() * sizeof(reduced[0]) + sizeof(int);
        m_basisAt[size_t(pivot)] = int(m_basis.size());
        m_pivots.push_back(pivot);
        m_basis.push_back(std::move(reduced));
    }
    for (int row : m_rows) {
        m_work[size_t(row)] = 0;
        m_touched[size_t(row)] = 0;
    }
    m_rows.clear();
}
