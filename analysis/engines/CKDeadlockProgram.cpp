// The program in GLPK: a column per transition (its firing count), a column per place (its count,
// M(p) - C(p) x = M0(p)), and a binary column per blocking condition, with a row per transition
// that needs one of its conditions switched on.
#include "analysis/engines/CKDeadlockProgram.h"

#include "analysis/engines/CKLinearGoals.h"

#include <glpk.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <tuple>

namespace {

using Constraint = CKStateEquation::Constraint;

int Milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 1;
    return int(std::min(seconds * 1000.0, double(INT_MAX)));
}

// GLPK's arrays, 1-based, and the program they fill; freed with the thread's GLPK state.
class Program {
public:
    Program()
    {
        glp_term_out(GLP_OFF);
        m_problem = glp_create_prob();
    }
    ~Program()
    {
        glp_delete_prob(m_problem);
        glp_free_env();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    int Column(int type, double low, double high, int kind = GLP_CV)
    {
        const int c = glp_add_cols(m_problem, 1);
        glp_set_col_bnds(m_problem, c, type, low, high);
        glp_set_col_kind(m_problem, c, kind);
        return c;
    }
    int Row(int type, double low, double high)
    {
        const int r = glp_add_rows(m_problem, 1);
        glp_set_row_bnds(m_problem, r, type, low, high);
        return r;
    }
    void Add(int row, int column, double value)
    {
        m_ia.push_back(row);
        m_ja.push_back(column);
        m_ar.push_back(value);
    }

    // Whether the program has no solution: the relaxation first, then the integer program.
    bool Infeasible(double seconds)
    {
        glp_load_matrix(m_problem, int(m_ia.size()) - 1, m_ia.data(), m_ja.data(), m_ar.data());
        glp_iocp parameters;
        glp_init_iocp(&parameters);
        parameters.msg_lev = GLP_MSG_OFF;
        parameters.presolve = GLP_ON;
        parameters.tm_lim = Milliseconds(seconds);
        const int code = glp_intopt(m_problem, &parameters);
        return code == GLP_ENOPFS || (code == 0 && glp_mip_status(m_problem) == GLP_NOFEAS);
    }

private:
    glp_prob* m_problem = nullptr;
    std::vector<int> m_ia{0};
    std::vector<int> m_ja{0};
    std::vector<double> m_ar{0.0};
};

} // namespace

CKDeadlockProgram::CKDeadlockProgram(const CKAnalysisNet& net, std::vector<std::optional<int64_t>> ceilings)
    : m_net(net), m_ceilings(std::move(ceilings))
{
    m_ceilings.resize(size_t(net.PlaceCount()));
}

CKDeadlockProgram::Answer CKDeadlockProgram::Check(double seconds) const
{
    if (!CKLinearGoals::Applies(m_net))
        return Answer::Unknown;
    Program program;
    std::vector<int> counts;
    for (int t = 0; t < m_net.TransitionCount(); ++t)
        counts.push_back(program.Column(GLP_LO, 0, 0));
    std::vector<int> marking;
    std::vector<int> rows; // per place, M(p) - C(p) x = M0(p)
    for (int p = 0; p < m_net.PlaceCount(); ++p) {
        const auto& ceiling = m_ceilings[size_t(p)];
        marking.push_back(ceiling ? program.Column(GLP_DB, 0, double(*ceiling)) : program.Column(GLP_LO, 0, 0));
        const double initial = double(m_net.m_initial[size_t(p)]);
        const int row = program.Row(GLP_FX, initial, initial);
        program.Add(row, marking.back(), 1);
        rows.push_back(row);
    }
    // GLPK takes each entry once: arcs between the same place and transition add up first.
    for (int t = 0; t < m_net.TransitionCount(); ++t) {
        std::map<int, int64_t> change;
        for (int i = m_net.m_deltaBegin[size_t(t)]; i < m_net.m_deltaBegin[size_t(t) + 1]; ++i)
            change[m_net.m_deltas[size_t(i)].place] += m_net.m_deltas[size_t(i)].weight;
        for (const auto& [place, weight] : change)
            if (weight != 0)
                program.Add(rows[size_t(place)], counts[size_t(t)], -double(weight));
    }

    // One switch per distinct condition: on, it holds.
    std::map<std::tuple<int, int, int64_t>, int> switches;
    auto switchFor = [&](const Constraint& condition) -> int {
        const int place = condition.terms.front().first;
        const auto key = std::make_tuple(place, int(condition.sense), condition.bound);
        if (const auto it = switches.find(key); it != switches.end())
            return it->second;
        const int b = program.Column(GLP_DB, 0, 1, GLP_BV);
        const int m = marking[size_t(place)];
        if (condition.sense == Constraint::GreaterEqual) {
            // M(p) >= k * b.
            const int row = program.Row(GLP_LO, 0, 0);
            program.Add(row, m, 1);
            program.Add(row, b, -double(condition.bound));
        } else {
            // M(p) <= k + (U - k)(1 - b), as M(p) + (U - k) b <= U.
            const double ceiling = double(*m_ceilings[size_t(place)]);
            const int row = program.Row(GLP_UP, 0, ceiling);
            program.Add(row, m, 1);
            program.Add(row, b, ceiling - double(condition.bound));
        }
        switches.emplace(key, b);
        return b;
    };

    for (int t = 0; t < m_net.TransitionCount(); ++t) {
        const std::vector<Constraint> blocking = CKLinearGoals::Blocking(m_net, t);
        if (blocking.empty())
            return Answer::Infeasible; // never disabled: no marking is a deadlock
        bool free = false;
        for (const Constraint& condition : blocking) {
            const int place = condition.terms.front().first;
            const auto& ceiling = m_ceilings[size_t(place)];
            const bool always = condition.sense == Constraint::GreaterEqual ? condition.bound <= 0
                                                                              : ceiling && condition.bound >= *ceiling;
            // A condition that always holds, or one that cannot be switched, leaves t free.
            free = free || always || (condition.sense == Constraint::LessEqual && !ceiling);
        }
        if (free)
            continue;
        std::set<int> choices;
        for (const Constraint& condition : blocking)
            choices.insert(switchFor(condition));
        const int row = program.Row(GLP_LO, 1, 0);
        for (int b : choices)
            program.Add(row, b, 1);
    }
    return program.Infeasible(seconds) ? Answer::Infeasible : Answer::Unknown;
}
