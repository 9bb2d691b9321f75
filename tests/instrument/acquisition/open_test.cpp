#include <cstring>

#include "drivers/tolvar_32.h"
#include "drivers/visa.h"
#include "fixture.h"
#include "instrument/calibration_image.h"
#include "instrument/entry.h"
#include "instrument/visa_binding.h"

namespace {

using Names = std::vector<std::string>;

class Opening : public ::testing::Test {
protected:
    ViSession carrier = 0;
    void SetUp() override {
        fake::Reset();
        ClearPopupHistory();
        SetPopupHook([](const UiPopup &) { return UiPopupAnswer{}; });
        ASSERT_EQ(test_support::OpenSimulatedCarrier(&carrier), VI_SUCCESS);
    }
    void TearDown() override {
        SetPopupHook(nullptr);
        SetSessionAllocationFailure(false);
    }
};

TEST_F(Opening, FailedConnectClosesTheNewSession) {
    fake::QueueStatus("tolvar_connect", {TOLVAR_ERROR_NOT_CONNECTED});
    void *handle = nullptr;
    EXPECT_EQ(EntryInit(carrier, 1, 1, 0, &handle), TOLVAR_ERROR_NOT_CONNECTED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(fake::Names(), (Names{"pelkor_m_type_q", "tolvar_init", "tolvar_connect", "tolvar_close"}));
    const std::string session = fake::CallsOf("tolvar_connect")[0].args[0];
    EXPECT_EQ(fake::CallsOf("tolvar_close")[0].args[0], session);
    EXPECT_EQ(fake::CallsOf("tolvar_init")[0].Text(), "tolvar_init(\"SIM0::1::INSTR\", 1, 0, out) -> vi=256 = 0");
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(Opening, SlotQueryStatusesAndEmptyPositions) {
    struct Case {
        int32_t status;
        double present, type;
        int32_t expected;
    };
    const Case cases[] = {
        {static_cast<int32_t>(0xBFFD0002), 1, 45, static_cast<int32_t>(0xBFFD0002)},
        {0, 0, 45, 0},
        {3, 1, 17, 3},
    };
    for (const Case &c : cases) {
        fake::Reset();
        fake::QueueStatus("pelkor_m_type_q", {c.status});
        fake::QueueValue("pelkor_m_type_q", "present", {c.present});
        fake::QueueValue("pelkor_m_type_q", "type", {c.type});
        void *handle = reinterpret_cast<void *>(intptr_t{3});
        EXPECT_EQ(EntryInit(carrier, 2, 0, 0, &handle), c.expected);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(fake::Names(), Names{"pelkor_m_type_q"});
    }
    // A warning of the open does not stop it.
    fake::Reset();
    fake::QueueStatus("tolvar_init", {7});
    void *handle = nullptr;
    EXPECT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
    EXPECT_EQ(EntryClose(&handle), 0);
}

TEST_F(Opening, AllocationFailureClosesTheSessionAndReturnsFour) {
    SetSessionAllocationFailure(true);
    void *handle = nullptr;
    EXPECT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 4);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(fake::Names(), (Names{"pelkor_m_type_q", "tolvar_init", "tolvar_connect", "tolvar_close"}));
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].title, "ЗАРВИК");
    EXPECT_EQ(PopupHistory()[0].text, "Не возможно занять память");
}

