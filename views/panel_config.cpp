#include "views/panel_config.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

class Writer {
public:
    explicit Writer(uint8_t *out) : p_(out) {}
    void Bytes(const uint8_t *b, size_t n) {
        std::memcpy(p_, b, n);
        p_ += n;
    }
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) *p_++ = uint8_t(v >> (8 * i));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *p_++ = uint8_t(v >> (8 * i));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) *p_++ = uint8_t(v >> (8 * i));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        U64(u);
    }
    template <size_t N>
    void Bytes(const uint8_t (&b)[N]) {
        Bytes(b, N);
    }

private:
    uint8_t *p_;
};

class Reader {
public:
    explicit Reader(const uint8_t *in) : p_(in) {}
    void Bytes(uint8_t *b, size_t n) {
        std::memcpy(b, p_, n);
        p_ += n;
    }
    uint16_t U16() {
        uint16_t v = 0;
        for (int i = 0; i < 2; ++i) v |= uint16_t(uint16_t(*p_++) << (8 * i));
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(*p_++) << (8 * i);
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(*p_++) << (8 * i);
        return v;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    double F64() {
        uint64_t u = U64();
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    template <size_t N>
    void Bytes(uint8_t (&b)[N]) {
        Bytes(b, N);
    }

private:
    const uint8_t *p_;
};

// Writes 48 bytes: 16 of integers and reserved bytes, 24 for three doubles, 8 reserved.
// ReadTimebase must keep the same order.
void WriteTimebase(Writer &w, const TimebaseRecord &t) {
    w.I32(t.View);
    w.I32(t.ViewStore);
    w.U32(t.Points);
    w.Bytes(t.Reserved0C);
    w.F64(t.SampleInterval);
    w.F64(t.WindowLength);
    w.F64(t.TriggerPosition);
    w.Bytes(t.Reserved28);
}

void ReadTimebase(Reader &r, TimebaseRecord &t) {
    t.View = r.I32();
    t.ViewStore = r.I32();
    t.Points = r.U32();
    r.Bytes(t.Reserved0C);
    t.SampleInterval = r.F64();
    t.WindowLength = r.F64();
    t.TriggerPosition = r.F64();
    r.Bytes(t.Reserved28);
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool FinitePositive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

TimebaseRecord DefaultTimebase(int view) {
    TimebaseRecord t{};
    t.View = view;
    t.ViewStore = view == 1 ? 1 : 0;
    // Points times SampleInterval has to agree with WindowLength: 1024 x 2e-10 s = 2.048e-7 s.
    // Change the three together.
    t.Points = 1024;
    const uint32_t reserved = 512;
    // Stored lowest byte first like the file's integers: 512 becomes 00 02 00 00.
    for (int i = 0; i < 4; ++i) t.Reserved0C[i] = uint8_t(reserved >> (8 * i));
    t.SampleInterval = 2e-10;
    t.WindowLength = 2.048e-7;
    t.TriggerPosition = 0.0;
    return t;
}

void EncodePanelConfig(const PanelConfig &c, uint8_t out[kPanelConfigSize]) {
    Writer w(out);
    w.Bytes(c.Reserved00);
    w.I16(c.MasterModule);
    w.I16(c.TriggerSource);
    w.I16(c.TriggerSlope);
    w.I16(c.TestMode);
    w.I16(c.TriggerFilter);
    w.Bytes(c.Reserved0C);
    w.I16(c.ReferenceSource);
    w.Bytes(c.Reserved10);
    w.I16(c.ReferenceMode);
    w.I16(c.TriggerEvent);
    w.I16(c.RecordLengthDivisor);
    w.Bytes(c.Reserved18);
    w.I16(c.DurationMode);
    w.Bytes(c.Reserved1C);
    w.F64(c.TriggerLevel1);
    w.F64(c.TriggerLevel2);
    w.F64(c.EventParameter);
    w.F64(c.DurationThreshold2);
    w.F64(c.DurationThreshold1);
    w.Bytes(c.Reserved58);
    w.I16(c.SpectrumWindow);
    w.Bytes(c.Reserved62);
    w.I16(c.SpectrumUnits);
    w.Bytes(c.Reserved66);
    w.F64(c.SpectrumReference);
    w.I32(c.HistogramBins);
    w.U32(c.PlotBackground);
    w.I32(c.SampleType);
    w.I32(c.SampleWidth);
    w.Bytes(c.Reserved80);
    w.I32(c.InterpolationOn);
    w.Bytes(c.Reserved88);
    w.I32(c.SyncAdjust);
    w.I32(c.AutoTrigger);
    w.I32(c.RepeatMode);
    // The fields before this point fill 152 bytes (0x98); three records of 48 bytes bring the
    // total to 296.
    for (const TimebaseRecord &t : c.Timebases) WriteTimebase(w, t);
}

bool DecodePanelConfig(const uint8_t *bytes, size_t size, PanelConfig *config) {
    if (!bytes || !config || size < kPanelConfigSize) return false;
    // Decoding goes into a local block, and the caller's block is assigned only once every field
    // has been read.
    PanelConfig c{};
    Reader r(bytes);
    r.Bytes(c.Reserved00);
    c.MasterModule = r.I16();
    c.TriggerSource = r.I16();
    c.TriggerSlope = r.I16();
    c.TestMode = r.I16();
    c.TriggerFilter = r.I16();
    r.Bytes(c.Reserved0C);
    c.ReferenceSource = r.I16();
    r.Bytes(c.Reserved10);
    c.ReferenceMode = r.I16();
    c.TriggerEvent = r.I16();
    c.RecordLengthDivisor = r.I16();
    r.Bytes(c.Reserved18);
    c.DurationMode = r.I16();
    r.Bytes(c.Reserved1C);
    c.TriggerLevel1 = r.F64();
    c.TriggerLevel2 = r.F64();
    c.EventParameter = r.F64();
    c.DurationThreshold2 = r.F64();
    c.DurationThreshold1 = r.F64();
    r.Bytes(c.Reserved58);
    c.SpectrumWindow = r.I16();
    r.Bytes(c.Reserved62);
    c.SpectrumUnits = r.I16();
    r.Bytes(c.Reserved66);
    c.SpectrumReference = r.F64();
    c.HistogramBins = r.I32();
    c.PlotBackground = r.U32();
    c.SampleType = r.I32();
    c.SampleWidth = r.I32();
    r.Bytes(c.Reserved80);
    c.InterpolationOn = r.I32();
    r.Bytes(c.Reserved88);
    c.SyncAdjust = r.I32();
    c.AutoTrigger = r.I32();
    c.RepeatMode = r.I32();
    for (TimebaseRecord &t : c.Timebases) ReadTimebase(r, t);
    *config = c;
    return true;
}

// The order of the tests does not matter, as each one only rejects. A bin count of 0 passes here;
// the histogram plotter raises it to 1.
bool PanelConfigIsValid(const PanelConfig &c) {
    if (!InRange(c.TriggerSource, 0, 3) || !InRange(c.TriggerSlope, 0, 1) || !InRange(c.TestMode, 0, 1) ||
        !InRange(c.TriggerFilter, 0, 2) || !InRange(c.ReferenceMode, 0, 3) || !InRange(c.TriggerEvent, 0, 5) ||
        !InRange(c.DurationMode, 0, 2) || !InRange(c.SpectrumWindow, 0, 6) || !InRange(c.SpectrumUnits, 0, 2) ||
        !InRange(c.MasterModule, 0, 5) || !InRange(c.ReferenceSource, 0, 5) || !InRange(c.HistogramBins, 0, 100))
        return false;
    if (c.SampleType != 0) return false;
    if (c.SampleWidth != 8 && c.SampleWidth != 4 && c.SampleWidth != 1) return false;
    if (c.RecordLengthDivisor < 0) return false;
    // Indexed by view: only view 1 shows store 1, the other two show store 0.
    static const int kStores[3] = {0, 1, 0};
    for (int v = 0; v < 3; ++v) {
        const TimebaseRecord &t = c.Timebases[v];
        if (t.View != v || t.ViewStore != kStores[v]) return false;
        if (t.Points == 0) return false;
        // NaN, infinity, zero and negative steps are refused, because the plotters divide by the
        // step. The trigger position below may be zero or negative but must be finite.
        if (!FinitePositive(t.SampleInterval) || !FinitePositive(t.WindowLength)) return false;
        if (!std::isfinite(t.TriggerPosition)) return false;
    }
    const uint32_t p0 = c.Timebases[0].Points;
    // A power of two has a single bit set, so clearing the lowest set bit leaves zero. 1536 & 1535
    // = 1024, so 1536 is refused; 2048 & 2047 = 0 passes.
    if (p0 < 1024u || p0 > 1073741824u || (p0 & (p0 - 1)) != 0) return false;
    return true;
}

bool DecodePanelConfigFile(const uint8_t *bytes, size_t size, PanelConfig *config) {
    PanelConfig c{};
    if (!DecodePanelConfig(bytes, size, &c) || !PanelConfigIsValid(c)) return false;
    for (double v : {c.TriggerLevel1, c.TriggerLevel2, c.EventParameter, c.DurationThreshold1, c.DurationThreshold2,
                     c.SpectrumReference})
        if (!std::isfinite(v)) return false;
    if (config) *config = c;
    return true;
}
