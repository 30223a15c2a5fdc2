// The sound banks: slots by reference count from the bank file, direct uploads, device settings.
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/DataReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// The platform service with an audio language the test switches.
class SwitchableLanguage final : public PlatformService
{
public:
    // Index 0 is the language the fixture starts with. A test changes `m_language` directly, and
    // the sound bank reacts at the next ApplyDeviceSettings call.
    int AudioLanguage() const override { return m_language; }
    // The name has to match the folder passed to PutBankFile. Index 0 gives GERMAN and any other
    // value gives FRENCH.
    const char* AudioLanguageName() const override { return m_language == 0 ? "GERMAN" : "FRENCH"; }
    int m_language = 0;
};

// The path carries no language. The tests store the file in a folder named after the audio
// language, so this one path leads to different content once the language is switched.
constexpr const char* kBankPath = "AUDIO:SOUNDS\\SOUND.GSD";


// Runs a SoundBank over bank files held in the test file system and a job queue that the test
// drives by hand. Loading therefore happens in visible steps: AddBankRef asks, Update queues the
// read, and RunJobs carries it out. The results are then read from the SoundSystem's sound counts
// and from the audio call log.
class SoundBankTest : public ::testing::Test
{
protected:
    SoundBankTest()
    {
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        SetService<PlatformService>(EService_PlatformService, &m_language);
        // Banks 0 and 1 in German: one sound, then two; in French bank 1 has three.
        PutBankFile("GERMAN", {MakeBankImage({TestSound{}}), MakeBankImage({TestSound{}, TestSound{}})});
        // Bank 1 differs in its number of sounds, two against three, so a test can tell from the
        // count alone which language's file was loaded.
        PutBankFile("FRENCH", {MakeBankImage({TestSound{}}), MakeBankImage({TestSound{}, TestSound{}, TestSound{}})});
        // Built last, once the job queue, the language and both files are in place.
        m_banks = std::make_unique<SoundBank>();
    }
    ~SoundBankTest() override
    {
        // The banks go while both services are still registered. The services are then cleared
        // because they point to members that are destroyed right after this body.
        m_banks.reset();
        SetService<PlatformService>(EService_PlatformService, nullptr);
        SetService<JobQueue>(EService_JobQueue, nullptr);
    }

    // Putting a file again under the same language replaces the earlier one. Tests use this to
    // swap the constructor's German file before they call Initialise.
    void PutBankFile(const std::string& language, const std::vector<std::vector<uint8_t>>& banks)
    {
        m_files.Put("TERRITORY/AMERICAS/LOCALE/" + language + "/SOUNDS/SOUND.GSD", MakeBankFile(banks));
    }
    void RunJobs()
    {
        // The limit of 100 rounds keeps a job that doesn't finish from hanging the test. The
        // expectations that follow then fail instead.
        for (int n = 0; n < 100 && !m_jobs.IsIdle(); ++n)
            m_jobs.Run();
    }
    SoundSystem& Voices() { return *GetService<SoundSystem>(EService_SoundSystem); }

    // Declared before `m_files`, whose initialiser hands this log to the audio system. Members are
    // built in declaration order, and a null log would give an audio system without a device.
    std::shared_ptr<AudioCallLog> m_log = std::make_shared<AudioCallLog>();
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{PartsWithAudio(m_log)};
    SwitchableLanguage m_language;
    JobQueue m_jobs;
    std::unique_ptr<SoundBank> m_banks;
};
} // namespace

