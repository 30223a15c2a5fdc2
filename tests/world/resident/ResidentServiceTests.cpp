// The resident services: the sound emitter, the text table slots and the renderer's archive
// loaders, on the memory file backend with fake sound and string table services.
#include "core/time/JobQueue.h"
#include "core/text/StringTableManager.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/sound/BankImages.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/DataReportCapture.h"
#include "tests/support/world/LevelArchives.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/resident/SoundEmitterResource.h"
#include "world/resident/TextTableSlots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// The real bank service with its references counted; its sound system plays device-less.
class CountingBanks final : public SoundBank
{
public:
    // Records the id and reports success without loading anything. The fixture has already given
    // the sound system its bank images, so the emitter can play as soon as it holds its
    // references.
    bool AddBankRef(int id) override
    {
        m_added.push_back(id);
        return true;
    }
    void ReleaseBankRef(int id) override { m_released.push_back(id); }
    void Update() override { ++m_updates; }
    std::vector<int> m_added;
    std::vector<int> m_released;
    int m_updates = 0;
};

// Installs a job queue and a counting bank service for each test. Work is queued by loading a
// resource and runs only when the test calls RunJobs, so the state before and after the load can
// both be checked.
class ResidentServiceTest : public ::testing::Test
{
protected:
    ResidentServiceTest()
    {
        ServiceTable[EService_JobQueue] = &m_jobs;
        ServiceTable[EService_SoundBank] = static_cast<SoundBank*>(&m_banks);
        // Banks 5, 6 and 7 hold one looping sound each.
        for (int slot : {5, 6, 7})
            EXPECT_TRUE(Voices().RegisterBank(slot, m_image.data(), uint32_t(m_image.size())));
    }
    ~ResidentServiceTest() override
    {
        // The destructor body runs before the members are destroyed, so clearing the entries here
        // keeps the table from pointing at m_jobs and m_banks while the remaining members are
        // taken down.
        ServiceTable[EService_JobQueue] = nullptr;
        ServiceTable[EService_SoundBank] = nullptr;
    }
    static SoundSystem& Voices() { return *GetService<SoundSystem>(EService_SoundSystem); }
    /// The banks of the voices playing, in voice order.
    static std::vector<int> PlayingBanks()
    {
        // Walks the voices by index, so the result follows voice order and not the order in which
        // the sounds were started. A bank with two busy voices appears twice, which lets the tests
        // notice a loop started a second time.
        std::vector<int> banks;
        for (int n = 0; n < SoundSystem::kVoiceCount; ++n)
            if (!Voices().GetVoice(n).IsFree())
                banks.push_back(Voices().GetVoice(n).GetBank());
        return banks;
    }
    // Runs the queue until it is idle, but at most 100 times. A job that never finishes then fails
    // the expectation that follows instead of hanging the test program.
    void RunJobs()
    {
        for (int i = 0; i < 100 && !m_jobs.IsIdle(); ++i)
            m_jobs.Run();
    }
    // Builds an emitter file image: the magic word at 0, the two sound ids as 16-bit values at 4
    // and 6, two single bytes at 8 and 9, and a word at 12. An id of -1 is stored as 0xFFFF by the
    // cast to unsigned.
    static std::vector<uint8_t> Emitter(uint32_t magic, int16_t first, int16_t second)
    {
        ChunkBytes bytes;
        bytes.U32(0, magic).U16(4, uint16_t(first)).U16(6, uint16_t(second)).U8(8, 2).U8(9, 3).U32(12, 0);
        return bytes.m_bytes;
    }

    // Members are built from top to bottom and destroyed in reverse, so the registry scope is in
    // place before the others and outlives them.
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{EPlatformBackend_Null};
    DataReportCapture m_reports;
    JobQueue m_jobs;
    CountingBanks m_banks;
    std::vector<uint8_t> m_image = MakeBankImage({TestSound{.m_loop = 0}});
};
} // namespace

// Load fails at once for a file that does not exist, so no job is queued. Update on such an
// emitter must do nothing: it starts no voice and takes no bank reference.
TEST_F(ResidentServiceTest, AMissingEmitterFileLeavesItIdle)
{
    ASSERT_TRUE(m_files.IsReady());
    SoundEmitterResource emitter;
    EXPECT_FALSE(emitter.Load("SOUNDS\\Missing.mm"));
    EXPECT_TRUE(m_jobs.IsIdle());
    EXPECT_FALSE(emitter.HasData());
    emitter.Update();
    EXPECT_TRUE(PlayingBanks().empty());
    EXPECT_TRUE(m_banks.m_added.empty());
}

