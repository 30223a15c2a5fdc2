#pragma once

// What the tests of the sound receivers of streamed data share: attached entries kept alive, and
// the sound services a receiver reaches (the job queue, the audio language, and a sound bank over
// a one-bank file) in the service table for the life of a scope.
#include "core/files/ChunkArchive.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/world/ChunkBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

/// Entries attached as inner entries of their own archives, kept alive until cleared.
class SpoolKeptEntries
{
public:
    const ChunkArchive& Add(uint32_t tag, const std::vector<uint8_t>& bytes)
    {
        m_images.push_back(std::make_unique<ChunkImage>());
        m_images.back()->Add(tag, 0, bytes);
        EXPECT_TRUE(m_images.back()->Attach());
        return m_images.back()->Archive();
    }
    void Clear() { m_images.clear(); }

private:
    std::vector<std::unique_ptr<ChunkImage>> m_images;
};

/// The audio language whose folder holds the banks: German.
class SpoolGermanAudio final : public PlatformService
{
public:
    int AudioLanguage() const override { return 0; }
    const char* AudioLanguageName() const override { return "GERMAN"; }
};

/// A sound bank over a bank file of one bank in the game folder (the German audio folder) on the
/// recording device, with the job queue and the audio language it needs.
class SpoolSoundScope
{
public:
    static constexpr const char* kAudioFolder = "TERRITORY/AMERICAS/LOCALE/GERMAN/";

    explicit SpoolSoundScope(FileSystemTestScope& files)
    {
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        SetService<PlatformService>(EService_PlatformService, &m_language);
        files.Put(std::string(kAudioFolder) + "SOUNDS/SOUND.GSD", MakeBankFile({MakeBankImage({TestSound{}})}));
        m_banks = std::make_unique<SoundBank>();
        EXPECT_TRUE(m_banks->Initialise("AUDIO:SOUNDS\\SOUND.GSD"));
        SetService<SoundBank>(EService_SoundBank, m_banks.get());
    }
    ~SpoolSoundScope()
    {
        SetService<SoundBank>(EService_SoundBank, nullptr);
        m_banks.reset();
        SetService<PlatformService>(EService_PlatformService, nullptr);
        SetService<JobQueue>(EService_JobQueue, nullptr);
    }
    SpoolSoundScope(const SpoolSoundScope&) = delete;
    SpoolSoundScope& operator=(const SpoolSoundScope&) = delete;

    SoundBank& Banks() const { return *m_banks; }
    /// The sounds the sound system holds registered for the bank.
    static int Sounds(int bank) { return GetService<SoundSystem>(EService_SoundSystem)->GetBankSoundCount(bank); }

private:
    SpoolGermanAudio m_language;
    JobQueue m_jobs;
    std::unique_ptr<SoundBank> m_banks;
};
