// The receivers of streamed sound banks and text tables: "SSBK" handlers on the real sound bank,
// "LOCT" handlers on the real string table manager.
#include "core/app/application/DevReport.h"
#include "core/files/FourCC.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/time/JobQueue.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/world/Spooling/SpoolSoundSupport.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/DemoSoundData.h"
#include "tools/content/DemoTextData.h"
#include "world/Spooling/SoundBankChunk.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Attaches chunk entries to the handlers that loaders use for sound banks and string tables, and
// checks what then reaches the real sound bank and string table manager. A test takes a handler
// from its manager, attaches an entry held by the fixture, and can drop that entry to show that
// the handler works from its own copy. Detaching must undo the registration. Damaged entries must
// register nothing, and each manager refuses a handler beyond its fixed number.
constexpr uint32_t kSsbk = fourCC("SSBK");
constexpr uint32_t kLoct = fourCC("LOCT");

/// An "SSBK" entry: the header, then at 16 a bank record for the slot with one sound.
std::vector<uint8_t> VehicleBank(uint32_t slot)
{
    std::vector<uint8_t> record = MakeBankImage({TestSound{}});
    // The sample bytes start 32 bytes into the record, after its fixed part, so the length stored
    // for them is the record's size less 32.
    const uint32_t dataStart = 32;
    ChunkBytes bytes(16);
    // The header takes 16 bytes, and its word at 8 gives the offset of the record, here directly
    // behind it.
    bytes.U32(0, fourCC("VS11")).U32(4, 0).U32(8, 16);
    bytes.m_bytes.insert(bytes.m_bytes.end(), record.begin(), record.end());
    // Both values lie inside the record, at 16 and 28 of the entry, so they are written after it
    // has been appended and replace what the image builder put there.
    bytes.U32(16, slot).U32(16 + 12, uint32_t(record.size()) - dataStart);
    return bytes.m_bytes;
}

class SoundBankChunkTest : public ::testing::Test
{
protected:
    // The manager and its handlers go first, while the sound bank and the kept entries still
    // exist.
    ~SoundBankChunkTest() override { m_manager.reset(); }

    SoundBankChunk* Attach(const std::vector<uint8_t>& bytes)
    {
        // Null when the manager has no handler left; the entry is then not added either.
        auto* const handler = static_cast<SoundBankChunk*>(m_manager->GetChunkInterface());
        if (handler != nullptr)
            handler->AttachChunk(m_entries.Add(kSsbk, bytes), 0);
        return handler;
    }
    static int Sounds(int slot) { return SpoolSoundScope::Sounds(slot); }

    ServiceRegistryScope m_registry;
    // The order of the members matters: the sound scope writes its bank file into these files, and
    // the reference below is taken from the scope once it is built.
    FileSystemTestScope m_files{PartsWithAudio(std::make_shared<AudioCallLog>())};
    SpoolSoundScope m_sound{m_files};
    SoundBank& m_banks = m_sound.Banks();
    SpoolKeptEntries m_entries;
    std::unique_ptr<SoundBankChunkManager> m_manager = std::make_unique<SoundBankChunkManager>();
};
} // namespace

// The sound bank's reference count and the sound system's registered sounds are separate, so both
// must be back at 0 after the detach.
TEST_F(SoundBankChunkTest, TheDemoVehiclesEntryRegistersBank20UntilDetached)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoSoundData::BuildVehicleBank(bytes, error)) << error;
    SoundBankChunk* const handler = Attach(bytes);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->HasData());
    EXPECT_EQ(handler->BankSlot(), DemoSoundData::kVehicleBankSlot);
    m_entries.Clear();   // the bank plays from the handler's own memory, not the entry's
    EXPECT_TRUE(handler->IsReady());
    EXPECT_TRUE(m_banks.IsBankLoaded(20));
    EXPECT_EQ(Sounds(20), 1);
    handler->DetachChunk();
    EXPECT_EQ(m_banks.GetRefCount(20), 0);
    EXPECT_EQ(Sounds(20), 0);
}

