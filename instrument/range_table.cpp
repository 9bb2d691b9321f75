#include "instrument/range_table.h"

#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "framework/messages.h"
#include "framework/progress.h"
#include "framework/session.h"
#include "instrument/module.h"
#include "instrument/range_table_text.h"
#include "instrument/self_test.h"
#include "platform/clock/clock.h"
#include "views/signal_record.h"

namespace {

bool g_failAllocation = false;

// The built-in source's frequency while the table runs, Hz.
constexpr double kSourceFrequency = 10000000.0;
// How long a record may take beyond the window, s, and the settling time after a configuration.
constexpr double kRecordGrace = 1.0;
constexpr double kSettle = 0.1;

// A driver call of the table: a status other than 0 shows "<call>: <driver text>" (never for the
// panel's own -1), counts the range as failed and ends it.
bool Failed(SessionRecord *r, TestNode *node, uint32_t session, const char *call, int32_t status) {
    if (status == 0) return false;
    r->LastDriverStatus = status;
    if (status != StatusGivenUp) {
        char text[256 + 1] = {};
        tolvar_error_message(session, status, text);
        ShowMessage(r, "%s: %s", call, text);
    }
    ++node->Failed;
    return true;
}

// Switches the built-in source off on every way out of the table once it was set.
struct SourceOff {
    uint32_t session;
    ~SourceOff() { tolvar_offGenerator(session); }
};

uint32_t RecordPoints(double window, double interval) {
    const double n = window / interval;
    if (!(n >= 1.0)) return 1;
    if (n >= double(MaxInMemoryPoints)) return MaxInMemoryPoints;
    return uint32_t(n);
}

}  // namespace

void SetRangeTableAllocationFailure(bool fail) { g_failAllocation = fail; }

int32_t MeasureRangeTable(uint32_t session, TestNode *node, int16_t input, int16_t range, int16_t connection,
                          double window, double interval, char *, tolvar_ProgressCallback, SessionRecord *r) {
    if (!r || !node) return StatusSelfTestNote;
    double triggerTime = 0.0;
    if (Failed(r, node, session, "tolvar_configTime", tolvar_configTime(session, &interval, &window, &triggerTime)))
        return 0;
    if (Failed(r, node, session, "tolvar_configTrigger", tolvar_configTrigger(session, 0, 0))) return 0;

    int32_t points = int32_t(RecordPoints(window, interval));
    std::vector<double> buffer;
    try {
        if (g_failAllocation) throw std::bad_alloc();
        buffer.resize(size_t(points));
    } catch (const std::bad_alloc &) {
        ShowMessage(r, "%s", "Не возможно занять память");
        return StatusSelfTestNote;
    }

    const double zero = 0.0;
    tolvar_setGenerator(session, connection, 1, 0, 1, &zero, kSourceFrequency);
    const SourceOff off{session};

    const int first = range == 10 ? 0 : range, last = range == 10 ? 9 : range;
    if (first < 0 || last >= kRangeTableRanges) return 0;
    for (int k = first; k <= last; ++k) {
        const RangeTableEntry &entry = kRangeTable[k];
        LogPrintf(r, "%s", RangeTableLine(k));
        LogPrintf(r, "%s", kRangeTableFullSeparator);
        for (int i = 0; i < 5; ++i) {
            for (int sign : {1, -1}) {
                const double voltage = sign * entry.Voltages[i];
                double rangeVolts = entry.Range, offset = voltage;
                if (Failed(r, node, session, "tolvar_configInput",
                           tolvar_configInput(session, input, 1, 0, 0, 4, &rangeVolts, &offset)))
                    return 0;
                if (Failed(r, node, session, "tolvar_config", tolvar_config(session))) return 0;
                Delay(kSettle);
                if (Failed(r, node, session, "tolvar_stop", tolvar_stop(session))) return 0;
                if (Failed(r, node, session, "tolvar_trigger", tolvar_trigger(session))) return 0;
                const double start = Timer();
                for (uint16_t ready = 0;;) {
                    if (Failed(r, node, session, "tolvar_ready_Q", tolvar_ready_Q(session, &ready))) return 0;
                    if (ready) break;
                    if (Timer() - start > kRecordGrace + window) {
                        LogPrintf(r, "%s", RangeTableNoDataText(entry.Range).c_str());
                        return StatusSelfTestNote;
                    }
                    if (CheckStop(r)) return StatusGivenUp;
                    SleepMs(1);
                }
                int32_t n = points;
                double level = 0.0;
                if (Failed(r, node, session, "tolvar_readWaveform",
                           tolvar_readWaveform(session, input, 0, 0, &n, 1, 0, &level, buffer.data(), nullptr, nullptr,
                                               nullptr)))
                    return 0;
                const double error = 100.0 * std::fabs(level - voltage) / entry.Range;
                // Compared unrounded; not a number counts as out of tolerance.
                const bool passed = error <= entry.Tolerance;
                if (!passed) ++node->Failed;
                const bool firstRow = i == 0 && sign == 1;
                const std::string row = BuildRangeTableRow(
                    voltage, level, error, firstRow ? std::optional<double>(entry.Tolerance) : std::nullopt, passed);
                LogPrintf(r, "%s", row.c_str());
                const bool lastRow = i == 4 && sign == -1;
                LogPrintf(r, "%s", lastRow ? kRangeTableFullSeparator : kRangeTableOpenSeparator);
            }
        }
    }
    return 0;
}

int RangeErrorTest(SessionRecord *r, TestNode *node) {
    node->Failed = 0;
    uint32_t session = 0;
    int16_t input = 0;
    if (!TestedInput(r, &session, &input)) {
        node->Failed = 1;
        return 0;
    }
    LogPrintf(r, "\nТаблица 1.%d Проверка диапазонов и погрешностей измерений напряжения. Канал %d\n", input + 1,
              input + 1);
    LogPrintf(r,
              " ----------------------------------------------------\n"
              "| Uз,В  |   Uизм,В |Приведенная|Допустимая |         |\n"
              "|       |          |погрешность|приведенная|Результат|\n"
              "|       |          |    ,%%     |погрешность|         |\n"
              "|----------------------------------------------------|");
    const int chosen = TestRangeValue(r);
    int ranges[10];
    const int count = TestRanges(r, ranges);
    const TimebaseRecord &tb = r->Config.Timebases[0];
    for (int i = 0; i < count; ++i) {
        SwitchTestRange(r, ranges[i]);
        char text[256 + 1] = {};
        const int32_t status = MeasureRangeTable(session, node, input, int16_t(ranges[i]), input, tb.WindowLength,
                                                 tb.SampleInterval, text, TestChannelCallback, r);
        if (status == StatusGivenUp) {
            LogInterrupted(r, node);
            break;
        }
        if (status < 0) {
            node->Failed = 1;
            r->LastDriverStatus = status;
            if (status != StatusSelfTestNote) ShowDriverError(r, session, "tolvar_testCH");
            break;
        }
        if (CheckStop(r)) {
            if (i + 1 < count) LogInterrupted(r, node);
            break;
        }
    }
    RestoreTestRange(r, chosen);
    return 0;
}