// Follows one emitter through its life. Load only queues the read, the bank references are taken
// when the job has run, and the voices start with the first Update.
TEST_F(ResidentServiceTest, TheEmitterReferencesAndLoopsItsTwoSoundsAndRestartsThemWhenOneStops)
{
    ASSERT_TRUE(m_files.IsReady());
    // Stored with a forward slash and loaded below with a backslash, so the test also depends on
    // the file layer treating both as the same path.
    m_files.Put("SOUNDS/Ambience.mm", Emitter(SoundEmitterResource::kMagic, 5, 6));
    {
        // The emitter lives in its own block so that its destructor has run before the released
        // banks and the silent voices are checked.
        SoundEmitterResource emitter;
        ASSERT_TRUE(emitter.Load("SOUNDS\\Ambience.mm"));
        RunJobs();
        ASSERT_TRUE(emitter.HasData());
        EXPECT_EQ(m_banks.m_added, (std::vector<int>{5, 6}));
        emitter.Update();
        EXPECT_EQ(PlayingBanks(), (std::vector<int>{5, 6}));
        Voice* const first = emitter.GetHandle(0).GetVoice();
        emitter.Update();
        EXPECT_EQ(emitter.GetHandle(0).GetVoice(), first) << "both playing: nothing restarts";
        // Only the second loop is stopped. The next Update has to end the first one too before
        // starting the pair: had it been left running, the list would hold bank 5 twice.
        emitter.GetHandle(1).GetVoice()->Stop();
        EXPECT_FALSE(emitter.GetHandle(1).IsPlaying());
        emitter.Update();
        EXPECT_EQ(PlayingBanks(), (std::vector<int>{5, 6})) << "both restarted";
        EXPECT_TRUE(emitter.GetHandle(0).IsPlaying() && emitter.GetHandle(1).IsPlaying());
    }
    EXPECT_EQ(m_banks.m_released, (std::vector<int>{5, 6}));
    EXPECT_TRUE(PlayingBanks().empty());
}

// With one id of -1 the other sound is still referenced on load and released on destruction, but
// it is not played alone. References therefore go by each id, while playback goes by the pair.
TEST_F(ResidentServiceTest, ASoundIdOfMinusOneIsNeitherReferencedNorPlayed)
{
    ASSERT_TRUE(m_files.IsReady());
    m_files.Put("SOUNDS/Half.mm", Emitter(SoundEmitterResource::kMagic, 7, -1));
    {
        SoundEmitterResource emitter;
        ASSERT_TRUE(emitter.Load("SOUNDS\\Half.mm"));
        RunJobs();
        ASSERT_TRUE(emitter.HasData());
        EXPECT_EQ(m_banks.m_added, (std::vector<int>{7}));
        emitter.Update();
        EXPECT_TRUE(PlayingBanks().empty()) << "loops start only with both sounds";
    }
    EXPECT_EQ(m_banks.m_released, (std::vector<int>{7}));
}

// Both files exist, so Load succeeds and the refusal comes only when the job has read the data.
// The first has the full layout under a different magic word; the second is two bytes long, too
// short to hold even that word.
TEST_F(ResidentServiceTest, DataThatIsNoEmitterFileIsFreed)
{
    ASSERT_TRUE(m_files.IsReady());
    m_files.Put("SOUNDS/Other.mm", Emitter(0x31334D4D, 1, 2));
    m_files.Put("SOUNDS/Short.mm", std::string("MM"));
    for (const char* path : {"SOUNDS\\Other.mm", "SOUNDS\\Short.mm"})
    {
        SoundEmitterResource emitter;
        ASSERT_TRUE(emitter.Load(path));
        RunJobs();
        EXPECT_FALSE(emitter.HasData()) << path;
        // Updating after the data was dropped must neither read it nor start a voice.
        emitter.Update();
    }
    EXPECT_TRUE(m_banks.m_added.empty());
    EXPECT_TRUE(PlayingBanks().empty());
}

namespace
{
/// String tables by name, each answering its name and the load count as its text.
class NamedTables final : public StringTableManager
{
public:
    int LoadTable(const char* path) override
    {
        // The handle is the count before the increment and the digit in the text is the count
        // after it: the first load returns handle 0 and a text ending in #1. A single character
        // holds the digit, so the text is readable for up to nine loads.
        const int handle = m_next++;
        m_open[handle] = std::u16string(path, path + std::strlen(path)) + u"#" + char16_t(u'0' + m_next);
        m_loads.push_back(path);
        return handle;
    }
    void UnloadTable(int index) override { m_open.erase(index); }
    // The returned pointer leads into the string held by the map, so it is good only until
    // UnloadTable erases that entry.
    const char16_t* GetString(int index, uint32_t) const override
    {
        const auto found = m_open.find(index);
        return found != m_open.end() ? found->second.c_str() : u"";
    }
    std::map<int, std::u16string> m_open;
    std::vector<std::string> m_loads;
    int m_next = 0;
};
} // namespace

