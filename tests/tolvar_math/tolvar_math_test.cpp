// The companion library as a host sees it: loaded with dlopen, its three calls over cases worked
// out by hand, and its file as shipped (exports, dependencies, marker, version block, CRC).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <set>
#include <string>

#include "instrument/companion.h"

namespace {

using AbsFn = int32_t (*)(double, double, double, double *);
using ProcFn = int32_t (*)(double, double, double, double, char *, char *);
using KdnFn = void (*)(double, double, double, double, double, double *, double *);

// Owns one dlopen handle and the three entry points looked up through it. The pointers are valid
// only while the object lives, since the destructor drops the handle. Pass it by reference, as
// ExpectProcTable takes it: a copy would hold the same handle and close it a second time.
class Library {
public:
    Library() {
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call; RTLD_LOCAL
        // keeps the library's names out of the global scope, so they are reached only through this
        // handle.
        handle_ = dlopen(TOLVAR_MATH_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        abs = reinterpret_cast<AbsFn>(dlsym(handle_, "tolvarMath_povCheckValueAbs"));
        proc = reinterpret_cast<ProcFn>(dlsym(handle_, "tolvarMath_povCheckValueProc"));
        kdn = reinterpret_cast<KdnFn>(dlsym(handle_, "tolvarMath_translateKDN"));
    }
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    // dlsym gives null for a name it can't find, so a renamed export turns this false. Tests
    // assert it first because calling a null pointer would crash the whole test binary.
    bool Loaded() const { return handle_ && abs && proc && kdn; }
    AbsFn abs = nullptr;
    ProcFn proc = nullptr;
    KdnFn kdn = nullptr;

private:
    void *handle_ = nullptr;
};

// Returns what the command prints on standard output. The exit status is dropped, and a pipe that
// can't be opened gives an empty string.
std::string RunCommand(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Binary mode and a std::string keep zero bytes and exact length, which the CRC and the byte
// comparisons rely on. A file that can't be opened reads as empty.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t Count(const std::string &bytes, const std::string &what) {
    size_t n = 0;
    // The search resumes one byte after the last hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One call and its expected outcome. In the first row p = 100 * 0.0123 / 10 = 0.123; the tolerance
// 0.15 is 15 steps of 0.01, p is 12 such steps, so the result is 0 and the text shows 0.12.
struct ProcCase {
    const char *what;
    double prcrange, stdval, val, stdprc;
    // 0 is within tolerance, 1 is outside. The verdict can't be read off the text: with a
    // tolerance of 150 a deviation of 12.4 passes, yet its text is ">100.0".
    int32_t result;
    // The padding is part of the expectation, because the texts are compared whole, leading spaces
    // included.
    const char *stdstr, *prcstr;
};

// Deviation p = 100 (val - stdval) / prcrange against a two-digit tolerance m * 10^e.
const ProcCase kProcCases[] = {
    {"e=-2 within", 10, 5, 5.0123, 0.15, 0, "  0.15", "   0.12"},
    {"e=-2 negative", 10, 5, 4.9877, 0.15, 0, "  0.15", "  -0.12"},
    {"n equal to m passes", 100, 0, 0.15, 0.15, 0, "  0.15", "   0.15"},
    {"one step more fails", 100, 0, 0.16, 0.15, 1, "  0.15", "   0.16"},
    {"no deviation", 10, 5, 5, 0.15, 0, "  0.15", "   0.00"},
    {"tiny deviation counts as one", 10, 5, 5 + 1e-9, 0.15, 0, "  0.15", "   0.01"},
    {"tiny deviation, zero tolerance", 10, 5, 5 + 1e-9, 0, 1, "   0.0", "    0.1"},
    {"e=0", 100, 0, 12.4, 15, 0, "    15", "     12"},
    {"e=0 negative", 100, 0, -12.4, 15, 0, "    15", "   -12"},
    {"e=-1", 100, 0, 1.23, 1.5, 0, "   1.5", "    1.2"},
    {"e=-1 negative", 100, 0, -1.23, 1.5, 0, "   1.5", "  -1.2"},
    {"e=-1 below ten", 100, 0, 0.53, 1.5, 0, "   1.5", "    0.5"},
    {"e=-1 below ten negative", 100, 0, -0.53, 1.5, 0, "   1.5", "  -0.5"},
    {"e=-3", 100, 0, 0.0123, 0.015, 0, " 0.015", "  0.012"},
    {"e=-3 negative", 100, 0, -0.0123, 0.015, 0, " 0.015", " -0.012"},
    {"e=-4", 100, 0, 0.00123, 0.0015, 0, "0.0015", " 0.0012"},
    {"e=-4 negative", 100, 0, -0.00123, 0.0015, 0, "0.0015", "-0.0012"},
    {"e=-5", 100, 0, 0.000123, 0.00015, 0, "0.00015", " 0.00012"},
    {"e=-5 negative", 100, 0, -0.000123, 0.00015, 0, "0.00015", "-0.00012"},
    {"e below -5", 100, 0, 0.0000123, 0.000015, 0, "1.5e-05", "1.2e-05"},
    {"e below -5 negative", 100, 0, -0.0000123, 0.000015, 0, "1.5e-05", "-1.2e-05"},
    {"tolerance of e=1", 100, 0, 12.4, 150, 0, "1.5e+02", ">100.0"},
    {"150 % of range", 10, 0, 15, 1.5, 1, "   1.5", ">100.0"},
    {"150 % of range negative", 10, 0, -15, 1.5, 1, "   1.5", "> -100.0"},
    {"zero range", 0, 5, 6, 0.15, 1, "  0.15", ">100.0"},
    {"zero range negative", 0, 5, 4, 0.15, 1, "  0.15", "> -100.0"},
    {"carry to 100 within", 100, 0, 0.0994, 0.0999, 0, "  0.10", "  0.099"},
    {"carry to 100 outside", 100, 0, 0.1012, 0.0999, 1, "  0.10", "   0.10"},
    {"counter near 2^31", 100, 0, 214748364.5, 1.5, 1, "   1.5", ">100.0"},
    {"deviation not a number", 10, 5, kNaN, 0.15, 1, "  0.15", ">100.0"},
    {"tolerance not a number", 10, 5, 5, kNaN, 1, "   0.0", "    0.0"},
    {"negative tolerance", 10, 5, 5, -0.15, 1, "  0.15", "   0.00"},
};

// Shared by the plain test and the locale test, so both demand exactly the same texts.
void ExpectProcTable(const Library &lib) {
    for (const ProcCase &c : kProcCases) {
        // The longest expected text, such as "> -100.0", has 8 characters and a terminator, so it
        // fits in 10 bytes. The preset word makes a call that writes nothing fail the comparison.
        char stdstr[10] = "garbage", prcstr[10] = "garbage";
        EXPECT_EQ(lib.proc(c.prcrange, c.stdval, c.val, c.stdprc, stdstr, prcstr), c.result) << c.what;
        EXPECT_STREQ(stdstr, c.stdstr) << c.what;
        EXPECT_STREQ(prcstr, c.prcstr) << c.what;
        // Without text buffers the result is the same.
        EXPECT_EQ(lib.proc(c.prcrange, c.stdval, c.val, c.stdprc, nullptr, nullptr), c.result) << c.what;
    }
}

TEST(CompanionLibrary, PercentCheckTable) {
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ExpectProcTable(lib);
}

TEST(CompanionLibrary, TextsDoNotFollowTheHostLocale) {
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    const char *previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // Where the locale is not installed, compile it from the machine's locale sources.
    const auto localeDir = std::filesystem::temp_directory_path() / ("zarvik-locale-" + std::to_string(getpid()));
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
        std::filesystem::create_directories(localeDir);
        const std::string make =
            "localedef -i ru_RU -f UTF-8 \"" + (localeDir / "ru_RU.UTF-8").string() + "\" 2>/dev/null";
        if (std::system(make.c_str()) == 0) setenv("LOCPATH", localeDir.c_str(), 1);
    }
    const bool russian = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    if (!russian) {
        std::filesystem::remove_all(localeDir);
        GTEST_SKIP() << "ru_RU.UTF-8 is not available";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the host's own texts do follow the locale
    ExpectProcTable(lib);
    double delta = -1;
    EXPECT_EQ(lib.abs(1.0000004, 1.0, 0.0, &delta), 0);
    EXPECT_EQ(lib.abs(1.0000006, 1.0, 0.0, &delta), 1);
    std::setlocale(LC_ALL, saved.c_str());
    std::filesystem::remove_all(localeDir);
}

TEST(CompanionLibrary, AbsoluteCheck) {
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    struct {
        double value, stdvalue, stddelta;
        int32_t result;
        double delta;
    } cases[] = {
        {1.0000004, 1.0, 0.0, 0, 0.0},   // both round to 1.000000
        {1.0000006, 1.0, 0.0, 1, 1e-6},  // 1.000001 against 1.000000
        {1.5, 1.0, 0.5, 0, 0.5},         // on the tolerance
        {1.6, 1.0, 0.5, 1, 0.6},        {-2.0, 2.0, 4.0, 0, 4.0},
    };
    for (const auto &c : cases) {
        double delta = -1;
        EXPECT_EQ(lib.abs(c.value, c.stdvalue, c.stddelta, &delta), c.result) << c.value;
        EXPECT_NEAR(delta, c.delta, 1e-12) << c.value;
        EXPECT_EQ(lib.abs(c.value, c.stdvalue, c.stddelta, nullptr), c.result);
    }
    EXPECT_EQ(lib.abs(kNaN, 1.0, 1.0, nullptr), 1);
    EXPECT_EQ(lib.abs(1.0, 1.0, kNaN, nullptr), 1);
}

TEST(CompanionLibrary, CoefficientProduct) {
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    double k = 0, dn = 0;
    // k = 2 * 3 * 4 * 5 = 120 and dn = 120 * 0.5 = 60. These values are exact in a double, so
    // plain equality is enough.
    lib.kdn(2, 3, 4, 5, 0.5, &k, &dn);
    EXPECT_EQ(k, 120.0);
    EXPECT_EQ(dn, 60.0);
    lib.kdn(2, 3, 4, 5, 0.5, nullptr, &dn);
    EXPECT_EQ(dn, 60.0);
    // Both outputs are optional; with neither given, the call only has to return.
    lib.kdn(2, 3, 4, 5, 0.5, nullptr, nullptr);
}

TEST(CompanionFile, ExportsAndDependencies) {
    const std::string symbols = RunCommand("nm -D --defined-only " TOLVAR_MATH_FILE);
    std::set<std::string> exported;
    std::regex line(R"(^[0-9a-f]+ ([A-Za-z]) (\S+)$)");
    std::smatch m;
    size_t start = 0;
    while (start < symbols.size()) {
        size_t end = symbols.find('\n', start);
        if (end == std::string::npos) end = symbols.size();
        std::string row = symbols.substr(start, end - start);
        if (std::regex_match(row, m, line) && m[1] != "A") exported.insert(m[2]);
        start = end + 1;
    }
    EXPECT_EQ(exported, (std::set<std::string>{"tolvarMath_povCheckValueAbs", "tolvarMath_povCheckValueProc",
                                               "tolvarMath_translateKDN"}));

    const std::string dynamic = RunCommand("objdump -p " TOLVAR_MATH_FILE);
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos);
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos);
    std::regex needed(R"(NEEDED\s+(\S+))");
    for (auto it = std::sregex_iterator(dynamic.begin(), dynamic.end(), needed); it != std::sregex_iterator(); ++it) {
        const std::string lib = (*it)[1];
        EXPECT_TRUE(lib.rfind("libc.so", 0) == 0 || lib.rfind("libm.so", 0) == 0) << lib;
    }
}

// The marker and the version block once each, the stamped date, and a CRC that checks.
void ExpectStampedFile(const std::string &path) {
    const std::string bytes = ReadFile(path);
    // The assertion leaves only this helper; the calling test goes on after it.
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(Count(bytes, EmbeddedCrcMarker), 1u) << path;
    EXPECT_EQ(Count(bytes, "FileVersionBlock:"), 1u) << path;
    // The two start out different, so a check that fills in neither fails the comparison below.
    uint32_t expected = 0, actual = 1, whole = 0;
    EXPECT_EQ(CheckEmbeddedCrc(path, &expected, &actual, &whole), 0) << path;
    EXPECT_EQ(expected, actual);
    // The third value covers the entire file as it stands, the stored digits included.
    EXPECT_EQ(whole, ComputeCrc32(bytes.data(), bytes.size()));

    std::string version, date, time, name;
    EXPECT_EQ(GetFileVersionAndDate(path, &version, &date, &time, &name), 0);
    EXPECT_EQ(version, "1.0");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d-\d\d-\d{4})"))) << date;
    // All zeros is the date in a block that has not been stamped yet.
    EXPECT_NE(date, "00-00-0000");
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d)"))) << time;
    EXPECT_EQ(name, "libtolvar_math.so");
}

