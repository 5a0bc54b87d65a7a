#include "app/linuxsound.h"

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
    // Whether GetSound gave the installed sound, read inside the task.
    auto run = std::async(std::launch::async, [] {
        CLinuxSound sound;
        SetSound(&sound);
        const bool bInstalled = GetSound() == &sound;
        GetSound()->WarningBeep();
        GetSound()->Tone(440, 10);
        SetSound(nullptr);
        return bInstalled;
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "sound hangs";
    EXPECT_TRUE(run.get());
    EXPECT_EQ(GetSound(), nullptr);
}
