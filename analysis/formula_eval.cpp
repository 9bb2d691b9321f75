// The evaluators of the formula nodes, the evaluation of a compiled formula for one sample, and
// its evaluation over blocks of samples, one loop per node.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

#include "analysis/formula.h"
#include "framework/messages.h"
#include "platform/analysis/analysis.h"
#include "platform/analysis/vector_math.h"

namespace {

// The sign is applied on reading. For the left operand of * / ^ the compiler stores +1 and leaves
// a minus to the enclosing sum, so in "-2^2" the power node reads 2 and gives 4, and the sum then
// makes it -4.
double Signed(FormulaEnv &env, const FormulaNode &node, int m) {
    return node.OperandSign[m] * ReadFormulaOperand(env, node, m);
}

double Argument(FormulaEnv &env, const FormulaNode &node) { return ReadFormulaOperand(env, node, 0); }

// Re-evaluates what a node reads, children before their parents. Sum nodes keep their value, and
// errors are ignored here: the sum's own evaluation has already run the subtree once.
void ReevaluateSubtree(FormulaEnv &env, FormulaNode &node) {
    FormulaRecord *record = node.Record;
    if (!record) return;
    for (int c = 0; c < node.ChildCount; ++c) {
        int index = node.Children[c];
        // Children are indices into the record's own table, so one outside the nodes in use is
        // passed over instead of being read.
        if (index < 0 || index >= record->NodeCount) continue;
        FormulaNode &child = record->Nodes[index];
        if (child.Evaluate == EvalSum) continue;
        ReevaluateSubtree(env, child);
        std::string ignored;
        if (child.Evaluate) child.Evaluate(env, &child, ignored);
    }
}

}  // namespace

double ReadFormulaOperand(FormulaEnv &env, const FormulaNode &node, int m) {
    // The slot is stored plus 1 so that 0 can mean "not a signal"; a signal in slot 0 is stored as
    // 1.
    if (node.OperandSlot[m] != 0) {
        const int slot = node.OperandSlot[m] - 1;
        // Truncation is towards zero: an index of 7.9 reads sample 7, and -0.5 becomes zero and
        // reads sample 0. The negated test below also catches NaN, which would pass a plain i < 0
        // check and then be cast to an integer.
        const double i = std::trunc(TheFormulaContext().i);
        if (!(i >= 0) || i >= static_cast<double>(env.SignalPoints(slot))) return 0.0;
        return env.SignalSample(slot, static_cast<int64_t>(i));
    }
    // The pointer leads to the node's own constant, to the Value of an earlier node or to a field
    // of the shared context, so a new i, j, k or t is seen without compiling again.
    const double *value = node.OperandValue[m];
    return value ? *value : 0.0;
}

// Products, quotients and powers are folded into references first, so "1-2*3" arrives here as
// "+1-R0" with node 0 holding 6, and the result is -5.
int EvalSignedSum(FormulaEnv &env, FormulaNode *node, std::string &) {
    double sum = 0;
    for (int m = 0; m < node->OperandCount; ++m) sum += Signed(env, *node, m);
    node->Value = sum;
    return 0;
}

// The compiler makes one node per operator, so there are exactly two operands; "2*3*4" is two
// nodes, (2*3) and then that result times 4.
int EvalProduct(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = Signed(env, *node, 0) * Signed(env, *node, 1);
    return 0;
}

int EvalQuotient(FormulaEnv &env, FormulaNode *node, std::string &error) {
    const double divisor = Signed(env, *node, 1);
    if (divisor == 0.0) {
        error = Text(env.English(), "Ошибка операции деления! Деление на ноль!", "Zero division error!");
        return -1;
    }
    node->Value = Signed(env, *node, 0) / divisor;
    return 0;
}

// Operators share one level and group from the left, so "2^3^2" is 8^2 = 64 and "2*3^2" is 6^2 =
// 36. A negative base with a fractional exponent gives NaN and is not reported as an error.
int EvalPower(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::pow(Signed(env, *node, 0), Signed(env, *node, 1));
    return 0;
}

