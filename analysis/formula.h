#pragma once
// Formula signals: the compiler turns the text of a formula into a table of small nodes, each an
// operation on up to ten operands, evaluated in index order for every sample.
//
// The language: decimal numbers (1, 0.5, 1e+6, 10e6), pi, the sample index i, the summation
// indices j and k, the time t, the names of the signals shown in the oscillogram, the operators
// + - * / ^ (* / ^ share one level and group from the left), parentheses, and the functions
// sin, cos, tg/tan, ctg, log, ln, exp, T, D, E, SUMj/SUMk, FFT, IFFT and a signal's sample C1(i-5).

#include <cstdint>
#include <string>
#include <vector>

struct FormulaRecord;
struct FormulaNode;
class FormulaEnv;

// An evaluator sets the node's Value (or its vector result) and returns 0, or -1 with a text.
using FormulaEvaluator = int (*)(FormulaEnv &env, FormulaNode *node, std::string &error);

constexpr int kFormulaMaxNodes = 50;
constexpr int kFormulaMaxOperands = 10;
constexpr int kFormulaMaxChildren = 11;
constexpr size_t kFormulaMaxText = 255;

struct FormulaNode {
    int32_t Vector;                               // 1 for a vector node
    int32_t HasSignal;                            // 1 when an operand is a signal or the node reads a signal
    int32_t OperandCount;                         // operands in use
    int32_t OperandSlot[kFormulaMaxOperands];     // oscillogram slot of a signal operand plus 1, else 0
    int8_t OperandSign[kFormulaMaxOperands];      // +1 or -1
    double OperandConstant[kFormulaMaxOperands];  // a constant's value; a signal-sample node keeps its slot in [1],
                                                  // a vector node its source slot in [0]
    double *OperandValue[kFormulaMaxOperands];    // where a non-signal operand is read; a function's argument is [0];
                                                  // vector nodes keep the context's i, n and Out in [2], [3], [4]
    FormulaEvaluator Evaluate;
    double Value;
    double *VectorResult;
    double *SumIndex;  // the context's j or k of a sum node
    double SumFrom, SumTo;
    int32_t ChildCount;
    int32_t Children[kFormulaMaxChildren];
    FormulaRecord *Record;
};

struct FormulaRecord {
    int32_t VectorCount = 0;      // vector nodes; non-zero makes the whole formula a vector formula
    int32_t SignalNodeCount = 0;  // nodes that read a signal
    std::string Text;             // the formula text last computed
    int32_t NodeCount = 0;
    FormulaNode Nodes[kFormulaMaxNodes] = {};
    double NoisePercent = 0;
    int32_t AveragingPoints = 0;

    // Nodes point at each other's values and at their record; a copy points into itself.
    FormulaRecord() = default;
    FormulaRecord(const FormulaRecord &other) { *this = other; }
    FormulaRecord &operator=(const FormulaRecord &other);
};

// The one evaluation state of the program, shared by every formula.
struct FormulaContext {
    double i, j, k, t, dt, n;
    double *Out;
};
FormulaContext &TheFormulaContext();

// A signal of the oscillogram as the compiler sees it: its name and whether its waveform store
// holds a complete record.
struct FormulaShownSignal {
    std::string Name;
    bool Complete;
};

struct FormulaCompileInput {
    std::string Text;
    std::vector<FormulaShownSignal> Slots;  // the oscillogram's slots in order
    int64_t Points = 0;                     // the oscillogram's number of points
    bool English = false;
};

// Compiles the text into the record. Returns 0 with an empty error, or -1 with the error text;
// after an error the record's NodeCount is 0, so nothing is evaluated.
int CompileFormulaText(const FormulaCompileInput &input, FormulaRecord &record, std::string &error);

