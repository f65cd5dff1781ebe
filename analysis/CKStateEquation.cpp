// The state equation's programs in GLPK: a column per transition (its firing count, at least
// zero), a row per place that some transition changes (its count M0(p) + C(p) x, at least zero
// and at most its ceiling), and a row per constraint asked, the initial counts moved to the
// bound. Places no transition changes keep their initial count and enter as constants.
#include "analysis/CKStateEquation.h"

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Without per-thread state in the GLPK at hand, one call at a time.
std::mutex& SharedGlpk()
{
    static std::mutex mutex;
    return mutex;
}

bool GlpkPerThread()
{
    static const bool perThread = [] {
        const char* tls = glp_config("TLS");
        return tls && *tls;
    }();
    return perThread;
}

int Milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 1;
    return int(std::min(seconds * 1000.0, double(INT_MAX)));
}

} // namespace

// One GLPK program for one call, silent, freed with the thread's GLPK state when the call ends.
struct CKStateEquation::Program {
    std::unique_lock<std::mutex> lock;
    glp_prob* problem = nullptr;
    std::vector<int> rows;       // per place, its row (1-based), or 0 when constant
    std::vector<int> ia{0};      // GLPK's entries, 1-based
    std::vector<int> ja{0};
    std::vector<double> ar{0.0};

    explicit Program(const CKStateEquation& equation)
    {
        if (!GlpkPerThread())
            lock = std::unique_lock<std::mutex>(SharedGlpk());
        glp_term_out(GLP_OFF);
        problem = glp_create_prob();
        const int places = int(equation.m_initial.size());
        const int transitions = int(equation.m_incidence.Columns());
        // One more column, fixed at zero, so that a net without transitions still makes a
        // program GLPK takes.
        glp_add_cols(problem, transitions + 1);
        for (int t = 1; t <= transitions; ++t)
            glp_set_col_bnds(problem, t, GLP_LO, 0.0, 0.0);
        glp_set_col_bnds(problem, transitions + 1, GLP_FX, 0.0, 0.0);
        rows.assign(size_t(places), 0);
        for (int p = 0; p < places; ++p) {
            const auto row = equation.m_incidence.Row(size_t(p));
            if (row.empty())
                continue;
            const int r = glp_add_rows(problem, 1);
            rows[size_t(p)] = r;
            // 0 <= M0 + C x <= ceiling, as -M0 <= C x <= ceiling - M0.
            const double low = -double(equation.m_initial[size_t(p)]);
            const std::optional<int64_t> ceiling = equation.Ceiling(p);
            if (ceiling)
                glp_set_row_bnds(problem, r, GLP_DB, low, double(*ceiling) + low);
            else
                glp_set_row_bnds(problem, r, GLP_LO, low, 0.0);
            for (const auto& [t, value] : row)
                Add(r, t + 1, double(value));
        }
    }
    ~Program()
    {
        glp_delete_prob(problem);
        // The thread's GLPK state goes with the call, so that threads that end leave nothing.
        glp_free_env();
    }

    void Add(int row, int column, double value)
    {
        ia.push_back(row);
        ja.push_back(column);
        ar.push_back(value);
    }

    // The row sum coeff * M(p) as coefficients per transition, and the constant part.
    std::map<int, double> Linear(const CKStateEquation& equation, const std::vector<std::pair<int, int64_t>>& terms,
                                 double& constant) const
    {
        std::map<int, double> columns;
        constant = 0;
        for (const auto& [p, coefficient] : terms) {
            constant += double(coefficient) * double(equation.m_initial[size_t(p)]);
            for (const auto& [t, value] : equation.m_incidence.Row(size_t(p)))
                columns[t + 1] += double(coefficient) * double(value);
        }
        return columns;
    }

    void Load() { glp_load_matrix(problem, int(ia.size()) - 1, ia.data(), ja.data(), ar.data()); }

    // Solves the program over the reals: GLPK's return code and, when that is 0, the status.
    // A program without rows is solved at x = 0.
    int Simplex(int milliseconds, int& status)
    {
        if (glp_get_num_rows(problem) == 0) {
            status = GLP_OPT;
            return 0;
        }
        glp_smcp parameters;
        glp_init_smcp(&parameters);
        parameters.msg_lev = GLP_MSG_OFF;
        parameters.presolve = GLP_ON;
        parameters.tm_lim = milliseconds;
        const int code = glp_simplex(problem, &parameters);
        status = code == 0 ? glp_get_status(problem) : GLP_UNDEF;
        return code;
    }
};

CKStateEquation::CKStateEquation(const CKAnalysisNet& net)
    : m_incidence(CKInvariants::Incidence(net)), m_initial(net.m_initial), m_capacity(net.m_capacity)
{
}

std::optional<int64_t> CKStateEquation::Ceiling(int p) const
{
    const int64_t capacity = m_capacity[size_t(p)];
    if (capacity >= INT_MAX)
        return std::nullopt;
    return std::max(capacity, m_initial[size_t(p)]);
}