int EvalSine(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::sin(Argument(env, *node));
    return 0;
}

int EvalCosine(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::cos(Argument(env, *node));
    return 0;
}

int EvalTangent(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::tan(Argument(env, *node));
    return 0;
}

int EvalCotangent(FormulaEnv &env, FormulaNode *node, std::string &error) {
    const double tangent = std::tan(Argument(env, *node));
    if (tangent == 0.0) {
        error = Text(env.English(), "Деление на ноль!", "Zero division error!");
        return -1;
    }
    node->Value = 1.0 / tangent;
    return 0;
}

// Zero gives minus infinity and a negative argument gives NaN; both are stored as the value with a
// return of 0, so the evaluation goes on. The natural logarithm below behaves the same way.
int EvalLog10(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::log10(Argument(env, *node));
    return 0;
}

int EvalLn(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::log(Argument(env, *node));
    return 0;
}

int EvalExp(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::exp(Argument(env, *node));
    return 0;
}

int EvalTimeOfIndex(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = Argument(env, *node) * TheFormulaContext().dt;
    return 0;
}

// The tolerance absorbs rounding in the argument. With whole sample indices D(i-5) is 1 at i = 5
// and 0 elsewhere.
int EvalDelta(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::fabs(Argument(env, *node)) <= DBL_EPSILON ? 1.0 : 0.0;
    return 0;
}

int EvalStep(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = std::fabs(Argument(env, *node)) < DBL_EPSILON ? 0.0 : 1.0;
    return 0;
}

int EvalSignalSample(FormulaEnv &env, FormulaNode *node, std::string &) {
    const int slot = static_cast<int>(node->OperandConstant[1]);
    const double i = std::trunc(Argument(env, *node));
    if (!(i >= 0) || i >= static_cast<double>(env.SignalPoints(slot))) node->Value = 0.0;
    else node->Value = env.SignalSample(slot, static_cast<int64_t>(i));
    return 0;
}

int EvalSum(FormulaEnv &env, FormulaNode *node, std::string &) {
    double *index = node->SumIndex;
    if (!index) {
        node->Value = 0;
        return 0;
    }
    double sum = 0;
    // Both bounds are included and the step is 1: "SUMj1:3(j)" adds 1, 2 and 3 to give 6, and a
    // start above the end gives 0. The nodes below hold values for the previous index, so they
    // must be run again before the argument is read.
    for (*index = node->SumFrom; *index <= node->SumTo; *index += 1.0) {
        ReevaluateSubtree(env, *node);
        sum += Argument(env, *node);
    }
    node->Value = sum;
    return 0;
}

// Serves plain parentheses and also the outermost level: "1+2" compiles to a sum in node 0 and
// this evaluator in node 1.
int EvalIdentity(FormulaEnv &env, FormulaNode *node, std::string &) {
    node->Value = Argument(env, *node);
    return 0;
}