TEST_F(SoundBankChunkTest, TwoHandlersOfOneBankShareOneUploadAndLeaveNoneDetachedInEitherOrder)
{
    // Both orders run on the same manager and the same slot, so the second round also depends on
    // the first having left nothing behind.
    for (const bool newerFirst : {false, true})
    {
        SCOPED_TRACE(newerFirst ? "the newer handler detaches first" : "the older handler detaches first");
        SoundBankChunk* const older = Attach(VehicleBank(30));
        SoundBankChunk* const newer = Attach(VehicleBank(30));
        ASSERT_TRUE(older->HoldsBank() && newer->HoldsBank());
        EXPECT_TRUE(older->IsShared()) << "the newer one took over the memory the bank plays from";
        EXPECT_FALSE(newer->IsShared());
        EXPECT_EQ(m_banks.GetRefCount(30), 2);
        EXPECT_EQ(Sounds(30), 1) << "one registration";

        SoundBankChunk* const first = newerFirst ? newer : older;
        SoundBankChunk* const second = newerFirst ? older : newer;
        // When the newer handler goes first, the memory the bank plays from goes with it, so the
        // older one must become the holder again. Either way the single registration stays until
        // the last handler detaches.
        first->DetachChunk();
        EXPECT_TRUE(second->HoldsBank());
        EXPECT_FALSE(second->IsShared()) << "the one left holds the memory";
        EXPECT_TRUE(second->IsReady());
        EXPECT_EQ(Sounds(30), 1);
        second->DetachChunk();
        EXPECT_EQ(m_banks.GetRefCount(30), 0);
        EXPECT_EQ(Sounds(30), 0);

        // The handlers go with their loaders.
        ChunkInterface* chunk = first;
        m_manager->OnLoaderDestroyed(chunk);
        chunk = second;
        m_manager->OnLoaderDestroyed(chunk);
        m_entries.Clear();
    }
}

TEST_F(SoundBankChunkTest, TheEighteenthHandlerIsRefused)
{
    // This fixture collects no reports by itself. The capture also empties the shared list, so the
    // count of 1 below belongs to this test alone.
    DevReportCapture reports;
    for (uint32_t n = 0; n < SoundBankChunkManager::kHandlerCapacity; ++n)
        ASSERT_NE(m_manager->GetChunkInterface(), nullptr) << n;
    EXPECT_EQ(m_manager->GetChunkInterface(), nullptr);
    EXPECT_EQ(RaisedReports().size(), 1u);
}

// A case name and a whole entry that differs from a good one in a single respect.
struct DamagedBankCase
{
    const char* m_name;
    std::vector<uint8_t> m_bytes;
};

class DamagedVehicleBankTest : public SoundBankChunkTest, public ::testing::WithParamInterface<DamagedBankCase>
{
};

// The handler is still handed out and counts as ready, so a loader that polls it is not kept
// waiting by an entry it cannot use.
TEST_P(DamagedVehicleBankTest, AttachesWithNoDataAndUploadsNothing)
{
    SoundBankChunk* const handler = Attach(GetParam().m_bytes);
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->HasData());
    EXPECT_FALSE(handler->HoldsBank());
    EXPECT_TRUE(handler->IsReady());
    EXPECT_EQ(m_banks.GetRefCount(30), 0);
}

namespace
{
// Takes the bytes by value, so each case starts from an undamaged copy.
std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    ChunkBytes changed;
    changed.m_bytes = std::move(bytes);
    changed.U32(at, value);
    return changed.m_bytes;
}