TEST_F(Opening, CaptionModuleEntryAndOneCloseAtTheEnd) {
    fake::SetText("pelkor_m_get_attribute", "value", "Носитель SIM0");
    const int before = LiveSessionCount();
    void *handle = nullptr;
    ASSERT_EQ(EntryInit(carrier, 2, 0, 1, &handle), 0);
    SessionRecord *r = static_cast<SessionRecord *>(handle);
    EXPECT_EQ(fake::CallsOf("pelkor_m_get_attribute")[0].args[0], "256");  // asked with the driver's session
    EXPECT_EQ(fake::CallsOf("pelkor_m_get_attribute")[0].args[1], "0x3FFF0880");
    EXPECT_EQ(r->Caption, "мез.№ 2 на Носитель SIM0");
    EXPECT_EQ(r->Modules[0].DisplayName, "ЗАРВИК мез.№ 2 на Носитель SIM0");
    EXPECT_EQ(r->Modules[0].DriverSession, 256u);
    EXPECT_EQ(r->Modules[0].ModuleNumber, 2);
    EXPECT_EQ(LiveSessionCount(), before + 1);
    EXPECT_EQ(EntryClose(&handle), 0);
    EXPECT_EQ(fake::CallsOf("tolvar_close").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_close")[0].args[0], "256");
    EXPECT_EQ(LiveSessionCount(), before);

    // A failing attribute query leaves an empty text in the caption.
    fake::Reset();
    fake::QueueStatus("pelkor_m_get_attribute", {static_cast<int32_t>(0xBFFD0005)});
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
    EXPECT_EQ(static_cast<SessionRecord *>(handle)->Caption, "мез.№ 1 на ");
    EXPECT_EQ(EntryClose(&handle), 0);
}

TEST_F(Opening, DisplayClosedFromTheLoopClosesTheDriverOnce) {
    void *handle = nullptr;
    ASSERT_EQ(EntryInit(carrier, 1, 0, 0, &handle), 0);
    UiEnsureApplication();
    PostDeferredCall([](void *h) { EntryClose(&h); }, handle);
    EXPECT_EQ(EntryDisplay(handle), 0);
    EXPECT_EQ(fake::CallsOf("tolvar_close").size(), 1u);
    EXPECT_EQ(fake::CallsOf("tolvar_dataRPZU_Q")[0].args[0], "0");
    EXPECT_FALSE(IsLiveSession(handle));
}

TEST_F(Opening, CalibrationImageInPlaceCopiedOrAbsent) {
    std::unique_ptr<SessionRecord, void (*)(SessionRecord *)> r(NewSessionRecord(), FreeSessionRecord);
    fake::Image().assign(3248, 0x5A);
    fake::SetImageResult(0);
    AcquireCalibrationImage(r.get(), 0);
    EXPECT_EQ(r->CalibrationImagePointer, fake::Image().data());
    EXPECT_EQ(r->CalibrationImageSize, 3248);
    // A query that fails gives nothing, and the image held stays.
    fake::QueueStatus("tolvar_dataRPZU_Q", {TOLVAR_ERROR_NOT_CONNECTED});
    EXPECT_EQ(AcquireCalibrationImage(r.get(), 0), TOLVAR_ERROR_NOT_CONNECTED);
    EXPECT_EQ(r->CalibrationImagePointer, fake::Image().data());
    EXPECT_EQ(r->CalibrationImageSize, 3248);

    fake::Image().assign(4000, 0);
    for (size_t i = 0; i < 4000; ++i) fake::Image()[i] = static_cast<uint8_t>(i * 7);
    fake::SetImageResult(1);
    EXPECT_EQ(AcquireCalibrationImage(r.get(), 0), 1);
    EXPECT_EQ(r->CalibrationImagePointer, CalibrationImageBuffer);
    EXPECT_EQ(r->CalibrationImageSize, 3260);
    EXPECT_EQ(std::memcmp(CalibrationImageBuffer, fake::Image().data(), 3260), 0);

    fake::Image().assign(100, 1);
    AcquireCalibrationImage(r.get(), 0);
    EXPECT_EQ(r->CalibrationImagePointer, nullptr);
    EXPECT_EQ(r->CalibrationImageSize, 0);

    fake::Image().clear();
    fake::Image().shrink_to_fit();
    fake::QueueValue("tolvar_dataRPZU_Q", "size", {3248});
    AcquireCalibrationImage(r.get(), 0);
    EXPECT_EQ(r->CalibrationImagePointer, nullptr);
    EXPECT_EQ(r->CalibrationImageSize, 0);
}

}  // namespace

