// Saving signals to ".wfm" files and reading them back block by block, on real stores: memory
// buffers and, for deep records, swap files with their overview.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/progress.h"
#include "framework/session.h"
#include "views/sample_store.h"
#include "views/signal_file.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string; nothing fails here, so the mismatch shows
// up in the caller's comparison.
std::string ReadBytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Holds one session record, one scratch directory and the signals built by Signal(), all made
// afresh for a test and torn down after it.
class SignalFiles : public ::testing::Test {
protected:
    SessionRecord *record = nullptr;
    fs::path dir;
    // Owns the signals: Signal() adds each one here, and TearDown deletes its storage and then the
    // record itself.
    std::vector<SignalRecord *> made;

    void SetUp() override {
        record = NewSessionRecord();
        ASSERT_NE(record, nullptr);
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("zarvik-wfm-" + std::to_string(getpid()));
        fs::create_directories(dir);
        record->WorkingDirectory = dir.string();
    }
    void TearDown() override {
        for (SignalRecord *s : made) {
            // For a signal whose storage a test has already deleted, as
            // FailedSaveKeepsTheEarlierFile does, this is the second such call. The session record
            // is passed in, so it has to be freed after this loop.
            DeleteSignalStorage(record, s);
            delete s;
        }
        FreeSessionRecord(record);
        fs::remove_all(dir);
    }
    // A signal with a complete record: sample k = base + k / 1000.
    SignalRecord *Signal(const std::string &name, int64_t points, double interval, double base, double range,
                         uint32_t colour) {
        auto *s = new SignalRecord;
        made.push_back(s);
        s->Name = name;
        s->Range = range;
        s->Colour = colour;
        CreateSignalStorage(record, s);
        SampleStore &store = s->Stores[0];
        // Up to MaxInMemoryPoints the samples go straight into Buffer. A deeper record is built in
        // a temporary vector and written through the two swap file paths instead.
        if (points <= MaxInMemoryPoints) {
            for (int64_t k = 0; k < points; ++k) store.Buffer[k] = base + k / 1000.0;
        } else {
            std::vector<double> samples(points);
            for (int64_t k = 0; k < points; ++k) samples[k] = base + k / 1000.0;
            BeginStage(record, 2, static_cast<uint32_t>(points), "", 0);  // transfers run inside a busy stage
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value.
            EXPECT_EQ(WriteSamplesToStore(record, store.DataPath, store.OverviewPath, 0, points, samples.data()), 1);
            EndStage(record);
            store.HasOverview = 1;
        }
        store.Points = static_cast<uint32_t>(points);
        store.Step = interval;
        // Span is the record's whole duration: 1024 points at 1e-9 give 1.024e-6.
        store.Span = points * interval;
        store.Complete = 1;
        return s;
    }
};

TEST_F(SignalFiles, SaveAndReadBack) {
    const double dt = 1e-9;
    SignalRecord *a = Signal("C1", 1024, dt, 0.0, 5.0, 0xFF0000), *b = Signal("C2", 1024, dt, 1.0, 3.0, 0x00FF00),
                 *c = Signal("M1", 1024, dt, 2.0, 60.0, 0x0000FF);
    const fs::path path = dir / "three.wfm";
    ASSERT_EQ(SaveSignalFile(record, path.string(), {a, b, c}, 1024, dt), 0);
    // A 20-byte header, then per signal a 28-byte block head and 1024 samples of 8 bytes: 24680
    // bytes in all.
    EXPECT_EQ(fs::file_size(path), 20u + 3u * (28u + 8192u));

    SignalFileReader reader;
    ASSERT_EQ(OpenSignalFile(path.string(), 1, &reader), SignalFileOpen::Ok);
    EXPECT_EQ(reader.Header.BlockCount, 3);
    EXPECT_EQ(reader.Header.SampleInterval, 1e-9);
    struct {
        double range;
        uint32_t rangeIndex, colour;
        // Ranges 5.0 and 3.0 share index 6, so the index alone can't give the range back; both
        // values are checked.
        double first;
    } expected[] = {{5.0, 6, 0xFF0000, 0.0}, {3.0, 6, 0x00FF00, 1.0}, {60.0, 9, 0x0000FF, 2.0}};
    for (int k = 0; k < 3; ++k) {
        // The base of -9, range 1 and colour 0 differ from what the file holds, so matching values
        // below must have come from the block.
        SignalRecord *f = Signal("F" + std::to_string(k + 1), 1024, dt, -9, 1, 0);
        // Signal() marks its record complete, so the mark is cleared to show that the read sets
        // it.
        f->Stores[0].Complete = 0;
        ASSERT_EQ(ReadSignalBlock(record, &reader, k, f), 1) << k;
        EXPECT_EQ(f->Range, expected[k].range);
        EXPECT_EQ(f->RangeIndex, expected[k].rangeIndex);
        EXPECT_EQ(f->Colour, expected[k].colour);
        EXPECT_EQ(f->Stores[0].Complete, 1);
        EXPECT_EQ(f->Stores[0].Points, 1024u);
        EXPECT_EQ(f->Stores[0].Buffer[0], expected[k].first);
        // Exact comparison works because 1023 / 1000.0 rounds to the same double as the literal
        // 1.023, and samples are stored as full doubles.
        EXPECT_EQ(f->Stores[0].Buffer[1023], expected[k].first + 1.023);
    }
}