// Follows bank 1 through a whole life: the count goes 0, 1, 2, back to 0, up to 1 before the
// update, and to 0 again. Calls that change the count only mark the slot, while Update starts
// loads and frees sounds.
TEST_F(SoundBankTest, SlotsFollowTheirReferenceCountsThroughUpdates)
{
    ASSERT_TRUE(m_files.IsReady());
    EXPECT_FALSE(m_banks->AddBankRef(1)) << "nothing before the index is initialised";
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    EXPECT_EQ(m_banks->GetFileBankCount(), 2u);
    EXPECT_TRUE(m_banks->AddBankRef(1));
    EXPECT_TRUE(m_banks->AddBankRef(1));
    EXPECT_EQ(m_banks->GetState(1), SoundBank::ESlotState_Requested);
    m_banks->Update();
    // The slot already counts as loaded when Update has queued the read, although no sound exists
    // yet. Code that wants to play must look at the sound count.
    EXPECT_TRUE(m_banks->IsBankLoaded(1));
    EXPECT_EQ(Voices().GetBankSoundCount(1), 0) << "playable once the load job ran";
    RunJobs();
    EXPECT_EQ(Voices().GetBankSoundCount(1), 2);
    m_banks->ReleaseBankRef(1);
    EXPECT_TRUE(m_banks->IsBankLoaded(1));
    m_banks->ReleaseBankRef(1);
    // The last release only marks the slot. Its sounds stay registered until the next Update,
    // which is why a new reference can take the bank back without a read.
    EXPECT_EQ(m_banks->GetState(1), SoundBank::ESlotState_ToFree);
    EXPECT_TRUE(m_banks->AddBankRef(1)) << "taken back before the update";
    m_banks->Update();
    EXPECT_TRUE(m_jobs.IsIdle()) << "loaded again without reading";
    EXPECT_EQ(Voices().GetBankSoundCount(1), 2);
    m_banks->ReleaseBankRef(1);
    m_banks->Update();
    EXPECT_EQ(m_banks->GetState(1), SoundBank::ESlotState_Free);
    EXPECT_EQ(Voices().GetBankSoundCount(1), 0);
    m_banks->ReleaseBankRef(1);
    EXPECT_EQ(m_banks->GetRefCount(1), 0) << "no count below zero";
    EXPECT_FALSE(m_banks->AddBankRef(352));
    EXPECT_FALSE(m_banks->AddBankRef(-1));
}

// The German file holds banks 0 and 1, so slot 2 is the first one without data. AddBankRef still
// accepts it, and the failure shows only at Update.
TEST_F(SoundBankTest, ASlotBeyondTheFilesCountFailsAndCountsStopAt255)
{
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    EXPECT_TRUE(m_banks->AddBankRef(2));
    m_banks->Update();
    EXPECT_EQ(m_banks->GetState(2), SoundBank::ESlotState_Failed);
    EXPECT_FALSE(m_banks->IsBankLoaded(2));
    // One reference was taken above and the loop adds 254 more, which makes 255. The next request
    // has to be refused with the count left at 255.
    for (int n = 1; n < 255; ++n)
        ASSERT_TRUE(m_banks->AddBankRef(2));
    EXPECT_FALSE(m_banks->AddBankRef(2)) << "a byte count does not wrap";
    EXPECT_EQ(m_banks->GetRefCount(2), 255);
}

TEST_F(SoundBankTest, UploadingASlotWithReferencesOnlyCountsAndUnloadingTheLastFreesIt)
{
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    const std::vector<uint8_t> image = MakeBankImage({TestSound{}, TestSound{}, TestSound{}});
    const std::vector<uint8_t> other = MakeBankImage({TestSound{}});
    const std::vector<uint8_t> empty = MakeBankImage({});
    // The refused empty image must not leave a reference behind. If it did, the valid upload into
    // slot 20 below would only raise the count and register nothing.
    EXPECT_FALSE(m_banks->UploadBank(0, 20, empty.data(), uint32_t(empty.size())));
    EXPECT_FALSE(m_banks->UploadBank(0, 352, image.data(), uint32_t(image.size())));
    ASSERT_TRUE(m_banks->UploadBank(0, 20, image.data(), uint32_t(image.size())));
    EXPECT_EQ(m_banks->GetState(20), SoundBank::ESlotState_Uploading);
    const size_t masters = m_log->Count(EAudioCall_CreateSampleBuffer);
    // This image has one sound and the first has three, so the count of three below proves that
    // the first image stayed in place.
    EXPECT_TRUE(m_banks->UploadBank(0, 20, other.data(), uint32_t(other.size())));
    EXPECT_EQ(m_banks->GetRefCount(20), 2);
    EXPECT_EQ(m_log->Count(EAudioCall_CreateSampleBuffer), masters) << "the second image is not used";
    EXPECT_EQ(m_banks->GetState(20), SoundBank::ESlotState_Loaded) << "confirmed by the next operation";
    EXPECT_EQ(Voices().GetBankSoundCount(20), 3);
    m_banks->UnloadBank(20);
    EXPECT_EQ(Voices().GetBankSoundCount(20), 3);
    // The count drops from 2 to 1 and then to 0. Unlike ReleaseBankRef, UnloadBank frees the
    // sounds at once, without an Update.
    m_banks->UnloadBank(20);
    EXPECT_EQ(m_banks->GetState(20), SoundBank::ESlotState_Free);
    EXPECT_EQ(Voices().GetBankSoundCount(20), 0);
}

