// The evaluators of the formula nodes and the evaluation of a compiled formula for one sample.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/formula.h"
#include "framework/messages.h"
#include "platform/analysis/analysis.h"

namespace {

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
    if (node.OperandSlot[m] != 0) {
        const int slot = node.OperandSlot[m] - 1;
        const double i = std::trunc(TheFormulaContext().i);
        if (!(i >= 0) || i >= static_cast<double>(env.SignalPoints(slot))) return 0.0;
        return env.SignalSample(slot, static_cast<int64_t>(i));
    }
    const double *value = node.OperandValue[m];
    return value ? *value : 0.0;
}

int EvalSignedSum(FormulaEnv &env, FormulaNode *node, std::string &) {
    double sum = 0;
    for (int m = 0; m < node->OperandCount; ++m) sum += Signed(env, *node, m);
    node->Value = sum;
    return 0;
}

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
    for (*index = node->SumFrom; *index <= node->SumTo; *index += 1.0) {
        ReevaluateSubtree(env, *node);
        sum += Argument(env, *node);
    }
    node->Value = sum;
    return 0;
}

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
    for (int k = 0; k < record.NodeCount; ++k) {
        FormulaNode &node = record.Nodes[k];
        if (!node.Evaluate) continue;
        if (node.Evaluate(env, &node, error) != 0) return -1;
    }
    return 0;
}
