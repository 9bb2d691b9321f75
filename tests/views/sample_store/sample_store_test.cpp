#include "views/sample_store.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "framework/session.h"

// The stop check of these tests: reports a stop from its n-th call on (never when 0).
namespace {
int g_stopFromCall = 0;
int g_stopCalls = 0;
}  // namespace
// Defined outside the unnamed namespace so that it has external linkage and calls from the code
// under test reach it. It counts before it compares, so g_stopFromCall = 1 reports a stop at the
// very first check.
int CheckStop(SessionRecord *) {
    ++g_stopCalls;
    return g_stopFromCall > 0 && g_stopCalls >= g_stopFromCall;
}

namespace {

namespace fs = std::filesystem;
// Longest record that is still served from memory. The tests below expect 8192 overview values for
// it, so it is 8192 blocks of 1024 samples, or 8,388,608.
constexpr int64_t kMem = MaxInMemoryPoints;

// Little-endian bytes of doubles, built bit by bit (independent of the code under test).
std::vector<uint8_t> LeDoubles(const std::vector<double> &v) {
    std::vector<uint8_t> out(v.size() * 8);
    uint8_t *o = out.data();
    for (double d : v) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        // The lowest byte goes out first on any host: 1.0 has the bits 0x3FF0000000000000 and
        // becomes six zero bytes, then F0, then 3F.
        for (int i = 0; i < 8; ++i) *o++ = uint8_t(u >> (8 * i));
    }
    return out;
}

// Returns an empty vector for a missing file as well as for an empty one, so a check for emptiness
// alone does not show that the file exists.
std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::vector<uint8_t> out(size);
    std::ifstream f(path, std::ios::binary);
    f.read(reinterpret_cast<char *>(out.data()), std::streamsize(size));
    // Keeps only the bytes really read, so a short read shows up as a size difference and not as
    // trailing zeros.
    out.resize(size_t(f.gcount()));
    return out;
}

// Replaces whatever the file held, which lets a test put samples of another width into the same
// path.
void WriteBytes(const std::string &path, const void *data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char *>(data), std::streamsize(size));
}

// The overview by its definition, the slow way.
std::vector<double> ReferenceOverview(const double *x, int64_t n) {
    // One value per block of 1024 samples, the minimum for even blocks and the maximum for odd
    // ones; 1025 samples give two values, the second from a single sample. Both extremes start
    // from the block's first sample, so a NaN there would stay, because comparisons with NaN are
    // false. The inputs given to it must therefore be free of NaN.
    std::vector<double> out;
    for (int64_t b = 0; b * 1024 < n; ++b) {
        double lo = x[b * 1024], hi = lo;
        for (int64_t i = b * 1024; i < std::min(n, (b + 1) * 1024); ++i) {
            if (x[i] < lo) lo = x[i];
            if (x[i] > hi) hi = x[i];
        }
        out.push_back(b % 2 == 0 ? lo : hi);
    }
    return out;
}

// A block of n doubles whose untouched pages read as zero without being committed.
struct LazyDoubles {
    explicit LazyDoubles(int64_t n) : n(n) {
        void *m =
            mmap(nullptr, size_t(n) * 8, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        p = m == MAP_FAILED ? nullptr : static_cast<double *>(m);
    }
    ~LazyDoubles() {
        if (p) munmap(p, size_t(n) * 8);
    }
    int64_t n;
    double *p;
};

// Fixture that owns the session record and its directory; signal points into the record and is
// valid only as long as the record is.
class SampleStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_stopFromCall = 0;
        g_stopCalls = 0;
        // mkdtemp writes the final name into this array, so it has to be writable and cannot be a
        // pointer to a literal.
        char tmpl[] = "/tmp/zarvik_store_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        record.reset(new SessionRecord());
        record->Magic = kSessionMagic;
        for (int v = 0; v < 3; ++v) record->Config.Timebases[v] = DefaultTimebase(v);
        record->Config.SampleWidth = 8;
        // The signal's file paths are built from this directory and the signal's name when its
        // storage is created, so both are set before any test calls CreateSignalStorage.
        record->WorkingDirectory = dir;
        signal = &record->Signals[0][0];
        signal->Name = "C1";
    }
    // Runs after a failed assertion in the test body too. The reservation switch takes no record
    // and so outlives this one; without the reset, a later test would get no buffer.
    void TearDown() override {
        DeleteSignalStorage(record.get(), signal);
        SetSampleBufferReservationFailure(false);
        fs::remove_all(dir);
    }
    std::string Path(const std::string &name) const { return dir + "/" + name; }

    std::string dir;
    std::unique_ptr<SessionRecord> record;
    SignalRecord *signal = nullptr;
};