// The added bytes are zero; they give a longer length something to cover within the entry.
std::vector<uint8_t> Grown(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// Runs when the cases are registered, before a fixture exists, so it works on plain bytes and
// needs no service.
std::vector<DamagedBankCase> DamagedBanks()
{
    const std::vector<uint8_t> good = VehicleBank(30);
    const auto size = uint32_t(good.size());
    // The record offset of size - 8 leaves 8 bytes where the fixed part needs 32. The samples
    // start at 48, and 48 + 0xFFFFFFF0 wraps to 32 in 32 bits, which would pass for a place inside
    // the entry. The grown case is consistent in itself: its record of kBankMemoryBytes + 16 bytes
    // exactly fills the entry behind the header, so only the limit on the bank memory can refuse
    // it. Slots count from 0, so kSlotCount is the first one past the end.
    return {
        {"WrongMagic", Changed(good, 0, fourCC("VS12"))},
        {"BlockPastTheEntry", Changed(good, 4, size)},
        {"RecordPastTheEntry", Changed(good, 8, size - 8)},
        {"SampleDataPastTheEntry", Changed(good, 16 + 12, size)},
        {"SampleLengthWrapping", Changed(good, 16 + 12, 0xFFFFFFF0u)},
        {"LargerThanTheBankMemory", Changed(Grown(good, 16 + SoundBankChunk::kBankMemoryBytes + 16), 16 + 12,
                                            SoundBankChunk::kBankMemoryBytes + 16 - 32)},
        {"SlotPastTheBanks", Changed(good, 16, uint32_t(SoundBank::kSlotCount))},
        {"ShorterThanTheHeader", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, DamagedVehicleBankTest, ::testing::ValuesIn(DamagedBanks()),
                         [](const ::testing::TestParamInfo<DamagedBankCase>& param) { return std::string(param.param.m_name); });

namespace
{
class TextTableChunkTest : public ::testing::Test
{
protected:
    // The table manager is already built when this body runs, so it has to look the string tables
    // up later, when it uses them.
    TextTableChunkTest() { SetService<StringTableManager>(EService_StringTableManager, &m_strings); }
    // The service is withdrawn before the members are destroyed, so the registry does not keep a
    // pointer to a dead string table manager.
    ~TextTableChunkTest() override { SetService<StringTableManager>(EService_StringTableManager, nullptr); }

    /// An entry: the key, then the demo's first string table.
    static std::vector<uint8_t> Loct(uint16_t key)
    {
        std::vector<uint8_t> table;
        std::string error;
        EXPECT_TRUE(DemoTextData::BuildStringTable(0, table, error)) << error;
        // The key takes the first two bytes and the table follows at offset 2.
        std::vector<uint8_t> bytes(2);
        std::memcpy(bytes.data(), &key, 2);
        bytes.insert(bytes.end(), table.begin(), table.end());
        return bytes;
    }

    ServiceRegistryScope m_registry;
    StringTableManager m_strings;
    TextTableChunkManager m_tables;
    SpoolKeptEntries m_entries;
};
} // namespace

TEST_F(TextTableChunkTest, AnAttachedTableIsFoundByItsKeyFromItsOwnCopyUntilDetached)
{
    ChunkInterface* const chunk = m_tables.GetChunkInterface();
    ASSERT_NE(chunk, nullptr);
    chunk->AttachChunk(m_entries.Add(kLoct, Loct(7)), 0);
    m_entries.Clear();
    // The result is the string table manager's own number for the table, which is why it can be
    // passed to m_strings below.
    const int32_t table = m_tables.FindTable(7);
    ASSERT_NE(table, TextTableChunkManager::kNoTable);
    EXPECT_EQ(m_tables.FindTable(8), TextTableChunkManager::kNoTable);
    ASSERT_GT(m_strings.StringCount(table), 0u);
    // The two first characters are combined, so one of the two strings may be empty.
    EXPECT_NE(m_strings.GetString(table, 0)[0] | m_strings.GetString(table, 1)[0], u'\0') << "read after the entry went";
    chunk->DetachChunk();
    EXPECT_EQ(m_tables.FindTable(7), TextTableChunkManager::kNoTable);
    EXPECT_EQ(m_strings.Table(table), nullptr) << "the table was unloaded";
}

TEST_F(TextTableChunkTest, ATableThatCannotBeReadIsNotFoundAndTheSeventhHandlerIsRefused)
{
    DevReportCapture reports;
    ChunkInterface* const chunk = m_tables.GetChunkInterface();
    // The key is readable, but the four bytes behind it are no string table, so the key must not
    // be recorded.
    chunk->AttachChunk(m_entries.Add(kLoct, ChunkBytes().U16(0, 7).U32(2, 0x41414141).m_bytes), 0);
    EXPECT_EQ(m_tables.FindTable(7), TextTableChunkManager::kNoTable);
    // Counts from 1 because the handler above is still in use in spite of its failed attach; five
    // more make six.
    for (int n = 1; n < TextTableChunkManager::kEntries; ++n)
        EXPECT_NE(m_tables.GetChunkInterface(), nullptr);
    EXPECT_EQ(m_tables.GetChunkInterface(), nullptr);
    // The call clears the pointer it is given, so it gets a copy and the original stays for the
    // comparison below.
    ChunkInterface* returned = chunk;
    m_tables.OnLoaderDestroyed(returned);
    EXPECT_EQ(returned, nullptr);
    EXPECT_EQ(m_tables.GetChunkInterface(), chunk) << "a returned handler is handed out again";
}