namespace {

const char *AbsentData(FormulaEnv &env) {
    return Text(env.English(), "Ошибка задания параметра: %s\nНет данных сигнала.",
                "Error parameter setting: %s\n Absent data.");
}

// Reads the transform's source into a working copy, so that the source's own samples never change.
// Returns the chunk length, or -1 with the error text.
int64_t ReadTransformSource(FormulaEnv &env, FormulaNode *node, std::vector<double> &re, std::string &error) {
    FormulaContext &ctx = TheFormulaContext();
    const int slot = static_cast<int>(node->OperandConstant[0]);
    const int64_t n = static_cast<int64_t>(ctx.n);
    const int64_t start = static_cast<int64_t>(ctx.i);
    auto fail = [&] {
        std::string text = AbsentData(env);
        text.replace(text.find("%s"), 2, env.SignalName(slot));
        error = text;
        return int64_t{-1};
    };
    // The whole window must lie inside the signal; nothing is padded. With 1000 samples, a start
    // of 900 and n = 200 is an error. Out is checked here because Transform writes through it
    // without another test.
    if (n < 2 || start < 0 || start + n > env.SignalPoints(slot) || !ctx.Out) return fail();
    re.assign(static_cast<size_t>(n), 0.0);
    if (env.SignalRange(slot, start, n, re.data()) != 0) return fail();
    return n;
}

int Transform(FormulaEnv &env, FormulaNode *node, std::string &error, bool inverse) {
    FormulaContext &ctx = TheFormulaContext();
    std::vector<double> re;
    const int64_t n = ReadTransformSource(env, node, re, error);
    if (n < 0) return -1;
    std::vector<double> im(static_cast<size_t>(n), 0.0);
    const int64_t d = std::max(1, env.SpectrumDivider());
    const int64_t band = n / (2 * d);
    if (FFT(re.data(), im.data(), n) != 0) {
        error = Text(env.English(), "Ошибка задания функции: FFT\n", "Error function setting: FFT\n");
        return -1;
    }
    double *out = ctx.Out;
    if (!inverse) {
        for (int64_t m = 0; m < n; ++m)
            out[m] = m < n / 2 ? 2.0 * std::sqrt(re[m] * re[m] + im[m] * im[m]) / static_cast<double>(n) : 0.0;
        for (int64_t m = band; m < n; ++m) out[m] = 0.0;
    } else {
        // Keep the lowest n/(2D) bins of both halves of the two-sided spectrum.
        const int64_t cleared = n - n / d;
        for (int64_t m = band; m < band + cleared && m < n; ++m) re[m] = im[m] = 0.0;
        if (InvFFT(re.data(), im.data(), n) != 0) {
            error = Text(env.English(), "Ошибка задания функции: IFFT\n", "Error function setting: IFFT\n");
            return -1;
        }
        for (int64_t m = 0; m < n; ++m) out[m] = re[m];
    }
    node->VectorResult = out;
    node->Value = out[0];
    return 0;
}

}  // namespace

int EvalSpectrum(FormulaEnv &env, FormulaNode *node, std::string &error) { return Transform(env, node, error, false); }

int EvalInverseSpectrum(FormulaEnv &env, FormulaNode *node, std::string &error) {
    return Transform(env, node, error, true);
}

int EvaluateFormulaNodes(FormulaEnv &env, FormulaRecord &record, std::string &error) {
    // References lead to lower indices only, so one forward pass finds every operand already
    // computed for this sample.
    for (int k = 0; k < record.NodeCount; ++k) {
        FormulaNode &node = record.Nodes[k];
        if (!node.Evaluate) continue;
        if (node.Evaluate(env, &node, error) != 0) return -1;
    }
    return 0;
}

// ---- Evaluation over blocks of samples ----

void AccumulateTimes(double *t, double dt, int64_t m, double *out) {
    double now = *t;
    int64_t s = 0;
    while (s < m) {
        // Within one binade [2^(e-1), 2^e) of a positive normal t, adding dt rounds to the same
        // multiple d of the binade's ulp u every time, unless dt's remainder is exactly half of u
        // (a tie, which t's last bit decides), and as long as the sum stays below 2^e. There the
        // times are now + k d, exact, since every term is a multiple of u below 2^e.
        if (now >= DBL_MIN && now <= DBL_MAX && dt > 0.0 && dt < now) {
            int e = 0;
            std::frexp(now, &e);
            const double u = std::ldexp(1.0, e - 53);
            const double q = dt / u;  // dt in ulps of the binade, exact
            if (q - std::floor(q) != 0.5) {
                const double d = (now + dt) - now;  // exact: both terms lie within a factor of two
                int64_t steps = m - s;
                if (d > 0.0) {
                    // Additions that start at now + k d stay below 2^e while now + k d + dt < 2^e:
                    // in ulps, k < (2^53 - now / u - q) / (d / u), where only the subtraction of q
                    // and the division round; two steps of margin for them.
                    const double room = std::floor((0x1p53 - now / u - q) / (d / u)) - 2.0;
                    steps = room < static_cast<double>(steps) ? static_cast<int64_t>(std::max(room, 0.0)) : steps;
                }
                if (out)
                    for (int64_t k = 0; k < steps; ++k) out[s + k] = now + static_cast<double>(k) * d;
                now += static_cast<double>(steps) * d;
                s += steps;
                if (s >= m) break;
            }
        }
        if (out) out[s] = now;  // one addition as it comes, across a binade's border or where it cannot be foreseen
        ++s;
        now += dt;
    }
    *t = now;
}