// ---- Storage of a signal ----

TEST_F(SampleStoreTest, CreateFillsPathsAndReservesAZeroedBuffer) {
    // Stale flags are set on purpose, so the checks for 0 below prove that creation clears them.
    signal->Stores[0].Complete = 1;
    signal->Stores[1].HasOverview = 1;
    CreateSignalStorage(record.get(), signal);
    EXPECT_EQ(signal->Stores[0].DataPath, Path("C1.wfm"));
    EXPECT_EQ(signal->Stores[1].DataPath, Path("C1.fft"));
    EXPECT_EQ(signal->Stores[0].OverviewPath, Path("C1_o.wfm"));
    EXPECT_EQ(signal->Stores[1].OverviewPath, Path("C1_o.fft"));
    EXPECT_EQ(signal->Stores[0].Complete, 0);
    EXPECT_EQ(signal->Stores[1].HasOverview, 0);
    double *b = signal->Stores[0].Buffer;
    ASSERT_NE(b, nullptr);
    // First, middle and last sample stand for the whole buffer; reading all of it would touch 64
    // MiB of pages.
    EXPECT_EQ(b[0], 0.0);
    EXPECT_EQ(b[kMem / 2], 0.0);
    EXPECT_EQ(b[kMem - 1], 0.0);
    b[kMem - 1] = 4.5;  // the whole buffer is writable
    EXPECT_EQ(ReadSample(record.get(), signal, 0, kMem - 1), 4.5);
    EXPECT_TRUE(fs::is_empty(dir));  // nothing on disk yet
}

TEST_F(SampleStoreTest, CreateWithoutWorkingDirectoryMakesNoPaths) {
    record->WorkingDirectory.clear();
    CreateSignalStorage(record.get(), signal);
    for (const SampleStore &s : signal->Stores) {
        EXPECT_TRUE(s.DataPath.empty());
        EXPECT_TRUE(s.OverviewPath.empty());
    }
    const double x[3] = {1, 2, 3};
    EXPECT_EQ(WriteSamplesToStore(record.get(), signal->Stores[1].DataPath, signal->Stores[1].OverviewPath, 0, 3, x),
              0);
}

TEST_F(SampleStoreTest, FailedReservationLeavesNoBufferAndReadsZero) {
    // Has to come before the creation, because that is where the buffer is reserved. Creation
    // reports nothing itself; the null Buffer is the sign of failure, and readers must cope with
    // it.
    SetSampleBufferReservationFailure(true);
    CreateSignalStorage(record.get(), signal);
    EXPECT_EQ(signal->Stores[0].Buffer, nullptr);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 0), 0.0);
    DeleteSignalStorage(record.get(), signal);  // nothing to release: no harm
}

TEST_F(SampleStoreTest, DeleteRemovesTheFourFilesAndTheBuffer) {
    CreateSignalStorage(record.get(), signal);
    // Creation puts nothing on disk, so the four files are made by hand to give the deletion
    // something to remove.
    for (SampleStore &s : signal->Stores) {
        WriteBytes(s.DataPath, "x", 1);
        WriteBytes(s.OverviewPath, "y", 1);
        s.Complete = 1;
        s.HasOverview = 1;
    }
    WriteBytes(Path("C2.wfm"), "z", 1);  // another signal's file stays
    DeleteSignalStorage(record.get(), signal);
    for (const SampleStore &s : signal->Stores) {
        EXPECT_FALSE(fs::exists(s.DataPath));
        EXPECT_FALSE(fs::exists(s.OverviewPath));
        EXPECT_EQ(s.Complete, 0);
        EXPECT_EQ(s.HasOverview, 0);
    }
    EXPECT_EQ(signal->Stores[0].Buffer, nullptr);
    EXPECT_TRUE(fs::exists(Path("C2.wfm")));
    // Never written, or deleted already: silent.
    DeleteSignalStorage(record.get(), signal);
    SignalRecord fresh;
    DeleteSignalStorage(record.get(), &fresh);
}

