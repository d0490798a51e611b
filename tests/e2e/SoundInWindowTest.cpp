#include "WindowFixture.h"

#include <gtk/gtk.h>

// Over a content whose sound may play 100 ms after the window was created and then for every
// endpoint (string 25 "1:100"): the first device shown makes the window play WAVE 1 through
// GStreamer. Without an audio device the sound ends in an error and is dropped; either way it
// was played for, it ended, and the window went on.
namespace orvdsc::test {
namespace {

using SoundInWindow = WindowFixture;

TEST_F(SoundInWindow, DeviceShownPlaysTheDiscoverySound) {
    WaitForStartPage();
    EXPECT_EQ(app->Sound().Completed() + app->Sound().Failed(), 0u);
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Bell", "127.0.0.8"}});
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(1, 8000);
    EXPECT_TRUE(RunUntil(
        [this] {
            return !app->Sound().IsPlaying() &&
                   app->Sound().Completed() + app->Sound().Failed() == 1;
        },
        5000));
    EXPECT_EQ(Evaluate(View(), "String(document.readyState)"), "complete");
}

TEST_F(SoundInWindow, DesktopWithEventSoundsOffHearsNothing) {
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    g_object_set(settings, "gtk-enable-event-sounds", FALSE, nullptr);
    WaitForStartPage();
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Bell", "127.0.0.8"}});
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(1, 8000);
    // The sound would have been started together with the endpoint's insertion.
    RunFor(300);
    EXPECT_FALSE(app->Sound().IsPlaying());
    EXPECT_EQ(app->Sound().Completed() + app->Sound().Failed(), 0u);
    g_object_set(settings, "gtk-enable-event-sounds", TRUE, nullptr);
}

} // namespace
} // namespace orvdsc::test
