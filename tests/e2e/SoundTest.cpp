#include "E2eSupport.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/gtk/GstSoundPlayer.h"

#include <gtest/gtest.h>

// The discovery sound through GStreamer, with a sink that needs no audio device: the program's
// WAVE 1 plays to its end from memory; a request while it plays is dropped, not queued; a
// damaged image ends in an error that drops the sound and leaves the player usable.
namespace orvdsc::test {
namespace {

TEST(Sound, PlaysFromMemoryDropsWhileBusyAndSurvivesBadData) {
    ContentStore content(GetProgramContent());
    uint32_t size = 0;
    const unsigned char* wave = content.FindResourceData("WAVE", "1", size);
    ASSERT_NE(wave, nullptr);

    GstSoundPlayer player("fakesink");
    ASSERT_TRUE(player.Play(wave, size));
    EXPECT_FALSE(player.Play(wave, size)) << "a second sound while one plays is dropped";
    ASSERT_TRUE(RunUntil([&] { return !player.IsPlaying(); }, 5000));
    EXPECT_EQ(player.Completed(), 1u);
    EXPECT_EQ(player.Failed(), 0u);

    static const unsigned char damaged[] = "RIFF\x10\x00\x00\x00WAVEjunkjunkjunk";
    ASSERT_TRUE(player.Play(damaged, sizeof damaged - 1));
    ASSERT_TRUE(RunUntil([&] { return !player.IsPlaying(); }, 5000));
    EXPECT_EQ(player.Failed(), 1u);

    EXPECT_FALSE(player.Play(nullptr, 0));
    ASSERT_TRUE(player.Play(wave, size));
    ASSERT_TRUE(RunUntil([&] { return !player.IsPlaying(); }, 5000));
    EXPECT_EQ(player.Completed(), 2u);
}

TEST(Sound, MissingOutputDropsTheSoundWithoutBlocking) {
    ContentStore content(GetProgramContent());
    uint32_t size = 0;
    const unsigned char* wave = content.FindResourceData("WAVE", "1", size);
    ASSERT_NE(wave, nullptr);
    GstSoundPlayer player("no-such-audio-sink");
    EXPECT_FALSE(player.Play(wave, size));
    EXPECT_EQ(player.Failed(), 1u);
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
} // namespace orvdsc::test
