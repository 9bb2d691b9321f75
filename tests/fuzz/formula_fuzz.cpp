// Text in, compiled against a fixed set of shown signals, then a few samples evaluated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/formula.h"

namespace {

// A fixed set of four signals with computed samples, so the same input takes the same path in
// every run.
class FuzzEnv : public FormulaEnv {
public:
    bool English() const override { return true; }
    std::string SignalName(int slot) override { return Shown()[slot].Name; }
    // Slot 1, the one not shown, has no points, so reading a range of one or more samples from it
    // fails.
    int64_t SignalPoints(int slot) override { return slot == 1 ? 0 : 1024; }
    double SignalSample(int slot, int64_t index) override { return slot + 0.001 * static_cast<double>(index); }
    int SignalRange(int slot, int64_t start, int64_t n, double *dst) override {
        if (start < 0 || start + n > SignalPoints(slot)) return -1;
        for (int64_t k = 0; k < n; ++k) dst[k] = SignalSample(slot, start + k);
        return 0;
    }
    int SpectrumDivider() override { return 2; }
    static const std::vector<FormulaShownSignal> &Shown() {
        static const std::vector<FormulaShownSignal> shown{{"C1", true}, {"C2", false}, {"F1", true}, {"M1", true}};
        return shown;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // The last field follows the lowest bit of the input size, so inputs of odd and even length
    // cover both of its values.
    FormulaCompileInput input{text, FuzzEnv::Shown(), 1024, (size & 1) != 0};
    static FormulaRecord record;
    std::string error;
    if (CompileFormulaText(input, record, error) != 0) return 0;
    FuzzEnv env;
    static std::vector<double> out(1024);
    FormulaContext &ctx = TheFormulaContext();
    ctx.n = 1024;
    ctx.dt = 1e-9;
    ctx.Out = out.data();
    for (int i = 0; i < 4; ++i) {
        // Evaluates at indexes 0, 300, 600 and 900, all below n = 1024.
        ctx.i = i * 300;
        ctx.t = ctx.i * ctx.dt;
        if (EvaluateFormulaNodes(env, record, error) != 0) break;
        if (record.VectorCount) break;
    }
    // The context outlives this call, so it must not keep the pointer to the buffer.
    ctx.Out = nullptr;
    return 0;
}
