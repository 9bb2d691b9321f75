#pragma once
// A formula environment without signals: for formulas and generated records that read none.
#include <cstdint>
#include <string>

#include "analysis/formula.h"

namespace test_support {

class NoSignals : public FormulaEnv {
public:
    bool English() const override { return true; }
    std::string SignalName(int) override { return ""; }
    int64_t SignalPoints(int) override { return 0; }
    double SignalSample(int, int64_t) override { return 0; }
    int SignalRange(int, int64_t, int64_t, double *) override { return -1; }
    int SpectrumDivider() override { return 1; }
};

}  // namespace test_support