TEST_F(SoundBankTest, ChangingTheAudioLanguageReloadsEveryBankFromTheOtherFileAndKeepsUploads)
{
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    const std::vector<uint8_t> image = MakeBankImage({TestSound{}, TestSound{}});
    // Slot 30 lies beyond the two banks of either file, so its sounds can only come from this
    // upload.
    ASSERT_TRUE(m_banks->UploadBank(0, 30, image.data(), uint32_t(image.size())));
    ASSERT_TRUE(m_banks->AddBankRef(1));
    m_banks->Update();
    RunJobs();
    ASSERT_EQ(Voices().GetBankSoundCount(1), 2);
    EXPECT_TRUE(m_banks->ApplyDeviceSettings(0, 44100, true, 64)) << "nothing changed";
    m_language.m_language = 1;
    // The device arguments are the same as in the call before, so the language change alone has to
    // trigger the reload.
    EXPECT_TRUE(m_banks->ApplyDeviceSettings(0, 44100, true, 64));
    RunJobs();
    EXPECT_EQ(Voices().GetBankSoundCount(1), 3) << "the French bank";
    EXPECT_TRUE(m_banks->IsBankLoaded(1));
    EXPECT_EQ(Voices().GetBankSoundCount(30), 2) << "the upload registered again";
}

// The second Update comes while the load is still queued. The job then finds a slot nobody wants
// and must leave neither sounds nor device buffers behind.
TEST_F(SoundBankTest, ReleasingABankWhileItLoadsLetsTheJobFreeIt)
{
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    ASSERT_TRUE(m_banks->AddBankRef(0));
    m_banks->Update();
    m_banks->ReleaseBankRef(0);
    m_banks->Update();
    RunJobs();
    EXPECT_EQ(Voices().GetBankSoundCount(0), 0);
    EXPECT_EQ(m_banks->GetState(0), SoundBank::ESlotState_Free);
    EXPECT_EQ(m_log->m_liveBuffers, 0);
}

TEST_F(SoundBankTest, ResetWithALoadQueuedWithdrawsItAndClearsEverything)
{
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    ASSERT_TRUE(m_banks->AddBankRef(1));
    m_banks->Update();
    // Makes sure a load is really waiting. Without this check, the idle queue after Reset would
    // prove nothing.
    EXPECT_FALSE(m_jobs.IsIdle());
    m_banks->Reset();
    EXPECT_TRUE(m_jobs.IsIdle());
    EXPECT_FALSE(m_banks->IsReady());
    EXPECT_EQ(m_banks->GetRefCount(1), 0);
    EXPECT_FALSE(m_banks->AddBankRef(1));
}

struct DamagedFileCase
{
    const char* m_name;
    std::vector<uint8_t> (*m_make)();
    // What Initialise must return. Damage to the header makes it false, while a bad span spoils
    // only its bank and leaves the index usable.
    bool m_indexReady;
};

std::vector<uint8_t> WrongMagic()
{
    std::vector<uint8_t> file = MakeBankFile({MakeBankImage({TestSound{}})});
    file[0] = 'X';
    return file;
}
std::vector<uint8_t> TooManyBanks()
{
    std::vector<uint8_t> file = MakeBankFile({MakeBankImage({TestSound{}})});
    PutWord(file, 4, 510);
    return file;
}
std::vector<uint8_t> SpanPastTheEnd()
{
    std::vector<uint8_t> file = MakeBankFile({MakeBankImage({TestSound{}})});
    // Moves the word at byte 12 to 4096 bytes past the end of the file. With a file of 6000 bytes
    // it would read 10096.
    PutWord(file, 12, uint32_t(file.size()) + 4096);
    return file;
}
std::vector<uint8_t> DecreasingSpan()
{
    std::vector<uint8_t> file = MakeBankFile({MakeBankImage({TestSound{}})});
    PutWord(file, 12, 100);
    return file;
}

// Uses WithParamInterface because SoundBankTest already derives from testing::Test. TestWithParam
// would bring in that base a second time.
class SoundBankFileTest : public SoundBankTest, public ::testing::WithParamInterface<DamagedFileCase>
{
};