namespace {

class Standalone : public Opening {
protected:
    std::unique_ptr<SessionRecord, void (*)(SessionRecord *)> r{NewSessionRecord(), FreeSessionRecord};
    void TearDown() override {
        Opening::TearDown();
        SetVisaLibraryName("");
    }
};

TEST_F(Standalone, OpensEveryModuleOfTheTypeOnTheVisaSystem) {
    fake::QueueValue("pelkor_m_type_q", "present", {1, 0, 1, 1});
    fake::QueueValue("pelkor_m_type_q", "type", {45, 45, 17, 45});
    EXPECT_EQ(OpenInstrumentStandalone(r.get(), 45), 0);
    EXPECT_EQ(fake::Names(),
              (Names{"pelkor_init", "pelkor_m_type_q", "tolvar_init", "tolvar_connect", "pelkor_m_type_q",
                     "pelkor_m_type_q", "pelkor_m_type_q", "tolvar_init", "tolvar_connect"}));
    ASSERT_EQ(r->ModuleCount, 2);
    EXPECT_EQ(r->Modules[0].DisplayName, "Мез1: ЗАРВИК (SIM0::1::INSTR)");
    EXPECT_EQ(r->Modules[1].DisplayName, "Мез2: ЗАРВИК (SIM0::1::INSTR)");
    EXPECT_EQ(r->Modules[0].ModuleNumber, 1);
    EXPECT_EQ(r->Modules[1].ModuleNumber, 4);
    EXPECT_EQ(r->Modules[1].Index, 1);
    EXPECT_EQ(r->Modules[0].ResourceName, "SIM0::1::INSTR");
    EXPECT_GT(r->Modules[0].DriverSession, 1u);
    EXPECT_EQ(r->DemoMode, 0);
    EXPECT_TRUE(PopupHistory().empty());
}

TEST_F(Standalone, FailedConnectIsShownAndSkipped) {
    fake::QueueValue("pelkor_m_type_q", "present", {1, 0, 0, 0});
    fake::QueueStatus("tolvar_connect", {TOLVAR_ERROR_NOT_CONNECTED});
    fake::SetText("tolvar_error_message", "message", "no link");
    SetPopupHook([](const UiPopup &p) {
        UiPopupAnswer a;
        if (p.kind == UiPopupKind::Question) a.press = UiPopupAnswer::Escape;
        return a;
    });
    EXPECT_EQ(OpenInstrumentStandalone(r.get(), 45), 1);  // nothing found, demonstration declined
    EXPECT_EQ(fake::CallsOf("tolvar_close").size(), 1u);
    ASSERT_EQ(PopupHistory().size(), 2u);
    EXPECT_EQ(PopupHistory()[0].text, "tolvar_connect: no link");
    EXPECT_EQ(PopupHistory()[1].text, "Инструмент не найден.\nЗагрузить панель в деморежиме?");
    EXPECT_EQ(r->ModuleCount, 0);
}

TEST_F(Standalone, WithoutVisaTheDemonstrationEntriesStandIn) {
    SetVisaLibraryName("/nonexistent/libnovisa.so");
    r->LanguageFlag = 1;
    EXPECT_EQ(OpenInstrumentStandalone(r.get(), 45), 0);
    EXPECT_TRUE(fake::Names().empty());
    EXPECT_EQ(r->LastDriverStatus, static_cast<int32_t>(0xBFFF009E));
    ASSERT_EQ(PopupHistory().size(), 1u);
    EXPECT_EQ(PopupHistory()[0].text, "Instrument not found.\nWould you like to load panel in demo-mode?");
    EXPECT_EQ(r->DemoMode, 1);
    ASSERT_EQ(r->ModuleCount, 2);
    EXPECT_EQ(r->Modules[0].DisplayName, "ZARVIK (0,16,1,1)");
    EXPECT_EQ(r->Modules[1].DisplayName, "ZARVIK (0,16,2,1)");
    EXPECT_EQ(r->Modules[1].DriverSession, 1u);
    EXPECT_EQ(r->Modules[1].TypeCode, 45);
    // A demonstration entry never reaches the driver.
    CloseModuleSessions(r.get());
    EXPECT_TRUE(fake::Names().empty());
    EXPECT_EQ(r->Modules[0].DriverSession, 0u);
}

}  // namespace