// What the evaluators need of the session: the oscillogram's signals and the spectrum divider.
class FormulaEnv {
public:
    virtual ~FormulaEnv() = default;
    virtual bool English() const = 0;
    // Name of the signal in an oscillogram slot ("C1", "F2", ...).
    virtual std::string SignalName(int slot) = 0;
    // Number of samples of store 0 of the signal in an oscillogram slot (0 when none).
    virtual int64_t SignalPoints(int slot) = 0;
    // Sample of store 0, for 0 <= index < SignalPoints(slot).
    virtual double SignalSample(int slot, int64_t index) = 0;
    // n samples of store 0 from start, at full resolution, into dst; 0 on success.
    virtual int SignalRange(int slot, int64_t start, int64_t n, double *dst) = 0;
    // The SignalPoints(slot) samples of store 0 where they lie in memory one after the other, else
    // null (then they are read through SignalRange or SignalSample).
    virtual const double *SignalData(int) { return nullptr; }
    // The divider D of the band of the spectrum functions (at least 1).
    virtual int SpectrumDivider() = 0;
};

// Evaluates every node of the record once, in index order, for the context's current sample.
// Returns 0, or -1 with the text of the first failing node. The result is the last node's Value.
int EvaluateFormulaNodes(FormulaEnv &env, FormulaRecord &record, std::string &error);

// Evaluates a formula without vector nodes for the m samples from record index first: the
// context's i runs from first and its t from *t, which grows by dt after every sample (one
// addition per sample, as the sample-by-sample evaluation does), and each sample's result, the
// last node's Value, goes to out. The nodes are evaluated one at a time over blocks of samples
// (sums, whose subtree runs once per index value, sample by sample). The results are those of
// EvaluateFormulaNodes sample by sample, except that the elementary functions come from the
// vectorised library (within two ulps of the C library's). Returns 0, or -1 with the text of the
// first failing sample and node; out then holds the samples before it.
int EvaluateFormulaSamples(FormulaEnv &env, FormulaRecord &record, int64_t first, int64_t m, double *t, double dt,
                           double *out, std::string &error);
// out[s] = the s-th value of t in the loop "out[s] = t; t += dt" for s < m, bit for bit, and *t
// as that loop leaves it; runs of additions that round alike are computed without the loop. out
// may be null: *t alone.
void AccumulateTimes(double *t, double dt, int64_t m, double *out);

// A signal operand or argument: the sample at the truncated context index i, 0.0 outside the record.
double ReadFormulaOperand(FormulaEnv &env, const FormulaNode &node, int m);

// The evaluators, exposed so that the compiled tables can be checked.
int EvalSignedSum(FormulaEnv &, FormulaNode *, std::string &);
int EvalProduct(FormulaEnv &, FormulaNode *, std::string &);
int EvalQuotient(FormulaEnv &, FormulaNode *, std::string &);
int EvalPower(FormulaEnv &, FormulaNode *, std::string &);
int EvalSine(FormulaEnv &, FormulaNode *, std::string &);
int EvalCosine(FormulaEnv &, FormulaNode *, std::string &);
int EvalTangent(FormulaEnv &, FormulaNode *, std::string &);
int EvalCotangent(FormulaEnv &, FormulaNode *, std::string &);
int EvalLog10(FormulaEnv &, FormulaNode *, std::string &);
int EvalLn(FormulaEnv &, FormulaNode *, std::string &);
int EvalExp(FormulaEnv &, FormulaNode *, std::string &);
int EvalTimeOfIndex(FormulaEnv &, FormulaNode *, std::string &);
int EvalDelta(FormulaEnv &, FormulaNode *, std::string &);
int EvalStep(FormulaEnv &, FormulaNode *, std::string &);
int EvalSignalSample(FormulaEnv &, FormulaNode *, std::string &);
int EvalSum(FormulaEnv &, FormulaNode *, std::string &);
int EvalSpectrum(FormulaEnv &, FormulaNode *, std::string &);
int EvalInverseSpectrum(FormulaEnv &, FormulaNode *, std::string &);
int EvalIdentity(FormulaEnv &, FormulaNode *, std::string &);