namespace {

constexpr int kBlock = 512;  // samples per block: every node's block stays in the first-level cache

enum class Source { Zero, Constant, Index, Time, Node, Signal };

struct OperandPlan {
    Source source = Source::Zero;
    double constant = 0.0;
    int node = 0;  // Node: the node read; Signal: the oscillogram slot
    double sign = 1.0;
};

struct NodePlan {
    FormulaEvaluator evaluate = nullptr;
    int count = 0;  // operands read
    bool signedOperands = false;
    OperandPlan operands[kFormulaMaxOperands];
};

bool IsOneOf(FormulaEvaluator e, std::initializer_list<FormulaEvaluator> list) {
    for (FormulaEvaluator f : list)
        if (e == f) return true;
    return false;
}

// What each operand of each node reads, or false when the formula must be evaluated sample by
// sample: a sum node (whose subtree runs once per index value), a vector node, a node without an
// evaluator, or an operand that reads anything but a constant, the context or an earlier node.
bool PlanBlocks(const FormulaRecord &record, std::vector<NodePlan> &plan) {
    const FormulaContext &ctx = TheFormulaContext();
    plan.assign(static_cast<size_t>(record.NodeCount), NodePlan{});
    for (int k = 0; k < record.NodeCount; ++k) {
        const FormulaNode &node = record.Nodes[k];
        NodePlan &p = plan[static_cast<size_t>(k)];
        p.evaluate = node.Evaluate;
        if (!node.Evaluate || node.Vector) return false;
        if (node.Evaluate == EvalSignedSum) {
            p.count = std::clamp(node.OperandCount, 0, kFormulaMaxOperands);
            p.signedOperands = true;
        } else if (IsOneOf(node.Evaluate, {EvalProduct, EvalQuotient, EvalPower})) {
            p.count = 2;
            p.signedOperands = true;
        } else if (IsOneOf(node.Evaluate, {EvalSine, EvalCosine, EvalTangent, EvalCotangent, EvalLog10, EvalLn, EvalExp,
                                           EvalTimeOfIndex, EvalDelta, EvalStep, EvalSignalSample, EvalIdentity})) {
            p.count = 1;
        } else {
            return false;
        }
        for (int m = 0; m < p.count; ++m) {
            OperandPlan &o = p.operands[m];
            o.sign = p.signedOperands ? static_cast<double>(node.OperandSign[m]) : 1.0;
            if (node.OperandSlot[m] != 0) {
                o.source = Source::Signal;
                o.node = node.OperandSlot[m] - 1;
                continue;
            }
            const double *v = node.OperandValue[m];
            if (!v) {
                o.source = Source::Zero;
            } else if (v == &ctx.i) {
                o.source = Source::Index;
            } else if (v == &ctx.t) {
                o.source = Source::Time;
            } else if (v == &ctx.j || v == &ctx.k || v == &ctx.dt || v == &ctx.n) {
                o.source = Source::Constant;  // nothing changes them while a formula without sums runs
                o.constant = *v;
            } else {
                int found = -1;
                bool constant = false;
                for (int n = 0; n < record.NodeCount && found < 0; ++n) {
                    const FormulaNode &other = record.Nodes[n];
                    if (v == &other.Value) found = n;
                    for (const double &c : other.OperandConstant)
                        if (v == &c) found = n, constant = true;
                }
                if (found < 0 || (!constant && found >= k)) return false;
                o.source = constant ? Source::Constant : Source::Node;
                o.constant = constant ? *v : 0.0;
                o.node = found;
            }
        }
    }
    return true;
}

// The samples of a signal operand at the indices first .. first + b - 1 (0.0 outside the record):
// the signal's own memory where it holds them all, else copied into scratch.
const double *ReadSignalBlock(FormulaEnv &env, int slot, int64_t first, int b, double *scratch) {
    const int64_t points = env.SignalPoints(slot);
    const int64_t lo = std::clamp<int64_t>(first, 0, points), hi = std::clamp<int64_t>(first + b, 0, points);
    if (lo == first && hi == first + b)
        if (const double *data = env.SignalData(slot)) return data + first;
    for (int j = 0; j < b; ++j) scratch[j] = 0.0;
    if (hi <= lo) return scratch;
    double *dst = scratch + (lo - first);
    if (env.SignalRange(slot, lo, hi - lo, dst) == 0) return scratch;
    for (int64_t x = lo; x < hi; ++x) dst[x - lo] = env.SignalSample(slot, x);
    return scratch;
}

// The samples one by one, each through every node in index order.
int EvaluateOneByOne(FormulaEnv &env, FormulaRecord &record, int64_t first, int64_t m, double *t, double dt,
                     double *out, std::string &error) {
    FormulaContext &ctx = TheFormulaContext();
    const FormulaNode &last = record.Nodes[record.NodeCount - 1];
    for (int64_t s = 0; s < m; ++s) {
        ctx.i = static_cast<double>(first + s);
        ctx.t = *t;
        if (EvaluateFormulaNodes(env, record, error) != 0) return -1;
        out[s] = last.Value;
        *t += dt;
    }
    return 0;
}

// The blocks' working arrays: one per node and one per operand, apart by a little more than a
// block so that the loops' loads and stores do not alias in the caches; the index and time of the
// block's samples.
constexpr int kStride = kBlock + 8;
struct BlockArrays {
    std::vector<double> values;  // node k at k * kStride
    std::vector<double> operands;
    double index[kBlock], time[kBlock];
    double *Node(int k) { return values.data() + static_cast<size_t>(k) * kStride; }
    double *Operand(int m) { return operands.data() + static_cast<size_t>(m) * kStride; }
};

// An operand over a block: its values, or one value for the whole block, and the sign the
// evaluator multiplies it by (1 where it reads it unsigned).
struct Operand {
    const double *p = nullptr;
    double c = 0.0;
    bool scalar = false;
    double sign = 1.0;
};

// out[j] = f(sign a x a_j, sign b x b_j), the signs multiplied as the evaluators do.
template <class F>
[[gnu::always_inline]] inline void Binary(const Operand &a, const Operand &b, int n, double *__restrict out, F f) {
    const double sa = a.sign, sb = b.sign;
    if (!a.scalar && !b.scalar) {
        const double *__restrict x = a.p, *__restrict y = b.p;
        for (int j = 0; j < n; ++j) out[j] = f(sa * x[j], sb * y[j]);
    } else if (!a.scalar) {
        const double *__restrict x = a.p;
        const double v = sb * b.c;
        for (int j = 0; j < n; ++j) out[j] = f(sa * x[j], v);
    } else if (!b.scalar) {
        const double *__restrict y = b.p;
        const double u = sa * a.c;
        for (int j = 0; j < n; ++j) out[j] = f(u, sb * y[j]);
    } else {
        const double u = sa * a.c, v = sb * b.c;
        for (int j = 0; j < n; ++j) out[j] = f(u, v);
    }
}

// The operand's values as an array (a scalar spread over the scratch array) times its sign.
const double *SignedArray(const Operand &o, int n, double *scratch) {
    const double sign = o.sign;
    if (o.scalar) {
        const double v = sign * o.c;
        for (int j = 0; j < n; ++j) scratch[j] = v;
    } else {
        const double *x = o.p;
        for (int j = 0; j < n; ++j) scratch[j] = sign * x[j];
    }
    return scratch;
}

// The first j < n where x_j is exactly 0.0 (as an operand's signed value), or n.
int FirstZero(const Operand &o, int n) {
    if (o.scalar) return o.sign * o.c == 0.0 ? 0 : n;
    const double sign = o.sign;
    for (int j = 0; j < n; ++j)
        if (sign * o.p[j] == 0.0) return j;
    return n;
}

// Node k over one block of b samples into out. Returns the first sample at which it fails, or b.
int EvaluateNodeBlock(FormulaEnv &env, const FormulaNode &node, const NodePlan &p, BlockArrays &a,
                      double *const *results, int64_t first, int b, double dt, double *__restrict out) {
    Operand in[kFormulaMaxOperands];
    for (int m = 0; m < p.count; ++m) {
        const OperandPlan &o = p.operands[m];
        Operand &v = in[m];
        v.sign = p.signedOperands ? o.sign : 1.0;
        switch (o.source) {
        case Source::Zero: v.scalar = true; break;
        case Source::Constant:
            v.scalar = true;
            v.c = o.constant;
            break;
        case Source::Index: v.p = a.index; break;
        case Source::Time: v.p = a.time; break;
        case Source::Node: v.p = results[o.node]; break;
        case Source::Signal: v.p = ReadSignalBlock(env, o.node, first, b, a.Operand(m)); break;
        }
    }
    const FormulaEvaluator e = p.evaluate;
    if (e == EvalSignedSum) {
        // 0 + the first term, then the others in order.
        for (int m = 0; m < p.count; ++m) {
            const Operand &o = in[m];
            const double sign = o.sign;
            if (o.scalar) {
                const double v = sign * o.c;
                if (m == 0)
                    for (int j = 0; j < b; ++j) out[j] = 0.0 + v;
                else
                    for (int j = 0; j < b; ++j) out[j] += v;
            } else {
                const double *__restrict x = o.p;
                if (m == 0)
                    for (int j = 0; j < b; ++j) out[j] = 0.0 + sign * x[j];
                else
                    for (int j = 0; j < b; ++j) out[j] += sign * x[j];
            }
        }
        if (p.count == 0)
            for (int j = 0; j < b; ++j) out[j] = 0.0;
        return b;
    }
    if (e == EvalProduct) {
        Binary(in[0], in[1], b, out, [](double x, double y) { return x * y; });
        return b;
    }
    if (e == EvalQuotient) {
        const int zero = FirstZero(in[1], b);
        if (zero < b) return zero;
        Binary(in[0], in[1], b, out, [](double x, double y) { return x / y; });
        return b;
    }
    if (e == EvalPower) {
        const double *x = SignedArray(in[0], b, a.Operand(kFormulaMaxOperands - 2));
        const double *y = SignedArray(in[1], b, a.Operand(kFormulaMaxOperands - 1));
        VectorPow(x, y, b, out);
        return b;
    }
    // The functions read their argument unsigned.
    const Operand &arg = in[0];
    const double *x = arg.p;
    if (arg.scalar) {
        double *spread = a.Operand(kFormulaMaxOperands - 1);
        for (int j = 0; j < b; ++j) spread[j] = arg.c;
        x = spread;
    }
    if (e == EvalSine) {
        VectorSin(x, b, out);
    } else if (e == EvalCosine) {
        VectorCos(x, b, out);
    } else if (e == EvalTangent) {
        VectorTan(x, b, out);
    } else if (e == EvalCotangent) {
        VectorTan(x, b, out);
        for (int j = 0; j < b; ++j)
            if (out[j] == 0.0) return j;
        for (int j = 0; j < b; ++j) out[j] = 1.0 / out[j];
    } else if (e == EvalLog10) {
        VectorLog10(x, b, out);
    } else if (e == EvalLn) {
        VectorLog(x, b, out);
    } else if (e == EvalExp) {
        VectorExp(x, b, out);
    } else if (e == EvalTimeOfIndex) {
        for (int j = 0; j < b; ++j) out[j] = x[j] * dt;
    } else if (e == EvalDelta) {
        for (int j = 0; j < b; ++j) out[j] = std::fabs(x[j]) <= DBL_EPSILON ? 1.0 : 0.0;
    } else if (e == EvalStep) {
        for (int j = 0; j < b; ++j) out[j] = std::fabs(x[j]) < DBL_EPSILON ? 0.0 : 1.0;
    } else if (e == EvalSignalSample) {
        const int slot = static_cast<int>(node.OperandConstant[1]);
        const double points = static_cast<double>(env.SignalPoints(slot));
        for (int j = 0; j < b; ++j) {
            const double i = std::trunc(x[j]);
            out[j] = (!(i >= 0) || i >= points) ? 0.0 : env.SignalSample(slot, static_cast<int64_t>(i));
        }
    } else {  // EvalIdentity
        for (int j = 0; j < b; ++j) out[j] = x[j];
    }
    return b;
}

}  // namespace