TEST(CompanionFile, BuiltAndInstalledFilesCheck) {
    ExpectStampedFile(TOLVAR_MATH_FILE);

    const auto prefix = std::filesystem::temp_directory_path() / ("zarvik-install-" + std::to_string(getpid()));
    const std::string command = "cmake --install \"" ZARVIK_BUILD_DIR "\" --component companion --prefix \"" +
                                prefix.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string installed = (prefix / "bin" / "libtolvar_math.so").string();
    // The installed copy must match byte for byte: an install step that stripped or rewrote it
    // would change bytes covered by the embedded CRC.
    EXPECT_EQ(ReadFile(installed), ReadFile(TOLVAR_MATH_FILE));
    ExpectStampedFile(installed);
    std::filesystem::remove_all(prefix);
}

TEST(CompanionFile, ChangedBytesAreSeen) {
    const std::string original = ReadFile(TOLVAR_MATH_FILE);
    const size_t digits = original.find(EmbeddedCrcMarker) + kEmbeddedCrcMarkerLength;
    // If the marker is absent, find returns npos and the addition wraps round; comparing with the
    // same wrapped sum still recognises that case.
    ASSERT_NE(digits, std::string::npos + kEmbeddedCrcMarkerLength);
    const auto path = std::filesystem::temp_directory_path() / ("zarvik-changed-" + std::to_string(getpid()) + ".so");
    uint32_t expected0 = 0, actual0 = 0;
    ASSERT_EQ(CheckEmbeddedCrc(TOLVAR_MATH_FILE, &expected0, &actual0, nullptr), 0);

    std::string flipped = original;
    // Offset 20 lies beyond the eight digits at offsets 0 to 7. Flipping one bit is certain to
    // change the byte.
    flipped[digits + 20] ^= 0x01;  // a byte after the digits
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is checked.
    std::ofstream(path, std::ios::binary) << flipped;
    uint32_t expected = 0, actual = 0;
    EXPECT_EQ(CheckEmbeddedCrc(path.string(), &expected, &actual, nullptr), 1);
    // Only the computed value moves here, as the stored digits were not touched.
    EXPECT_EQ(expected, expected0);
    EXPECT_NE(actual, actual0);

    std::string digitChanged = original;
    // Picks a digit that differs from the present one whatever that is, so the stored value is
    // sure to change.
    digitChanged[digits] = digitChanged[digits] == '1' ? '2' : '1';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << digitChanged;
    EXPECT_EQ(CheckEmbeddedCrc(path.string(), &expected, &actual, nullptr), 1);
    // The computed value stays the same because the digits are not part of what the embedded CRC
    // covers.
    EXPECT_EQ(actual, actual0);
    EXPECT_NE(expected, expected0);
    std::filesystem::remove(path);
}

