// The event loop returns what QuitUserInterface handed it; deferred calls run on the loop thread.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "platform/ui/ui_extend.h"

TEST(UiLoop, RunReturnsTheQuitValueAndDeferredCallsRunInsideIt) {
    UiEnsureApplication();
    int ran = 0;
    PostDeferredCall([&] {
        ran++;
        EXPECT_TRUE(UiIsEventLoopThread());
        QuitUserInterface(42);
    });
    EXPECT_EQ(RunUserInterface(), 42);
    EXPECT_EQ(ran, 1);
}

TEST(UiLoop, HandlesComeFromOneCounterAndAreNeverZero) {
    int a = uiNewHandle(), b = uiNewHandle();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
}
