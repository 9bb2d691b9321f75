// The simulated module's channel tests measure through its model: the built-in source on the
// connection given and through the input's cable, the live calibration image, the trigger
// comparator; and they report progress once per range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/sim/sim_fixture.h"

namespace {

struct Progress {
    int calls = 0;
    int32_t last = 0, total = 0;
    int cancelAt = 0;  // 0: never
};
int32_t Count(uint32_t, void *user, int32_t total, int32_t done) {
    auto *p = static_cast<Progress *>(user);
    ++p->calls;
    EXPECT_GT(done, p->last);
    p->last = done;
    p->total = total;
    return p->cancelAt && p->calls >= p->cancelAt ? TOLVAR_STATUS_CANCEL_READ : 0;
}

class SimChannelTests : public SimBench {
protected:
    int32_t Test(int16_t test, int16_t input, int16_t range, int16_t connection, Progress *progress = nullptr) {
        text[0] = '\0';
        return tolvar_testCH(vi, test, input, range, connection, 1024e-9, 1e-9, text, progress ? Count : nullptr,
                             progress);
    }
    uint8_t *Image() {
        void *p = nullptr;
        int32_t size = 0;
        EXPECT_EQ(tolvar_dataRPZU_Q(vi, &p, &size), 0);
        return static_cast<uint8_t *>(p);
    }
    char text[256] = {};
};

TEST_F(SimChannelTests, AllThreeTestsPassOnEveryRangeOfAFactoryModule) {
    Open();
    for (int16_t input : {0, 1})
        for (int16_t test : {1, 2, 4}) {
            Progress p;
            EXPECT_EQ(Test(test, input, 10, input, &p), 0) << test << "/" << input << ": " << text;
            EXPECT_EQ(p.calls, 10);
            EXPECT_EQ(p.total, 10 * 1024);
            EXPECT_EQ(p.last, 10 * 1024);
        }
    // "All" as the connection reaches every input too.
    EXPECT_EQ(Test(1, 1, 10, 3), 0) << text;
    EXPECT_EQ(std::string(text), "Проверка диапазонов: норма");
}

TEST_F(SimChannelTests, TheSourceMustReachTheInput) {
    struct Case {
        const char *name;
        int16_t test, input, connection;
        bool cable1, cable2, fault;
    };
    const Case cases[] = {
        {"source on the other input", 1, 0, 1, true, true, false},
        {"source on the output only", 1, 1, 2, true, true, false},
        {"cable 1 off", 1, 0, 0, false, true, false},
        {"cable 2 off", 4, 1, 1, true, false, false},
        {"faulty source", 1, 0, 0, true, true, true},
        {"faulty source, synchronisation", 4, 0, 3, true, true, true},
    };
    for (const Case &c : cases) {
        bench = sim::DefaultBench();
        sim::ModuleSpec &m = bench.carriers[0].modules[0];
        m.cable[0] = c.cable1;
        m.cable[1] = c.cable2;
        m.generatorFault = c.fault;
        Open();
        EXPECT_EQ(Test(c.test, c.input, 4, c.connection), TOLVAR_STATUS_SELFTEST_NOTE) << c.name;
        EXPECT_NE(std::string(text).find("канал " + std::to_string(c.input + 1)), std::string::npos) << text;
        EXPECT_NE(std::string(text).find("1 В"), std::string::npos) << text;
    }
}

TEST_F(SimChannelTests, ARangeWhoseLiveCalibrationIsOffFailsAlone) {
    Open();
    // The offset factor of input 1 on the 2.5 V range (element 5 of input 0, 1 MOhm) 5 % high.
    uint8_t *image = Image();
    const int offset = 0x260 + 8 * (0 * 20 + 5 * 2 + 0);
    double k = 0;
    std::memcpy(&k, image + offset, 8);
    k *= 1.05;
    std::memcpy(image + offset, &k, 8);
    EXPECT_EQ(Test(2, 0, 10, 0), TOLVAR_STATUS_SELFTEST_NOTE);
    const std::string found = text;
    const size_t list = found.find("погрешность ");
    ASSERT_NE(list, std::string::npos) << found;
    // That range only, about 2.5 % off (half the range's offset, 5 % too far).
    EXPECT_EQ(found.substr(list + std::strlen("погрешность "), 11), "2.5 В: 2.4") << found;
    EXPECT_EQ(found.find(", ", list), std::string::npos) << found;
    EXPECT_EQ(Test(1, 0, 10, 0), 0) << text;  // the gain is right
    EXPECT_EQ(Test(2, 1, 10, 1), 0) << text;  // the other input is right

    // The trigger comparator's zero code far off on the 10 V range of input 2.
    const int comparator = 0x580 + 2 * (1 * 20 + 7 * 2);
    image[comparator] = 0;
    image[comparator + 1] = 0;
    EXPECT_EQ(Test(4, 1, 10, 1), TOLVAR_STATUS_SELFTEST_NOTE);
    EXPECT_NE(std::string(text).find("10 В: нет запуска"), std::string::npos) << text;
}

TEST_F(SimChannelTests, ACancelFromTheCallbackEndsTheTestAndLeavesTheModuleAsItWas) {
    bench.carriers[0].modules[0].input[0] = {sim::Shape::Dc, 0.0, 1e6, 0.3, 0.5};
    Open();
    Time(1e-9, 1024, 0);
    Input(0, 2.5, 0.5);
    ASSERT_EQ(tolvar_config(vi), 0);
    const double before = Mean(Acquire(0, 1024));
    Progress p;
    p.cancelAt = 3;
    EXPECT_EQ(Test(1, 0, 10, 0, &p), TOLVAR_STATUS_CANCEL_READ);
    EXPECT_EQ(p.calls, 3);
    const double after = Mean(Acquire(0, 1024));
    EXPECT_NEAR(before, 0.8, 0.01);     // the bench's 0.3 V on the offset of 0.5 V
    EXPECT_NEAR(after, before, 0.005);  // no source left on the input, its range and offset kept
}

TEST_F(SimChannelTests, AFaultySourceGivesNothingToAnAcquisition) {
    bench.carriers[0].modules[0].generatorFault = true;
    Open();
    Time(1e-9, 1024, 0);
    Input(0, 1.0);
    const double volts = 0.5;
    ASSERT_EQ(tolvar_setGenerator(vi, 0, 1, 0, 1, &volts, 1e7), 0);
    EXPECT_NEAR(Mean(Acquire(0, 1024)), 0.0, 0.005);
}

}  // namespace