TEST(CompanionFile, StampToolRefusesUnfitFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarvik-stamp-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string tool = std::string(ZARVIK_BUILD_DIR) + "/bin/tolvar-stamp";
    const std::string marker = EmbeddedCrcMarker;
    // The terminator is appended separately, since a string built from a literal stops at the
    // first zero byte.
    const std::string block = std::string("FileVersionBlock:FileVersion=1.0;FileDate=00-00-0000;FileTime=00:00") + '\0';
    struct {
        const char *what;
        std::string content;
    } cases[] = {
        {"too short", "tiny"},
        {"no marker", std::string(64, 'x') + block},
        {"marker twice", "head" + marker + "00000000" + '\0' + marker + "00000000" + '\0' + block + "tail"},
        {"no version block", "head" + marker + "00000000" + '\0' + std::string(40, 'y')},
    };
    for (const auto &c : cases) {
        const std::string path = (dir / "f.so").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_NE(std::system(("\"" + tool + "\" \"" + path + "\" 2>/dev/null").c_str()), 0) << c.what;
        // A refusal must also leave the file exactly as it was, with no half-written stamp.
        EXPECT_EQ(ReadFile(path), c.content) << c.what;
    }

    // A fit file gets the date and a CRC that checks; SOURCE_DATE_EPOCH fixes the date.
    const std::string path = (dir / "ok.so").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ("head" + marker + "00000000" + '\0' + block + "tail");
    // 86400 seconds is one day after the epoch, hence 02-01-1970 at 00:00, day before month.
    ASSERT_EQ(std::system(("SOURCE_DATE_EPOCH=86400 \"" + tool + "\" \"" + path + "\"").c_str()), 0);
    std::string version, date, time;
    GetFileVersionAndDate(path, &version, &date, &time, nullptr);
    EXPECT_EQ(date, "02-01-1970");
    EXPECT_EQ(time, "00:00");
    uint32_t expected = 0, actual = 0;
    EXPECT_EQ(CheckEmbeddedCrc(path, &expected, &actual, nullptr), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