TEST(TextTableSlots, ALanguageChangeReopensEveryOpenSlotByItsNameAndKeepsItsPlace)
{
    ServiceRegistryScope registry;
    NamedTables tables;
    ServiceTable[EService_StringTableManager] = static_cast<StringTableManager*>(&tables);
    {
        // The slots go out of scope while the service is still registered, because their
        // destructor closes the open tables through it.
        TextTableSlots slots;
        ASSERT_TRUE(slots.Open(0, "TEXT\\FRONTEND"));
        ASSERT_TRUE(slots.Open(2, "TEXT\\PAUSE"));
        const int before = slots.GetTableHandle(2);
        // New slots start in language 0, so this call is no change and the load count stays at
        // two.
        slots.ReloadOnLanguageChange(0);
        EXPECT_EQ(tables.m_loads.size(), 2u) << "the same language reopens nothing";

        // Reopening runs in slot order: slot 0 becomes the third load and slot 2 the fourth. Slot
        // 2 thus gets handle 3 in place of 1, and its text ends in #4.
        slots.ReloadOnLanguageChange(3);
        EXPECT_EQ(slots.GetLanguage(), 3);
        EXPECT_EQ(tables.m_loads, (std::vector<std::string>{"TEXT\\FRONTEND", "TEXT\\PAUSE", "TEXT\\FRONTEND", "TEXT\\PAUSE"}));
        EXPECT_STREQ(slots.GetName(0), "TEXT\\FRONTEND");
        EXPECT_STREQ(slots.GetName(2), "TEXT\\PAUSE");
        EXPECT_NE(slots.GetTableHandle(2), before);
        EXPECT_EQ(std::u16string(slots.GetText(2, 1)), u"TEXT\\PAUSE#4");
        // Slot 1 was never opened, and the reload must not give it a table.
        EXPECT_EQ(slots.GetTableHandle(1), TextTableSlots::kNoTable);
        EXPECT_EQ(tables.m_open.size(), 2u) << "the old tables are closed";
    }
    EXPECT_TRUE(tables.m_open.empty()) << "the slots close their tables when they go";
    ServiceTable[EService_StringTableManager] = nullptr;
}

TEST(TextTableSlots, AClosedOrUnknownSlotAnswersTheFallbackTextNeverNull)
{
    ServiceRegistryScope registry;
    NamedTables tables;
    ServiceTable[EService_StringTableManager] = static_cast<StringTableManager*>(&tables);
    TextTableSlots slots;
    // Covers an index below the range, two slots that were never opened, and an index past the
    // end. Open refuses -1 and 4 further down.
    for (int slot : {-1, 0, 3, 4})
    {
        ASSERT_NE(slots.GetText(slot, 0), nullptr);
        EXPECT_EQ(std::u16string(slots.GetText(slot, 0)), TextTableSlots::kFallbackText) << slot;
    }
    EXPECT_FALSE(slots.Open(4, "TEXT\\X"));
    EXPECT_FALSE(slots.Open(-1, "TEXT\\X"));
    // A name of exactly kNameBytes characters leaves no room for its terminating zero, so it is
    // refused; it is not cut short.
    EXPECT_FALSE(slots.Open(0, std::string(TextTableSlots::kNameBytes, 'n').c_str()));
    ASSERT_TRUE(slots.Open(1, "TEXT\\X"));
    slots.Close(1);
    EXPECT_EQ(std::u16string(slots.GetText(1, 0)), TextTableSlots::kFallbackText);
    // The slots are still alive here. Slot 1 was closed above, so no table is left for their
    // destructor to close once the service entry is gone.
    ServiceTable[EService_StringTableManager] = nullptr;
}

// The loader looks for its file while it is constructed. When the file is missing it reports the
// path, keeps no loader and leaves the queue untouched.
TEST_F(ResidentServiceTest, AMissingWhiteOverlayLeavesNoLoaderAndQueuesNoJob)
{
    ASSERT_TRUE(m_files.IsReady());
    WhiteTextureLoader loader;
    EXPECT_FALSE(loader.HasLoader());
    EXPECT_TRUE(m_jobs.IsIdle());
    EXPECT_TRUE(DataReportCapture::Holds("OVERLAYS\\WHITE.GFX"));
}

TEST_F(ResidentServiceTest, TheRendererEffectsArchiveLoadsThroughItsJobAndGoesWithTheLoader)
{
    ASSERT_TRUE(m_files.IsReady());
    // The archive must be stored before the loader is constructed, since construction is what
    // finds the file and queues the job.
    m_files.Put("SFX/RENDERER.PMU", MarkedArchive({1}));
    {
        RendererSfxLoader loader;
        ASSERT_TRUE(loader.HasLoader());
        EXPECT_FALSE(m_jobs.IsIdle());
        RunJobs();
        EXPECT_TRUE(m_jobs.IsIdle());
        EXPECT_TRUE(loader.IsLoaded());
    }
    EXPECT_TRUE(m_jobs.IsIdle());
}