// ---- Overview ----

TEST_F(SampleStoreTest, OverviewAlternatesMinimumAndMaximum) {
    std::vector<double> rising(2048);
    for (int i = 0; i < 2048; ++i) rising[i] = i;
    // Only two of the four slots should be filled: block 0 gives its minimum 0, block 1 (1024 to
    // 2047) its maximum 2047. The -1 left in the third slot shows that nothing is written past the
    // returned count.
    double out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(BuildOverview(record.get(), rising.data(), 2048, out), 2);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 2047.0);
    EXPECT_EQ(out[2], -1.0);

    // Blocks of noise with a short last block: the definition, value by value.
    for (int64_t n : {int64_t{1}, int64_t{1023}, int64_t{1025}, int64_t{5000}}) {
        std::vector<double> x(static_cast<size_t>(n));
        uint32_t s = 7;
        // A fixed seed makes the noise repeatable. The unsigned product wraps modulo 2^32, the
        // signed cast yields both signs, and the division keeps the values within about 2147.5 of
        // zero.
        for (double &v : x) v = double(int32_t(s = s * 1664525u + 1013904223u)) / 1e6;
        std::vector<double> got(static_cast<size_t>(OverviewCount(n)));
        EXPECT_EQ(BuildOverview(record.get(), x.data(), n, got.data()), OverviewCount(n)) << n;
        EXPECT_EQ(got, ReferenceOverview(x.data(), n)) << n;
    }
    EXPECT_EQ(BuildOverview(record.get(), rising.data(), 0, out), 0);

    // Unmeasurable samples are passed over; a block of nothing else gives NaN.
    std::vector<double> gaps(1025, std::nan(""));
    // Block 0 holds just these two numbers among NaNs, so its minimum is -1. Block 1 is sample
    // 1024 alone, a NaN, and has no number to report.
    gaps[3] = 2.0;
    gaps[700] = -1.0;
    EXPECT_EQ(BuildOverview(record.get(), gaps.data(), 1025, out), 2);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_TRUE(std::isnan(out[1]));
}

// ---- Writing a store ----

TEST_F(SampleStoreTest, RecordOfBufferLengthIsWrittenWithoutOverview) {
    std::vector<double> x(static_cast<size_t>(kMem));
    // Values repeat every 977 samples, which is out of step with the 1024-sample blocks, so
    // misplaced blocks or chunks would show in the byte comparison.
    for (int64_t i = 0; i < kMem; ++i) x[size_t(i)] = double(i % 977) - 400.0;
    WriteBytes(Path("C1_o.fft"), "old", 3);
    // The limit is inclusive: exactly kMem samples owe no overview, while one sample more does, as
    // the next test shows.
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("C1.fft"), Path("C1_o.fft"), 0, kMem, x.data()), 1);
    EXPECT_EQ(ReadBytes(Path("C1.fft")), LeDoubles(x));
    EXPECT_EQ(ReadBytes(Path("C1_o.fft")).size(), 3u);  // no overview owed: left as it was
    EXPECT_EQ(g_stopCalls, 1);                          // one chunk, one stop check
}

TEST_F(SampleStoreTest, LongerRecordGetsAnOverviewEndingInASingleSampleBlock) {
    // 8,388,609 samples are 8192 full blocks and one sample over. That sample forms block 8192, so
    // the overview has 8193 values.
    const int64_t n = kMem + 1;
    std::vector<double> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) x[size_t(i)] = std::sin(double(i) * 0.001) * 3.0;
    x[size_t(n - 1)] = -7.25;  // alone in the last block, which is even: its minimum
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("M1.wfm"), Path("M1_o.wfm"), 0, n, x.data()), 1);
    EXPECT_EQ(ReadBytes(Path("M1.wfm")), LeDoubles(x));
    const std::vector<double> overview = ReferenceOverview(x.data(), n);
    ASSERT_EQ(overview.size(), 8193u);
    EXPECT_EQ(overview.back(), -7.25);
    EXPECT_EQ(ReadBytes(Path("M1_o.wfm")), LeDoubles(overview));
}