CKStateEquation::Answer CKStateEquation::Check(const std::vector<Constraint>& conjunction,
                                               double timeLimitSeconds) const
{
    return CheckDetailed(conjunction, timeLimitSeconds).answer;
}

CKStateEquation::Verdict CKStateEquation::CheckDetailed(const std::vector<Constraint>& conjunction,
                                                        double timeLimitSeconds) const
{
    const auto start = std::chrono::steady_clock::now();
    Program program(*this);
    for (const Constraint& constraint : conjunction) {
        double constant = 0;
        const std::map<int, double> columns = program.Linear(*this, constraint.terms, constant);
        const int r = glp_add_rows(program.problem, 1);
        const double bound = double(constraint.bound) - constant;
        const int kind = constraint.sense == Constraint::LessEqual    ? GLP_UP
                         : constraint.sense == Constraint::GreaterEqual ? GLP_LO
                                                                        : GLP_FX;
        glp_set_row_bnds(program.problem, r, kind, bound, bound);
        for (const auto& [column, value] : columns)
            if (value != 0)
                program.Add(r, column, value);
    }
    program.Load();
    int status = GLP_UNDEF;
    const int code = program.Simplex(Milliseconds(timeLimitSeconds), status);
    // With the presolver on, an infeasible program ends before the simplex starts.
    if (code == GLP_ENOPFS || (code == 0 && status == GLP_NOFEAS))
        return {Answer::Infeasible, false};
    if (code != 0 || (status != GLP_OPT && status != GLP_FEAS))
        return {Answer::Unknown, false};

    // Firing counts are whole numbers: a small net's integer program may refute what the real
    // one allows, in what time is left.
    const int transitions = int(m_incidence.Columns());
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (transitions > kIntegerTransitions || transitions == 0 || spent >= timeLimitSeconds)
        return {Answer::Feasible, false};
    for (int t = 1; t <= transitions; ++t)
        glp_set_col_kind(program.problem, t, GLP_IV);
    glp_iocp parameters;
    glp_init_iocp(&parameters);
    parameters.msg_lev = GLP_MSG_OFF;
    parameters.presolve = GLP_ON;
    parameters.tm_lim = Milliseconds(timeLimitSeconds - spent);
    const int integerCode = glp_intopt(program.problem, &parameters);
    if (integerCode == GLP_ENOPFS || (integerCode == 0 && glp_mip_status(program.problem) == GLP_NOFEAS))
        return {Answer::Infeasible, true};
    if (integerCode == 0 && (glp_mip_status(program.problem) == GLP_OPT || glp_mip_status(program.problem) == GLP_FEAS))
        return {Answer::Feasible, true};
    return {Answer::Feasible, false};
}

std::optional<int64_t> CKStateEquation::UpperBound(const std::vector<int>& places, double timeLimitSeconds) const
{
    Program program(*this);
    std::vector<std::pair<int, int64_t>> terms;
    for (int p : places)
        terms.emplace_back(p, 1);
    double constant = 0;
    const std::map<int, double> columns = program.Linear(*this, terms, constant);
    glp_set_obj_dir(program.problem, GLP_MAX);
    for (const auto& [column, value] : columns)
        glp_set_obj_coef(program.problem, column, value);
    program.Load();
    int status = GLP_UNDEF;
    const int code = program.Simplex(Milliseconds(timeLimitSeconds), status);
    if (code != 0 || status != GLP_OPT)
        return std::nullopt;
    // Without rows no firing changes anything, and the program was not solved.
    const double reached = glp_get_num_rows(program.problem) == 0 ? 0.0 : glp_get_obj_val(program.problem);
    // A small allowance for rounding: the maximum of integer data is found to within 1e-9 or so.
    const double maximum = reached + constant;
    if (!(maximum < 9.0e18))
        return std::nullopt;
    return int64_t(std::floor(maximum + 1e-6));
}

std::optional<int64_t> CKStateEquation::InvariantBound(const std::vector<CKInvariants::Invariant>& invariants,
                                                       const std::vector<int>& places) const
{
    std::map<int, int64_t> wanted; // place -> how often the sum counts it
    for (int p : places)
        ++wanted[p];
    std::optional<int64_t> best;
    for (const CKInvariants::Invariant& invariant : invariants) {
        // sum w(p) M(p) <= max(w(p) / y(p)) * y * M0 when y weighs every place of the sum: the
        // largest of floor(w(p) * y * M0 / y(p)), in 128 bits.
        const std::map<int, int64_t> weight(invariant.begin(), invariant.end());
        __int128 total = 0;
        for (const auto& [p, y] : invariant)
            total += __int128(y) * m_initial[size_t(p)];
        std::optional<__int128> bound;
        for (const auto& [p, count] : wanted) {
            const auto it = weight.find(p);
            if (it == weight.end()) {
                bound.reset();
                break;
            }
            const __int128 share = __int128(count) * total;
            const __int128 floor = share >= 0 ? share / it->second : -((-share + it->second - 1) / it->second);
            bound = bound ? std::max(*bound, floor) : floor;
        }
        if (bound && *bound <= INT64_MAX && (!best || *bound < *best))
            best = int64_t(*bound);
    }
    return best;
}
