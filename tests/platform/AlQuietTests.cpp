// OpenAL Soft over ALSA with no output to be had: the libraries' own complaints stay off the
// terminal, and the game's one line says once that it plays without sound. Each run is a fresh
// process, since OpenAL reads its settings at its first call.
#include "platform/BackendMakers.h"
#include "platform/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
/// What the sound system asks of the platform at start-up, done twice: list the outputs, open
/// each to read its abilities, then open the first that answered.
void AskForAnOutputTwice()
{
    const std::unique_ptr<AudioSystem> audio = MakeAlAudioSystem();
    for (int round = 0; round < 2; ++round)
    {
        AudioDeviceInfo devices[8];
        const int count = audio->EnumerateDevices(devices, 8);
        int usable = -1;
        for (int i = 0; i < count; ++i)
        {
            AudioDeviceCaps caps;
            if (audio->ProbeDevice(devices[i].m_id, caps) && usable < 0)
                usable = i;
        }
        if (usable >= 0)
            (void)audio->CreateDevice(devices[usable].m_id, 44100, 16);
    }
    std::fflush(stderr);
}

/// Only ALSA, with its default device on a sound card that does not exist.
void UseAlsaWithoutDevices()
{
    setenv("ALSOFT_DRIVERS", "alsa", 1);
    setenv("ALSA_CARD", "TamsolNoSuchCard", 1);
    setenv("ALSA_PCM_CARD", "TamsolNoSuchCard", 1);
    unsetenv("ALSOFT_LOGLEVEL");
}
} // namespace

TEST(AlQuiet, WithoutAnOutputOnlyTheGamesLineShowsOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole of what the run writes to the terminal: the one line and nothing else.
    EXPECT_EXIT(
        {
            UseAlsaWithoutDevices();
            AskForAnOutputTwice();
            _exit(0);
        },
        testing::ExitedWithCode(0), "^tamsol: no sound device could be opened; the game plays without sound\n$");
}
