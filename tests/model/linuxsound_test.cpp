#include "model/linuxsound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

// There is no sound card here: the sounds must fail quietly, never block the
// caller and never keep the destructor waiting.
TEST(LinuxSound, ReturnsAtOnceAndStopsWithoutASoundCard)
{
    auto run = std::async(std::launch::async, [] {
        CLinuxSound sound;
        for (int i = 0; i < 1000; ++i) {
            sound.WarningBeep();
            sound.Tone(440, 10);
        }
        // Odd requests are ignored, not played for ages.
        sound.Tone(440, 1000000);
        sound.Tone(0, 10);
        sound.Tone(-5, -5);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "sound hangs";
    run.get();
}

TEST(LinuxSound, InstalledAsTheProcessSound)
{
    auto run = std::async(std::launch::async, [] {
        CLinuxSound sound;
        SetSound(&sound);
        GetSound()->WarningBeep();
        GetSound()->Tone(440, 10);
        SetSound(nullptr);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "sound hangs";
    run.get();
    EXPECT_EQ(GetSound(), nullptr);
}