TEST_P(SoundBankFileTest, ADamagedBankFileLoadsNothingAndTheSlotFails)
{
    PutBankFile("GERMAN", {});
    m_files.Put("TERRITORY/AMERICAS/LOCALE/GERMAN/SOUNDS/SOUND.GSD", GetParam().m_make());
    const DataReportCapture reports;
    EXPECT_EQ(m_banks->Initialise(kBankPath), GetParam().m_indexReady);
    // The report is already there when Initialise returns, even in the cases where it returns
    // true.
    EXPECT_EQ(DataReportCapture::Lines().size(), 1u) << "the damaged file is named";
    // After a failed Initialise the reference is still accepted and the slot fails later. Before
    // any Initialise the same call returns false.
    EXPECT_TRUE(m_banks->AddBankRef(0));
    m_banks->Update();
    RunJobs();
    EXPECT_EQ(Voices().GetBankSoundCount(0), 0);
    EXPECT_EQ(m_banks->GetState(0), SoundBank::ESlotState_Failed);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundBankFileTest,
                         ::testing::Values(DamagedFileCase{"WrongMagic", &WrongMagic, false},
                                           DamagedFileCase{"TooManyBanks", &TooManyBanks, false},
                                           DamagedFileCase{"SpanPastTheEnd", &SpanPastTheEnd, true},
                                           DamagedFileCase{"DecreasingSpan", &DecreasingSpan, true}),
                         [](const ::testing::TestParamInfo<DamagedFileCase>& entry) {
                             // The names become part of the test names, so they must be unique and
                             // made of letters, digits or underscores.
                             return std::string(entry.param.m_name);
                         });

TEST_F(SoundBankTest, AFreePlaceInTheFileLoadsNothingAndTheBanksAfterItLoad)
{
    // Banks 0 and 2 hold sounds; the file leaves 1 free (its offset equals bank 2's).
    PutBankFile("GERMAN", {MakeBankImage({TestSound{}}), {}, MakeBankImage({TestSound{}, TestSound{}})});
    const DataReportCapture reports;
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // line for front() to return.
    EXPECT_TRUE(DataReportCapture::Lines().empty()) << "a free place is no damage: " << DataReportCapture::Lines().front();
    EXPECT_EQ(m_banks->GetFileBankCount(), 3u);
    for (const int slot : {0, 1, 2})
        EXPECT_TRUE(m_banks->AddBankRef(slot));
    m_banks->Update();
    RunJobs();
    EXPECT_EQ(Voices().GetBankSoundCount(0), 1);
    EXPECT_EQ(Voices().GetBankSoundCount(1), 0);
    EXPECT_EQ(m_banks->GetState(1), SoundBank::ESlotState_Failed) << "nothing to load";
    EXPECT_EQ(Voices().GetBankSoundCount(2), 2);
    EXPECT_TRUE(m_banks->IsBankLoaded(2));
}

TEST(SoundBankDeviceTest, WhenNoDeviceOpensTheBanksPlayDeviceless)
{
    auto log = std::make_shared<AudioCallLog>();
    PlatformParts parts = PartsWithAudio(log);
    auto* audio = static_cast<NullAudioSystem*>(parts.m_audio.get());
    // Must be set before the parts are moved into the file system scope. The device is still
    // listed, but creating it fails.
    audio->SetFailCreation(true);
    ServiceRegistryScope registry;
    FileSystemTestScope files{std::move(parts)};
    SoundBank banks;
    EXPECT_FALSE(banks.Initialise(kBankPath)) << "no bank file";
    EXPECT_EQ(banks.GetDeviceIndex(), -1);
    SoundSystem& voices = *GetService<SoundSystem>(EService_SoundSystem);
    EXPECT_EQ(voices.GetDevice(), nullptr);
    const std::vector<uint8_t> image = MakeBankImage({TestSound{}});
    EXPECT_FALSE(banks.UploadBank(0, 20, image.data(), uint32_t(image.size()))) << "uploads need the index";
    // Goes straight to the sound system, past the SoundBank whose missing index blocks uploads.
    EXPECT_TRUE(voices.RegisterBank(20, image.data(), uint32_t(image.size()))) << "device-less registration succeeds";
    EXPECT_NE(voices.AllocateVoice(20, 0), nullptr);
}