TEST_F(SampleStoreTest, RewriteKeepsTheFileLengthAndWritesAtStart) {
    const std::vector<double> first = {1, 2, 3, 4, 5, 6};
    const std::vector<double> second = {-1, -2};
    ASSERT_EQ(WriteSamplesToStore(record.get(), Path("F1.fft"), Path("F1_o.fft"), 0, 6, first.data()), 1);
    // Samples 3 and 4 are replaced and the 6 behind them survives, so an existing file must be
    // opened without truncating it.
    ASSERT_EQ(WriteSamplesToStore(record.get(), Path("F1.fft"), Path("F1_o.fft"), 3, 2, second.data()), 1);
    EXPECT_EQ(ReadBytes(Path("F1.fft")), LeDoubles({1, 2, 3, -1, -2, 6}));
    // Zero samples count as success even with a null source, and the file keeps its 6 * 8 = 48
    // bytes.
    ASSERT_EQ(WriteSamplesToStore(record.get(), Path("F1.fft"), Path("F1_o.fft"), 0, 0, nullptr), 1);
    EXPECT_EQ(ReadBytes(Path("F1.fft")).size(), 48u);
}

TEST_F(SampleStoreTest, StopAfterTheFirstChunkKeepsItsSamplesAndOverview) {
    const int64_t n = 20000000;
    LazyDoubles x(n);
    ASSERT_NE(x.p, nullptr);
    // Only the first chunk is filled, since the write should end there; the rest stays uncommitted
    // zero pages.
    for (int64_t i = 0; i < kMem; ++i) x.p[i] = double(i);
    // The very first check reports a stop, yet a full chunk is expected on disk, so the check
    // comes after a chunk has been written. The result is 0, but the overview still covers the
    // 8192 blocks that were stored.
    g_stopFromCall = 1;
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("C1.wfm"), Path("C1_o.wfm"), 0, n, x.p), 0);
    EXPECT_EQ(fs::file_size(Path("C1.wfm")), uint64_t(kMem) * 8);
    const std::vector<double> overview = ReferenceOverview(x.p, kMem);
    ASSERT_EQ(overview.size(), 8192u);
    EXPECT_EQ(ReadBytes(Path("C1_o.wfm")), LeDoubles(overview));
}

TEST_F(SampleStoreTest, WriteFailsWhenFilesCannotBeMade) {
    const double x[2] = {1, 2};
    // The directory "gone" is not there, and opening a file does not create its parent. An empty
    // path and a negative start must fail in the same way.
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("gone/C1.fft"), Path("gone/C1_o.fft"), 0, 2, x), 0);
    EXPECT_EQ(WriteSamplesToStore(record.get(), "", "", 0, 2, x), 0);
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("C1.fft"), Path("C1_o.fft"), -1, 2, x), 0);

    // The overview owed cannot be made: the samples are written, the result says incomplete.
    const int64_t n = kMem + 1024;
    LazyDoubles big(n);
    ASSERT_NE(big.p, nullptr);
    big.p[n - 1] = 9.0;
    EXPECT_EQ(WriteSamplesToStore(record.get(), Path("C1.wfm"), Path("gone/C1_o.wfm"), 0, n, big.p), 0);
    EXPECT_EQ(fs::file_size(Path("C1.wfm")), uint64_t(n) * 8);
}

// ---- Conversion and copying ----

