// The pulse analysis bound to the user-interface layer: events run during a scan.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/pulse_analysis.h"
#include "analysis/pulse_ui.h"
#include "platform/ui/ui.h"

namespace {

const std::vector<double> kSquare = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0};

TEST(PulseUi, BindingsInstalledAtLoad) { EXPECT_EQ(SetPulseEventPump(UiPulseEventPump()), UiPulseEventPump()); }

TEST(PulseUi, ScanLetsPendingEventsRun) {
    // A stop requested by an event that is pending when the scan starts ends it before its
    // first pulse.
    const int panel = NewPanel(0, "events", 0, 0, 100, 100);  // the event loop exists from here on
    ASSERT_GT(panel, 0);
    int16_t stop = 0;
    ASSERT_GE(PostDeferredCall([&stop] { stop = 1; }), 0);
    PulseRecord records[4];
    EXPECT_EQ(AnalysePulses(0, 0, kSquare.data(), static_cast<int32_t>(kSquare.size()), 1.0, 0.0, 0.0, 0.0, 0.5,
                            records, 4, 0, &stop),
              0);
    EXPECT_EQ(stop, 1);
    stop = 0;
    EXPECT_EQ(AnalysePulses(0, 0, kSquare.data(), static_cast<int32_t>(kSquare.size()), 1.0, 0.0, 0.0, 0.0, 0.5,
                            records, 4, 0, &stop),
              2);
    DiscardPanel(panel);
}

}  // namespace