TEST_F(SignalFiles, FailedSaveKeepsTheEarlierFile) {
    const fs::path path = dir / "kept.wfm";
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // the save starts.
    std::ofstream(path, std::ios::binary) << "earlier contents";
    SignalRecord *good = Signal("C1", 1024, 1e-9, 0, 1, 1);
    SignalRecord *broken = Signal("C2", 1024, 1e-9, 0, 1, 2);
    DeleteSignalStorage(record, broken);  // no memory buffer any more
    // The good signal comes first, so a save that writes block by block would already have
    // produced output on reaching the broken one.
    EXPECT_EQ(SaveSignalFile(record, path.string(), {good, broken}, 1024, 1e-9), -1);
    EXPECT_EQ(ReadBytes(path), "earlier contents");
    int files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);  // no temporary file left behind

    EXPECT_EQ(SaveSignalFile(record, (dir / "no-such-dir" / "x.wfm").string(), {good}, 1024, 1e-9), -1);
    EXPECT_FALSE(SignalHasRecord(broken, 1024, 1e-9));
    // The signal matches on both point count and interval; the next two checks change one of them
    // at a time.
    EXPECT_TRUE(SignalHasRecord(good, 1024, 1e-9));
    EXPECT_FALSE(SignalHasRecord(good, 2048, 1e-9));
    EXPECT_FALSE(SignalHasRecord(good, 1024, 2e-9));
}

TEST_F(SignalFiles, RefusedAndShortFiles) {
    SignalFileReader reader;
    std::ofstream(dir / "empty.wfm", std::ios::binary);
    EXPECT_EQ(OpenSignalFile((dir / "empty.wfm").string(), 1, &reader), SignalFileOpen::Empty);
    std::ofstream(dir / "junk.wfm", std::ios::binary) << std::string(100, 'x');
    EXPECT_EQ(OpenSignalFile((dir / "junk.wfm").string(), 1, &reader), SignalFileOpen::Invalid);
    EXPECT_EQ(OpenSignalFile((dir / "missing.wfm").string(), 1, &reader), SignalFileOpen::CannotOpen);

    SignalRecord *a = Signal("C1", 1024, 1e-9, 0, 1, 1), *b = Signal("C2", 1024, 1e-9, 0, 1, 1);
    const fs::path path = dir / "cut.wfm";
    ASSERT_EQ(SaveSignalFile(record, path.string(), {a, b}, 1024, 1e-9), 0);
    // A header that promises more than the file holds is refused before any block is read.
    fs::resize_file(path, fs::file_size(path) - 8);  // the second block loses its last sample
    EXPECT_EQ(OpenSignalFile(path.string(), 1, &reader), SignalFileOpen::Truncated);
    EXPECT_EQ(reader.Header.BlockCount, 2);
    EXPECT_EQ(reader.File, nullptr);
    // A file cut after it was opened: the short block is not taken.
    fs::resize_file(path, fs::file_size(path) + 8);
    ASSERT_EQ(OpenSignalFile(path.string(), 1, &reader), SignalFileOpen::Ok);
    fs::resize_file(path, fs::file_size(path) - 8);
    SignalRecord *f1 = Signal("F1", 1024, 1e-9, 0, 1, 1), *f2 = Signal("F2", 1024, 1e-9, 0, 1, 1);
    f2->Stores[0].Complete = 0;
    EXPECT_EQ(ReadSignalBlock(record, &reader, 0, f1), 1);
    EXPECT_EQ(ReadSignalBlock(record, &reader, 1, f2), 0);
    EXPECT_EQ(f2->Stores[0].Complete, 0);
}

TEST_F(SignalFiles, DeepRecordThroughSwapFiles) {
    const int64_t n = 16777216;
    SignalRecord *deep = Signal("C1", n, 1e-9, 0.5, 2.5, 0x123456);
    const fs::path path = dir / "deep.wfm";
    ASSERT_EQ(SaveSignalFile(record, path.string(), {deep}, static_cast<int32_t>(n), 1e-9), 0);
    EXPECT_EQ(fs::file_size(path), 20u + 28u + static_cast<uint64_t>(n) * 8u);
    SignalFileReader reader;
    ASSERT_EQ(OpenSignalFile(path.string(), 1, &reader), SignalFileOpen::Ok);
    // The target starts as a 1024-point signal in memory, so the read itself has to give it the
    // file-backed store for the 16777216 points.
    SignalRecord *f = Signal("F1", 1024, 1e-9, 0, 1, 0);
    ASSERT_EQ(ReadSignalBlock(record, &reader, 0, f), 1);
    EXPECT_EQ(f->Stores[0].HasOverview, 1);
    EXPECT_EQ(fs::file_size(f->Stores[0].DataPath), static_cast<uint64_t>(n) * 8u);
    // The size check above rules out a match between two files that both failed to open.
    EXPECT_EQ(ReadBytes(f->Stores[0].DataPath), ReadBytes(deep->Stores[0].DataPath));
    EXPECT_EQ(ReadBytes(f->Stores[0].OverviewPath), ReadBytes(deep->Stores[0].OverviewPath));
    EXPECT_EQ(f->RangeIndex, 5u);  // 2.5 V
}

}  // namespace