TEST_F(SampleStoreTest, ConversionWidensFloatsAndScalesSignedBytes) {
    struct Case {
        int32_t widthIn;
        std::vector<uint8_t> raw;
        double gain, offset;
        std::vector<double> expected;
    };
    // Packs floats as raw bytes so that both input widths can share one case table.
    auto floats = [](std::vector<float> v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    // Gain and offset apply to width 1 only. The byte 100 becomes 100 * 0.001 - 2.5 = -2.4, and
    // 0x80 is read as -128 and gives -2.628; the floats come out unscaled although the same gain
    // and offset are passed.
    const Case cases[] = {
        {4, floats({1.5f, -0.25f, 3e10f}), 0.001, -2.5, {1.5, -0.25, double(3e10f)}},
        {1, {100, 0x80, 0x7F, 0xFF, 0}, 0.001, -2.5, {0.1 - 2.5, -0.128 - 2.5, 0.127 - 2.5, -0.001 - 2.5, -2.5}},
        {1, {3}, 2.0, 0.0, {6.0}},
    };
    for (const Case &k : cases) {
        const size_t n = k.expected.size();
        // The conversion works in place, so the buffer has room for n doubles while the raw
        // samples fill only its first bytes. Three floats take 12 of 24 bytes, and the first
        // double written covers two of them, so raw values must not be overwritten before they are
        // read.
        std::vector<double> buf(n, 0.0);
        std::memcpy(buf.data(), k.raw.data(), k.raw.size());
        EXPECT_EQ(ConvertSampleBlock(int64_t(n), buf.data(), k.widthIn, 8, k.gain, k.offset), 1);
        for (size_t i = 0; i < n; ++i) EXPECT_NEAR(buf[i], k.expected[i], 1e-12) << "width " << k.widthIn << " #" << i;
    }
    // Pairs that are not conversions into doubles leave the buffer alone.
    std::vector<double> keep = {1.0, 2.0};
    // Gain 2 and offset 1 would visibly change the values, so an unchanged buffer proves that the
    // refusal happens before any sample is touched.
    EXPECT_EQ(ConvertSampleBlock(2, keep.data(), 8, 8, 2.0, 1.0), 0);
    EXPECT_EQ(ConvertSampleBlock(2, keep.data(), 8, 4, 2.0, 1.0), 0);
    EXPECT_EQ(keep, (std::vector<double>{1.0, 2.0}));
}

// Adds a file-to-file copy to the fixture, with outputs under fixed names that the tests read
// back.
class CopyTest : public SampleStoreTest {
protected:
    // Copies from file in (positioned at skip bytes) into out.wfm (and out_o.wfm when overview).
    int32_t Copy(const std::string &in, long skip, int64_t n, int32_t wIn, int32_t wOut, double gain, double offset,
                 bool overview) {
        FILE *fi = fopen(in.c_str(), "rb");
        // Opening with "wb" empties the outputs at each call, so a test can copy several times
        // without seeing the earlier result.
        FILE *fo = fopen(Path("out.wfm").c_str(), "wb");
        FILE *fv = overview ? fopen(Path("out_o.wfm").c_str(), "wb") : nullptr;
        // ASSERT macros need a function that returns void, so this helper has to use EXPECT.
        EXPECT_TRUE(fi && fo && (!overview || fv));
        fseek(fi, skip, SEEK_SET);
        const int32_t r = CopySamples(record.get(), n, wIn, fi, wOut, fo, gain, offset, fv);
        // The streams are closed before returning because buffered output may not reach the disk
        // until then, and the tests read the files by path.
        fclose(fi);
        fclose(fo);
        if (fv) fclose(fv);
        return r;
    }
};

TEST_F(CopyTest, CopiesAndConvertsFromTheCurrentPosition) {
    const std::vector<double> d = {0.5, -1.0, 2.25, 1e300};
    std::vector<uint8_t> file = {0xEE, 0xEE, 0xEE, 0xEE};  // a header the reader skipped
    const std::vector<uint8_t> body = LeDoubles(d);
    file.insert(file.end(), body.begin(), body.end());
    WriteBytes(Path("in8"), file.data(), file.size());
    EXPECT_EQ(Copy(Path("in8"), 4, 4, 8, 8, 3.0, 1.0, true), 1);
    EXPECT_EQ(ReadBytes(Path("out.wfm")), body);                 // gain and offset ignored
    EXPECT_EQ(ReadBytes(Path("out_o.wfm")), LeDoubles({-1.0}));  // one even block: its minimum

    const int8_t bytes[3] = {-128, 0, 127};
    WriteBytes(Path("in1"), bytes, 3);
    EXPECT_EQ(Copy(Path("in1"), 0, 3, 1, 8, 0.01, 1.0, false), 1);
    EXPECT_EQ(ReadBytes(Path("out.wfm")), LeDoubles({-0.28, 1.0, 2.27}));

    const float floats[2] = {0.1f, -8.5f};
    WriteBytes(Path("in4"), floats, 8);
    EXPECT_EQ(Copy(Path("in4"), 0, 2, 4, 8, 0.01, 1.0, false), 1);
    EXPECT_EQ(ReadBytes(Path("out.wfm")), LeDoubles({double(0.1f), -8.5}));
}

TEST_F(CopyTest, ShortInputStopsAndRefusedWidthsFail) {
    const std::vector<uint8_t> body = LeDoubles({1, 2, 3});
    WriteBytes(Path("in8"), body.data(), body.size());
    EXPECT_EQ(Copy(Path("in8"), 0, 5, 8, 8, 1.0, 0.0, true), 0);
    EXPECT_EQ(ReadBytes(Path("out.wfm")), body);        // what was there is copied
    EXPECT_TRUE(ReadBytes(Path("out_o.wfm")).empty());  // an incomplete copy gets no overview

    for (auto [wIn, wOut] : {std::pair{8, 4}, std::pair{4, 1}, std::pair{2, 8}, std::pair{8, 0}}) {
        EXPECT_EQ(Copy(Path("in8"), 0, 3, wIn, wOut, 1.0, 0.0, false), 0) << wIn << "->" << wOut;
        EXPECT_TRUE(ReadBytes(Path("out.wfm")).empty());
    }
    EXPECT_EQ(CopySamples(record.get(), 1, 8, nullptr, 8, nullptr, 1.0, 0.0, nullptr), 0);
}

TEST_F(CopyTest, StopDuringALongCopyWritesNoOverview) {
    // A width-1 file of one sample more than a chunk: the stop comes after the first chunk.
    std::vector<int8_t> raw(static_cast<size_t>(kMem + 1));
    // Gives -100 to 99, which fits a signed byte. The subtraction is unsigned and wraps for
    // remainders below 100, but narrowing keeps the low eight bits, so 0 still becomes -100.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = int8_t(i % 200 - 100);
    WriteBytes(Path("in1"), raw.data(), raw.size());
    g_stopFromCall = 1;
    // Unlike a stopped write to a store, a stopped copy leaves the overview file empty while the
    // first chunk of samples stays.
    EXPECT_EQ(Copy(Path("in1"), 0, kMem + 1, 1, 8, 1.0, 0.0, true), 0);
    EXPECT_EQ(fs::file_size(Path("out.wfm")), uint64_t(kMem) * 8);
    EXPECT_EQ(fs::file_size(Path("out_o.wfm")), 0u);

    // Without the stop the same copy completes with the overview of the whole record.
    g_stopFromCall = 0;
    EXPECT_EQ(Copy(Path("in1"), 0, kMem + 1, 1, 8, 1.0, 0.0, true), 1);
    // With gain 1 and offset 0 the copied doubles equal the raw bytes, so the reference can be
    // computed straight from them.
    std::vector<double> as(raw.begin(), raw.end());
    EXPECT_EQ(ReadBytes(Path("out_o.wfm")), LeDoubles(ReferenceOverview(as.data(), kMem + 1)));
}

// ---- Positioning and single samples ----

TEST_F(SampleStoreTest, SeekPositionsOnceAndReportsFailure) {
    WriteBytes(Path("s"), "0123456789abcdefghij", 20);
    FILE *f = fopen(Path("s").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    struct Case {
        int32_t width;
        int64_t index;
        int32_t result;
        long position;
    };
    const Case cases[] = {
        {8, 2, 0, 16},   {4, 3, 0, 12},
        {1, 7, 0, 7},    {0, 1, 0, 8},  // no width yet: doubles
        {8, -1, -1, -1}, {8, INT64_MAX / 4, -1, -1},
    };
    for (const Case &k : cases) {
        record->Config.SampleWidth = k.width;
        fseek(f, 5, SEEK_SET);
        EXPECT_EQ(SeekSample(record.get(), f, k.index), k.result) << k.width << " " << k.index;
        EXPECT_EQ(ftell(f), k.result == 0 ? k.position : 5) << k.width << " " << k.index;
    }
    fclose(f);
    EXPECT_EQ(SeekSample(record.get(), nullptr, 0), -1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE *p = fdopen(fds[0], "rb");
    EXPECT_EQ(SeekSample(record.get(), p, 1), -1);  // a stream that cannot be positioned
    fclose(p);
    close(fds[1]);
}

TEST_F(SampleStoreTest, RecordInMemoryIsReadFromTheBufferOnly) {
    CreateSignalStorage(record.get(), signal);
    signal->Stores[0].Buffer[10] = 3.5;
    // The file holds -9 where the buffer holds 3.5, so the value returned tells which of the two
    // was read.
    const std::vector<uint8_t> other = LeDoubles(std::vector<double>(20, -9.0));
    WriteBytes(signal->Stores[0].DataPath, other.data(), other.size());
    // The record length decides the source: up to kMem samples the buffer serves the read, and
    // beyond that the file does.
    record->Config.Timebases[0].Points = uint32_t(kMem);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 10), 3.5);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, kMem), 0.0);  // beyond the buffer
    EXPECT_EQ(ReadSample(record.get(), signal, 0, -1), 0.0);
    fs::remove(signal->Stores[0].DataPath);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 10), 3.5);
    // A spectrum always lives on file.
    const std::vector<uint8_t> spectrum = LeDoubles({0.0, 0.125});
    WriteBytes(signal->Stores[1].DataPath, spectrum.data(), spectrum.size());
    EXPECT_EQ(ReadSample(record.get(), signal, 1, 1), 0.125);
}