int EvaluateFormulaSamples(FormulaEnv &env, FormulaRecord &record, int64_t first, int64_t m, double *t, double dt,
                           double *out, std::string &error) {
    if (record.NodeCount <= 0 || m <= 0) return 0;
    std::vector<NodePlan> plan;
    BlockArrays a;
    bool blocks = PlanBlocks(record, plan);
    if (blocks) {
        try {
            a.values.resize(static_cast<size_t>(record.NodeCount) * kStride);
            a.operands.resize(static_cast<size_t>(kFormulaMaxOperands) * kStride);
        } catch (const std::bad_alloc &) { blocks = false; }
    }
    if (!blocks) return EvaluateOneByOne(env, record, first, m, t, dt, out, error);

    const int last = record.NodeCount - 1;
    // An identity of another node is that node's block; the node whose value the formula ends
    // with (through such identities) writes straight into the output.
    std::vector<int> alias(static_cast<size_t>(record.NodeCount), -1);
    bool readsIndex = false, readsTime = false;
    for (int k = 0; k <= last; ++k) {
        const NodePlan &p = plan[static_cast<size_t>(k)];
        if (p.evaluate == EvalIdentity && p.operands[0].source == Source::Node) alias[k] = p.operands[0].node;
        for (int o = 0; o < p.count; ++o) {
            readsIndex = readsIndex || p.operands[o].source == Source::Index;
            readsTime = readsTime || p.operands[o].source == Source::Time;
        }
    }
    int outputNode = last;
    while (alias[outputNode] >= 0) outputNode = alias[outputNode];
    std::vector<double *> results(static_cast<size_t>(record.NodeCount));

    FormulaContext &ctx = TheFormulaContext();
    const double contextDt = ctx.dt;
    for (int64_t s0 = 0; s0 < m; s0 += kBlock) {
        const int b = static_cast<int>(std::min<int64_t>(kBlock, m - s0));
        const double blockStart = *t;
        if (readsIndex)
            for (int j = 0; j < b; ++j) a.index[j] = static_cast<double>(first + s0 + j);
        // The time of the block's last sample is kept in any case: the context shows it after.
        AccumulateTimes(t, dt, b - 1, readsTime ? a.time : nullptr);
        a.time[b - 1] = *t;
        *t += dt;
        bool failed = false;
        for (int k = 0; k <= last && !failed; ++k) {
            if (alias[k] >= 0) {
                results[k] = results[alias[k]];
                continue;
            }
            results[k] = k == outputNode ? out + s0 : a.Node(k);
            failed = EvaluateNodeBlock(env, record.Nodes[k], plan[static_cast<size_t>(k)], a, results.data(),
                                       first + s0, b, contextDt, results[k]) < b;
        }
        if (failed) {
            // A node fails inside the block: the block again sample by sample, which stops at the
            // failing sample and node with its text.
            *t = blockStart;
            if (EvaluateOneByOne(env, record, first + s0, b, t, dt, out + s0, error) != 0) return -1;
            continue;
        }
        // The context and the nodes as the last sample left them.
        for (int k = 0; k <= last; ++k) record.Nodes[k].Value = results[k][b - 1];
        ctx.i = static_cast<double>(first + s0 + b - 1);
        ctx.t = a.time[b - 1];
    }
    return 0;
}