TEST_F(SampleStoreTest, RecordOnFileIsReadByTheSampleType) {
    CreateSignalStorage(record.get(), signal);
    // Twice the limit, so reads go to the file even though the buffer exists.
    record->Config.Timebases[0].Points = uint32_t(kMem) * 2;
    const std::string path = signal->Stores[0].DataPath;
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 0), 0.0);  // no file yet

    const std::vector<uint8_t> doubles = LeDoubles({1.0, -2.5, 7.0});
    WriteBytes(path, doubles.data(), doubles.size());
    // ReadSample sets the width in the session from the sample type before it reads, a side effect
    // that the checks here rely on: type 1 gives 4 and type 2 gives 1.
    record->Config.SampleWidth = 4;  // a stale width: the type decides
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 1), -2.5);
    EXPECT_EQ(record->Config.SampleWidth, 8);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 3), 0.0);  // beyond the file

    const float floats[3] = {0.5f, 6.0f, -1.25f};
    WriteBytes(path, floats, sizeof floats);
    record->Config.SampleType = 1;
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 2), -1.25);
    EXPECT_EQ(record->Config.SampleWidth, 4);

    const int8_t ints[3] = {5, -1, -128};
    WriteBytes(path, ints, sizeof ints);
    record->Config.SampleType = 2;
    // Single bytes come back as plain signed numbers, with no gain or offset applied.
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 1), -1.0);
    EXPECT_EQ(ReadSample(record.get(), signal, 0, 2), -128.0);
    EXPECT_EQ(record->Config.SampleWidth, 1);
}

TEST(SampleStoreMemory, ReallocOrFreeNeverLeavesAStaleBlock) {
    // A null block makes this a first allocation. The text copied in next is 15 characters and a
    // terminator, exactly 16 bytes, and must survive the growth to 1 MiB.
    char *p = static_cast<char *>(ReallocOrFree(nullptr, nullptr, 16));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "fifteen chars..", 16);
    p = static_cast<char *>(ReallocOrFree(nullptr, p, 1 << 20));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "fifteen chars..");
    // A size that cannot be had: the old block is freed (the leak checker would see it otherwise).
    // The address sanitizer's allocator stops the program on such a size instead of failing.
#if defined(__SANITIZE_ADDRESS__)
    std::free(p);
#else
    // On failure the function has already freed the block, so p must not be used or freed
    // afterwards; the other branch makes no such call and frees it itself.
    EXPECT_EQ(ReallocOrFree(nullptr, p, size_t{1} << 62), nullptr);
#endif
}

}  // namespace
