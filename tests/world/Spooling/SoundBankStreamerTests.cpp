// The speech bank streamer: requests and releases against a logging spooler, "MS12"/"SS12" entries
// on the real sound bank, subtitles through the subtitle player, and the builder's speech bank
// arriving through the real spooler from the audio package.
#include "core/app/application/DevReport.h"
#include "core/files/FourCC.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/time/JobQueue.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "ui/hud/SubtitlePlayer.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/DataReportCapture.h"
#include "tests/world/Spooling/SpoolSoundSupport.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "tools/content/DemoSoundData.h"
#include "tools/content/DemoSpoolData.h"
#include "sound/video/SubtitleStream.h"
#include "world/Spooling/SoundBankStreamer.h"
#include "world/Spooling/SpoolKindOwners.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Entries are attached under this tag whichever magic they carry: the streamer tells "MS12" from
// "SS12" by the entry's first word, not by the chunk tag.
constexpr uint32_t kSpeechTag = fourCC("SGSB");
constexpr int kSpeechBank = DemoSoundData::kSpeechBankSlot;
// Whole numbers, so the cut to int in the log loses nothing: this position is written as "at
// 120,-40".
constexpr SpoolPosition kSpeechPosition{120.0f, -40.0f};

// Reads in the host's byte order and through memcpy, because a byte offset into a vector need not
// be aligned for a uint32_t. There is no bounds check: the caller must make sure that at + 4 lies
// inside bytes.
uint32_t SpeechWord(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Takes the vector by value, so the caller's copy stays as it was unless it is moved in. That lets
// many damaged entries be made from one good entry, each differing in a single word.
std::vector<uint8_t> SpeechChanged(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    ChunkBytes changed;
    changed.m_bytes = std::move(bytes);
    changed.U32(at, value);
    return changed.m_bytes;
}

/// The builder's speech entry, with the magic and the bank id given.
std::vector<uint8_t> SpeechEntry(uint32_t magic, uint32_t bank)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns a vector.
    EXPECT_TRUE(DemoSoundData::BuildSpeechBank(bytes, error)) << error;
    bytes = SpeechChanged(std::move(bytes), 0, magic);
    // The bank id is the first word of the record, and the record's offset is the header word at
    // 8. Here bytes is copied and not moved, because another argument of the same call reads it:
    // the order in which arguments are set up is not fixed, so a move could empty the vector
    // before the offset is read.
    return SpeechChanged(bytes, SpeechWord(bytes, 8), bank);
}

/// Where the sample table of the builder's entry starts.
uint32_t SpeechTableOffset(const std::vector<uint8_t>& bytes)
{
    return SpeechWord(bytes, 16);
}

/// A spooler that logs the streamer's calls and answers its tests as told.
class SpeechLoggingSpooler final : public SpoolableResourceManager
{
public:
    void RequestEntity(int kind, uint16_t id, const SpoolPosition* position, int mode) override
    {
        m_log.push_back(Line("Request", kind, id, position, mode));
    }
    void ReleaseEntity(int kind, uint16_t id, const SpoolPosition* position, int mode) override
    {
        m_log.push_back(Line("Release", kind, id, position, mode));
    }
    // The id is widened to int for the comparison, which gives 0 to 65535, so the -1 in m_loaded
    // and m_loading matches no bank. A test sets these by hand; logging a request does not change
    // them.
    bool IsLoaded(int kind, uint16_t id) const override { return kind == EResourceKind_Audio && id == m_loaded; }
    bool IsLoading(int kind, uint16_t id) const override { return kind == EResourceKind_Audio && id == m_loading; }

    // Static, so the fixtures build their expected lines with the same code that writes the log
    // and a test compares whole strings. A mode other than Pinned is written as Replaceable. The
    // position is cut to whole numbers, so two positions that differ in the fraction alone give
    // the same line; without a position the " at " part is missing, which is how the tests tell
    // the two kinds of request apart.
    static std::string Line(const char* call, int kind, int id, const SpoolPosition* position, int mode)
    {
        std::string line = std::string(call) + " " + ResourceKindName(kind) + " " + std::to_string(id) + " " +
                           (mode == ERequestMode_Pinned ? "Pinned" : "Replaceable");
        if (position != nullptr)
            line += " at " + std::to_string(int(position->m_x)) + "," + std::to_string(int(position->m_z));
        return line;
    }

    std::vector<std::string> m_log;
    int m_loaded = -1;
    int m_loading = -1;
};

/// The streamer over the real sound bank (with the recording device), the string tables, the
/// subtitle player and a logging spooler.
class SpeechStreamerTest : public ::testing::Test
{
protected:
    SpeechStreamerTest()
    {
        SetService<StringTableManager>(EService_StringTableManager, &m_strings);
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, &m_subtitles);
        SetService<SpoolableResourceManager>(EService_SpoolableResourceManager, &m_spooler);
        // Made last, when the string tables, the subtitle player and the logging spooler are
        // already in the service table for it to find.
        m_streamer = std::make_unique<SoundBankStreamer>();
    }
    ~SpeechStreamerTest() override
    {
        // The streamer goes first, while the services it works with are still registered: its end
        // gives up the banks in its slots. A test may have reset it already, and then this does
        // nothing.
        m_streamer.reset();
        SetService<SpoolableResourceManager>(EService_SpoolableResourceManager, nullptr);
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, nullptr);
        SetService<StringTableManager>(EService_StringTableManager, nullptr);
    }

    // m_entries holds the bytes on the loader's side until Clear(). Tests call Clear() after
    // attaching to show that the slot does not read from that buffer any more.
    void Attach(const std::vector<uint8_t>& bytes) { m_streamer->AttachChunk(m_entries.Add(kSpeechTag, bytes), 0); }
    /// Attaches and waits for the streamer's ready test, as a loader does.
    void Load(const std::vector<uint8_t>& bytes)
    {
        Attach(bytes);
        // IsReady() is a step of the load and not just a question. After AttachChunk a slot is in
        // use but not yet ready; this call marks it ready and settles the pending request. A test
        // that stops at Attach() sees the state in between.
        EXPECT_TRUE(m_streamer->IsReady());
    }
    static int Sounds(int bank) { return SpoolSoundScope::Sounds(bank); }
    // Returns the first slot with this bank, or -1. Asked for kNone it finds the first empty slot,
    // which the resident bank test uses to show that the streamed slot was left alone.
    int HolderOf(int bank) const
    {
        for (int slot = 0; slot < SoundBankStreamer::kSlotCount; ++slot)
            if (m_streamer->Slot(slot).m_bank == bank)
                return slot;
        return -1;
    }
    std::string Requested(int id, const SpoolPosition* position, int mode) const
    {
        return SpeechLoggingSpooler::Line("Request", EResourceKind_Audio, id, position, mode);
    }
    std::string Released(int id, const SpoolPosition* position, int mode) const
    {
        return SpeechLoggingSpooler::Line("Release", EResourceKind_Audio, id, position, mode);
    }

    // The order of the members matters: m_sound is built from m_files, and m_banks is a reference
    // into m_sound, so each must come after the one it needs. Members are destroyed in reverse, so
    // the registry scope outlasts them all.
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{PartsWithAudio(std::make_shared<AudioCallLog>())};
    SpoolSoundScope m_sound{m_files};
    SoundBank& m_banks = m_sound.Banks();
    StringTableManager m_strings;
    SubtitlePlayer m_subtitles;
    SpeechLoggingSpooler m_spooler;
    SpoolKeptEntries m_entries;
    std::unique_ptr<SoundBankStreamer> m_streamer;
};
} // namespace

TEST_F(SpeechStreamerTest, APositionalRequestAsksOnceForAPinnedLoadAndThePendingIdAskedAgainAnswersTrue)
{
    EXPECT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    EXPECT_EQ(m_spooler.m_log, (std::vector<std::string>{Requested(kSpeechBank, &kSpeechPosition, ERequestMode_Pinned)}));
    EXPECT_EQ(m_streamer->PendingId(), kSpeechBank);
    EXPECT_TRUE(m_streamer->IsPositional());

    // Asking for the id that is already pending is no refusal, with or without a position: the
    // answer is true, the log keeps its single line and the wait count stays at 0.
    EXPECT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    EXPECT_TRUE(m_streamer->RequestBank(kSpeechBank));
    EXPECT_EQ(m_spooler.m_log.size(), 1u) << "no new request";
    EXPECT_EQ(m_streamer->WaitCount(), 0u);
}

// A positional request may block other callers for a limited number of refusals. Both kinds of
// caller are tried, since both count towards the limit. With the limit of 240, calls 1 to 239 are
// refused and only counted, call 240 is refused too but gives the pinned request back, and call
// 241 is served.
TEST_F(SpeechStreamerTest, APositionalRequestKeepingOthersWaitingIsGivenBackAtThe240thRefusal)
{
    for (const bool positionalCaller : {true, false})
    {
        SCOPED_TRACE(positionalCaller ? "RequestBankAt waits" : "RequestBank waits");
        m_spooler.m_log.clear();
        ASSERT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
        const auto ask = [&] {
            return positionalCaller ? m_streamer->RequestBankAt(30, kSpeechPosition) : m_streamer->RequestBank(30);
        };
        // Starts at 1 and stops before the limit, so it makes 239 calls. The refusal that gives
        // the request back is left for the check below, where its effect can be seen alone.
        for (uint32_t call = 1; call < SoundBankStreamer::kWaitLimit; ++call)
            ASSERT_FALSE(ask()) << call;
        EXPECT_EQ(m_streamer->WaitCount(), SoundBankStreamer::kWaitLimit - 1);
        EXPECT_EQ(m_spooler.m_log.size(), 1u) << "nothing given back yet";

        EXPECT_FALSE(ask()) << "the 240th refusal";
        EXPECT_FALSE(m_streamer->IsPending());
        EXPECT_EQ(m_spooler.m_log.back(), Released(kSpeechBank, &kSpeechPosition, ERequestMode_Pinned));

        EXPECT_TRUE(ask()) << "the next caller is served";
        EXPECT_EQ(m_streamer->PendingId(), 30);
        EXPECT_EQ(m_spooler.m_log.back(), positionalCaller ? Requested(30, &kSpeechPosition, ERequestMode_Pinned)
                                                           : Requested(30, nullptr, ERequestMode_Replaceable));
        // Leaves nothing pending for the second pass, whose first request would otherwise be
        // refused. That pass counts up to 239 again, so the count must also have started afresh.
        ASSERT_TRUE(m_streamer->ReleaseBank(30));
    }
}

TEST_F(SpeechStreamerTest, RefusalsAreNotCountedWhileThePendingBankLoadsOrForARequestWithoutAPosition)
{
    ASSERT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    m_spooler.m_loading = kSpeechBank;
    // 300 calls are more than the limit of 240, so the pending request would have been given back
    // if these refusals were counted. They are not, because the spooler says that the bank is
    // loading: the wait is then for work under way.
    for (int call = 0; call < 300; ++call)
        ASSERT_FALSE(m_streamer->RequestBankAt(30, kSpeechPosition));
    EXPECT_EQ(m_streamer->WaitCount(), 0u);
    EXPECT_EQ(m_streamer->PendingId(), kSpeechBank);
    m_spooler.m_loading = -1;
    // The loading mark is taken off first, since a release during a load is put off until the bank
    // is ready. Without it the request ends at once and the next part starts with nothing pending.
    ASSERT_TRUE(m_streamer->ReleaseBank(kSpeechBank));

    // A bank asked for without a position makes RequestBank wait for it for as long as it takes ...
    m_spooler.m_log.clear();
    ASSERT_TRUE(m_streamer->RequestBank(kSpeechBank));
    for (int call = 0; call < 300; ++call)
        ASSERT_FALSE(m_streamer->RequestBank(30));
    EXPECT_EQ(m_streamer->WaitCount(), 0u);
    // ... and gives way to a positional request, which takes its place at once.
    EXPECT_TRUE(m_streamer->RequestBankAt(30, kSpeechPosition));
    // The order of the lines is part of the check: the replaceable request is released before the
    // pinned one is made, so the streamer does not have two requests out at a time.
    EXPECT_EQ(m_spooler.m_log,
              (std::vector<std::string>{Requested(kSpeechBank, nullptr, ERequestMode_Replaceable),
                                        Released(kSpeechBank, nullptr, ERequestMode_Replaceable),
                                        Requested(30, &kSpeechPosition, ERequestMode_Pinned)}));
}

// Two ways for a request to be answered without the spooler: the spooler already has the asset, or
// one of the slots still has the bank. In both cases the caller gets true and nothing becomes
// pending.
TEST_F(SpeechStreamerTest, ABankTheSpoolerOrASlotHoldsIsNotAskedForAgain)
{
    m_spooler.m_loaded = kSpeechBank;
    EXPECT_TRUE(m_streamer->RequestBank(kSpeechBank));
    EXPECT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    EXPECT_FALSE(m_streamer->IsPending());

    Load(SpeechEntry(fourCC("MS12"), 40));
    ASSERT_EQ(HolderOf(40), 0);
    EXPECT_TRUE(m_streamer->Slot(0).m_inUse);
    // False, because no request was pending; the call still does its work. It clears the slot's
    // in-use mark but leaves the bank in the slot, which is why the next request can take it back
    // without a load.
    EXPECT_FALSE(m_streamer->ReleaseBank(40));
    EXPECT_FALSE(m_streamer->Slot(0).m_inUse);
    EXPECT_TRUE(m_streamer->RequestBank(40));
    EXPECT_TRUE(m_streamer->Slot(0).m_inUse) << "taken again from its slot";
    EXPECT_TRUE(m_spooler.m_log.empty());
}

TEST_F(SpeechStreamerTest, BankIdsOutsideTheSoundBankAreIgnored)
{
    DevReportCapture reports;
    // kBankCount is the first id past the last bank. The positional request answers true here, so
    // a caller that repeats it until it gets true does not wait for a bank that cannot come.
    // RequestBank answers false for the same id.
    EXPECT_TRUE(m_streamer->RequestBankAt(SoundBankStreamer::kBankCount, kSpeechPosition))
        << "the caller goes on without it";
    EXPECT_EQ(RaisedReports().size(), 1u);
    EXPECT_FALSE(m_streamer->RequestBank(-1));
    EXPECT_FALSE(m_streamer->RequestBank(SoundBankStreamer::kBankCount));
    EXPECT_FALSE(m_streamer->ReleaseBank(SoundBankStreamer::kNone));
    EXPECT_TRUE(m_spooler.m_log.empty());
    EXPECT_FALSE(m_streamer->IsPending());
}

// A release that arrives in the middle of a load cannot be passed on at once. The streamer
// remembers it, lets the load finish into the slot, and acts on it in IsReady(): the slot is
// marked as not in use, and the pinned request goes back with the position it was made with.
TEST_F(SpeechStreamerTest, ABankReleasedWhileItLoadsIsLetGoOnceItIsReady)
{
    ASSERT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    m_spooler.m_loading = kSpeechBank;
    EXPECT_TRUE(m_streamer->ReleaseBank(kSpeechBank)) << "answers the loading test";
    EXPECT_TRUE(m_streamer->IsWanted());
    EXPECT_EQ(m_spooler.m_log.size(), 1u) << "nothing released while it loads";

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoSoundData::BuildSpeechBank(bytes, error)) << error;
    Attach(bytes);
    // Between attaching and the ready test the slot is in use but not ready, and AttachedSlot()
    // names it. The IsReady() call below ends this state and sets AttachedSlot() back to kNone.
    EXPECT_EQ(m_streamer->AttachedSlot(), SoundBankStreamer::kStreamedSlot);
    EXPECT_TRUE(m_streamer->Slot(SoundBankStreamer::kStreamedSlot).m_inUse);
    EXPECT_FALSE(m_streamer->Slot(SoundBankStreamer::kStreamedSlot).m_ready);
    EXPECT_TRUE(m_streamer->IsReady());
    EXPECT_FALSE(m_streamer->Slot(SoundBankStreamer::kStreamedSlot).m_inUse) << "released again";
    EXPECT_EQ(m_spooler.m_log.back(), Released(kSpeechBank, &kSpeechPosition, ERequestMode_Pinned));
    EXPECT_FALSE(m_streamer->IsPending());
    EXPECT_EQ(m_streamer->AttachedSlot(), SoundBankStreamer::kNone);
}

TEST_F(SpeechStreamerTest, TheBuildersSpeechBankFillsTheStreamedSlotFromItsOwnMemory)
{
    ASSERT_TRUE(m_streamer->RequestBank(kSpeechBank));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DemoSoundData::BuildSpeechBank(bytes, error)) << error;
    Attach(bytes);
    // Cleared before the ready test, so the copy into the slot's memory must already have been
    // made by AttachChunk.
    m_entries.Clear();   // the loader's buffer goes; the slot plays from its own copy
    const SoundBankStreamer::SampleSetSlot& slot = m_streamer->Slot(SoundBankStreamer::kStreamedSlot);
    EXPECT_EQ(slot.m_bank, kSpeechBank);
    EXPECT_EQ(m_banks.GetRefCount(kSpeechBank), 1);
    EXPECT_EQ(Sounds(kSpeechBank), 1);
    EXPECT_TRUE(m_streamer->IsReady());
    EXPECT_TRUE(slot.m_ready);
    EXPECT_TRUE(m_banks.IsBankLoaded(kSpeechBank));
    EXPECT_TRUE(slot.m_inUse);
    EXPECT_FALSE(m_streamer->IsPending());
    EXPECT_EQ(m_spooler.m_log.size(), 1u) << "a request without a position stays with the spooler as replaceable";

    m_streamer->DetachChunk();
    EXPECT_EQ(Sounds(kSpeechBank), 1) << "detaching keeps the slots";
    // The slot reference above points into the streamer, so it must not be read after this. What
    // remains is checked through the sound bank: the streamer's end drops its reference and the
    // sound made from the slot's memory.
    m_streamer.reset();
    EXPECT_EQ(m_banks.GetRefCount(kSpeechBank), 0);
    EXPECT_EQ(Sounds(kSpeechBank), 0);
}

// "MS12" entries go to the resident slots 0 to 2, in order. An entry that finds all three in use
// is turned away with one report; it neither pushes a bank out nor falls back to the streamed
// slot, even though that one is empty.
TEST_F(SpeechStreamerTest, AFourthResidentBankIsNotTakenWhileTheThreeSlotsAreInUse)
{
    DataReportCapture reports;
    for (uint32_t bank : {40u, 41u, 42u})
        Load(SpeechEntry(fourCC("MS12"), bank));
    EXPECT_EQ(HolderOf(40), 0);
    EXPECT_EQ(HolderOf(41), 1);
    EXPECT_EQ(HolderOf(42), 2);

    Load(SpeechEntry(fourCC("MS12"), 43));
    EXPECT_EQ(HolderOf(43), -1);
    EXPECT_EQ(m_banks.GetRefCount(43), 0);
    EXPECT_EQ(DataReportCapture::Lines().size(), 1u);
    EXPECT_TRUE(DataReportCapture::Holds("all three resident slots are in use"));
    EXPECT_EQ(HolderOf(SoundBankStreamer::kNone), SoundBankStreamer::kStreamedSlot) << "nor the streamed slot";

    // The release alone does not unload bank 41; it marks slot 1 as free to take. The bank is
    // unloaded when 43 moves in, so its reference count is checked after that load.
    m_streamer->ReleaseBank(41);
    Load(SpeechEntry(fourCC("MS12"), 43));
    EXPECT_EQ(HolderOf(43), 1) << "the freed slot";
    EXPECT_EQ(m_banks.GetRefCount(41), 0) << "its bank was unloaded";
    EXPECT_EQ(Sounds(43), 1);
}

TEST_F(SpeechStreamerTest, ANewStreamedBankTakesTheStreamedSlotAndStopsItsSubtitles)
{
    Load(SpeechEntry(fourCC("SS12"), kSpeechBank));
    ASSERT_TRUE(m_streamer->PlayBankSample(kSpeechBank, DemoSoundData::kSpeechSample));
    ASSERT_TRUE(m_subtitles.IsLoaded());
    const int stops = m_subtitles.GetStopCount();

    // Bank 30 is loaded without releasing the first bank, whose slot is still in use. Unlike the
    // resident slots, the streamed slot gives way to the new bank, so the subtitles of the old one
    // must stop before its memory is filled again.
    Load(SpeechEntry(fourCC("SS12"), 30));
    EXPECT_EQ(HolderOf(30), SoundBankStreamer::kStreamedSlot);
    EXPECT_EQ(HolderOf(kSpeechBank), -1);
    EXPECT_EQ(m_banks.GetRefCount(kSpeechBank), 0);
    EXPECT_GT(m_subtitles.GetStopCount(), stops);
    EXPECT_FALSE(m_subtitles.IsLoaded());
    EXPECT_EQ(m_streamer->PlayingBank(), SoundBankStreamer::kNone);
    EXPECT_EQ(m_strings.Table(0), nullptr) << "the subtitles' text table is closed";
}

TEST_F(SpeechStreamerTest, PlayingASampleShowsItsSubtitlesUntilThatPairIsStopped)
{
    Load(SpeechEntry(fourCC("SS12"), kSpeechBank));
    // The loader's buffer is gone before the sample is played, so the subtitles and their text
    // must come from what the streamer kept.
    m_entries.Clear();
    ASSERT_TRUE(m_streamer->PlayBankSample(kSpeechBank, DemoSoundData::kSpeechSample));
    ASSERT_TRUE(m_subtitles.IsLoaded());
    // A string of its own, because stopping the subtitles closes the text table, and the line is
    // compared again after that.
    const std::u16string line = m_strings.GetString(m_subtitles.GetTextTable(), DemoSoundData::kSpeechLineId);
    EXPECT_EQ(line, u"Control: the car is yours. Drive safely.");
    EXPECT_EQ(m_streamer->PlayingBank(), kSpeechBank);
    EXPECT_EQ(m_streamer->PlayingSample(), DemoSoundData::kSpeechSample);

    // The bank and the sample must both match what is playing. The first call has the right bank
    // with another sample, the second the right sample with another bank, and neither stops the
    // subtitles.
    m_streamer->StopBankSample(kSpeechBank, 1);
    m_streamer->StopBankSample(30, DemoSoundData::kSpeechSample);
    EXPECT_TRUE(m_subtitles.IsLoaded()) << "another pair does not stop them";
    m_streamer->StopBankSample(kSpeechBank, DemoSoundData::kSpeechSample);
    EXPECT_FALSE(m_subtitles.IsLoaded());
    EXPECT_EQ(m_subtitles.GetTextTable(), -1);
    EXPECT_EQ(m_streamer->PlayingBank(), SoundBankStreamer::kNone);

    // Played again, from the text as it was.
    ASSERT_TRUE(m_streamer->PlayBankSample(kSpeechBank, DemoSoundData::kSpeechSample));
    EXPECT_EQ(std::u16string(m_strings.GetString(m_subtitles.GetTextTable(), DemoSoundData::kSpeechLineId)), line);
}

namespace
{
// One request for subtitles that must be refused. The entry loaded is always the one for
// kSpeechBank; m_bank and m_sample say what is then asked of it. The marks for "unchanged" differ
// because offset 0 in the subtitle block is a real place, the block's magic, so that field needs
// -1.
struct SpeechSampleCase
{
    const char* m_name;
    int32_t m_bank;
    int32_t m_sample;
    /// The sample 0 entry's words 1 and 3 (the blocks' offsets); 0: as the builder wrote them.
    uint32_t m_subtitleOffset;
    uint32_t m_textOffset;
    /// A word written into the subtitle block at this offset (-1: none).
    int32_t m_blockWordAt;
    uint32_t m_blockWord;
};

class SpeechSampleRefusalTest : public SpeechStreamerTest, public ::testing::WithParamInterface<SpeechSampleCase>
{
};
} // namespace

TEST_P(SpeechSampleRefusalTest, ShowsNoSubtitles)
{
    const SpeechSampleCase& sample = GetParam();
    std::vector<uint8_t> bytes = SpeechEntry(fourCC("SS12"), kSpeechBank);
    const uint32_t table = SpeechTableOffset(bytes);
    if (sample.m_subtitleOffset != 0)
        bytes = SpeechChanged(bytes, table + 4, sample.m_subtitleOffset);
    if (sample.m_textOffset != 0)
        bytes = SpeechChanged(bytes, table + 12, sample.m_textOffset);
    // The block's offset counts from the start of the sample table, and it is read after the lines
    // above may have changed it. A row should therefore not set both a subtitle offset outside the
    // table and a block word, or this would write outside the vector.
    if (sample.m_blockWordAt >= 0)
        bytes = SpeechChanged(bytes, table + SpeechWord(bytes, table + 4) + uint32_t(sample.m_blockWordAt),
                              sample.m_blockWord);
    Load(bytes);
    // Damaged subtitles do not cost the bank its slot. The bank is taken as usual, and the refusal
    // comes when the sample is played.
    ASSERT_EQ(HolderOf(kSpeechBank), SoundBankStreamer::kStreamedSlot);
    EXPECT_FALSE(m_streamer->PlayBankSample(sample.m_bank, sample.m_sample));
    EXPECT_FALSE(m_subtitles.IsLoaded());
    EXPECT_EQ(m_streamer->PlayingBank(), SoundBankStreamer::kNone);
    EXPECT_EQ(m_strings.Table(0), nullptr);
}

// The first four rows leave the entry as built and ask for something it cannot give; the other
// five ask for sample 0 and change one word. 4096 is the table's length, so a block there starts
// just past its end. 0xFFFFFF00 is so large that adding 256 in 32 bits gives 0, which a plain end
// check would let through. 345 is odd, while the text is made of two-byte characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechSampleRefusalTest,
    ::testing::Values(SpeechSampleCase{"BankNotHeld", 30, 0, 0, 0, -1, 0},
                      SpeechSampleCase{"SampleWithoutSubtitles", kSpeechBank, 1, 0, 0, -1, 0},
                      SpeechSampleCase{"Sample256", kSpeechBank, 256, 0, 0, -1, 0},
                      SpeechSampleCase{"NegativeSample", kSpeechBank, -1, 0, 0, -1, 0},
                      SpeechSampleCase{"SubtitleBlockPastTheTable", kSpeechBank, 0, 4096, 0, -1, 0},
                      SpeechSampleCase{"TextBlockPastTheTable", kSpeechBank, 0, 0, 0xFFFFFF00u, -1, 0},
                      SpeechSampleCase{"TextBlockNotOnACharacter", kSpeechBank, 0, 0, 345, -1, 0},
                      SpeechSampleCase{"SubtitleBlockWithoutItsMagic", kSpeechBank, 0, 0, 0, 0, 0x12345678u},
                      SpeechSampleCase{"SubtitleBlockOfAnotherVersion", kSpeechBank, 0, 0, 0, 4, 2}),
    [](const ::testing::TestParamInfo<SpeechSampleCase>& param) { return std::string(param.param.m_name); });

TEST_F(SpeechStreamerTest, ASubtitleTrackOrItsEntriesPastTheTableAreSkippedAndTheRestIsTaken)
{
    struct Case
    {
        const char* m_name;
        uint32_t m_blockWordAt;
        uint32_t m_blockWord;
        uint32_t m_tracks;
        uint32_t m_mostEntries;
    };
    // The block runs from 256 to the table's end: 3840 bytes. Track 0's offset past it leaves no
    // track; its count past it is cut to the entries that lie inside.
    for (const Case& c : {Case{"TrackPastTheTable", 8, 3840 - 4, 0, 0}, Case{"EntriesPastTheTable", 56, 160, 1, 159}})
    {
        std::vector<uint8_t> bytes = SpeechEntry(fourCC("SS12"), kSpeechBank);
        const uint32_t table = SpeechTableOffset(bytes);
        // With the block at 256, the first case writes 3836 to byte 264 of the table: that leaves
        // 3840 - 3836 = 4 bytes, too few for a track. The second writes a count of 160 to byte
        // 312, one more than the 159 entries allowed at most.
        bytes = SpeechChanged(bytes, table + SpeechWord(bytes, table + 4) + c.m_blockWordAt, c.m_blockWord);
        Load(bytes);
        ASSERT_EQ(HolderOf(kSpeechBank), SoundBankStreamer::kStreamedSlot) << c.m_name;
        EXPECT_TRUE(m_streamer->PlayBankSample(kSpeechBank, DemoSoundData::kSpeechSample)) << c.m_name;
        ASSERT_TRUE(m_subtitles.IsLoaded()) << c.m_name;
        const SubtitleStream* const stream = m_subtitles.GetStream();
        EXPECT_EQ(stream->TrackCount(), c.m_tracks) << c.m_name;
        // In the case without a track this asks for a track that is not there, and the answer must
        // be 0.
        EXPECT_LE(stream->EntryCount(0), c.m_mostEntries) << c.m_name;
        // Stopped at the player and not through the streamer: this too must close the text table,
        // or the next pass would start with it open.
        m_subtitles.Stop();
        EXPECT_EQ(m_strings.Table(0), nullptr) << c.m_name;
    }
}

namespace
{
struct DamagedSpeechCase
{
    const char* m_name;
    std::vector<uint8_t> m_bytes;
};

class DamagedSpeechBankTest : public SpeechStreamerTest, public ::testing::WithParamInterface<DamagedSpeechCase>
{
};

// Called when gtest lists the cases, before a fixture exists, so it must not need a service or a
// file that a fixture sets up. Each row changes the good entry so that one check of the streamer
// has to refuse it.
std::vector<DamagedSpeechCase> DamagedSpeechBanks()
{
    const std::vector<uint8_t> good = SpeechEntry(fourCC("SS12"), kSpeechBank);
    const auto size = uint32_t(good.size());
    const uint32_t record = SpeechWord(good, 8);
    std::vector<uint8_t> large = good;
    // Makes the entry long enough that the size limit is what refuses it. The row's two record
    // words add up to the slot's memory + 16 bytes, while the entry goes on for the slot's memory
    // + 64 bytes after the record. Without the added bytes the row would be refused for running
    // past the entry.
    large.resize(size_t(record) + SoundBankStreamer::kStreamedMemoryBytes + 64, 0);
    // The header reaches at least to the end of the word at 16, so offsets 4 and 12 lie inside it
    // and an entry of 16 bytes is too short. A record at size - 8 has 8 bytes left, but its word
    // at 12 is needed. A table at size - 4000 lacks 96 of its 4096 bytes. A length of 0xFFFFFFF0
    // passes the end of 32 bits once 16 or more is added, so the sum looks small.
    return {
        {"WrongMagic", SpeechChanged(good, 0, fourCC("SS13"))},
        {"RecordInsideTheHeader", SpeechChanged(good, 8, 12)},
        {"RecordPastTheEntry", SpeechChanged(good, 8, size - 8)},
        {"SampleDataPastTheEntry", SpeechChanged(good, record + 12, size)},
        {"SampleLengthWrapping", SpeechChanged(good, record + 12, 0xFFFFFFF0u)},
        {"LargerThanTheSlotsMemory",
         SpeechChanged(large, record + 12, SoundBankStreamer::kStreamedMemoryBytes + 16 - SpeechWord(good, record + 8))},
        {"BankPastTheSoundBank", SpeechChanged(good, record, uint32_t(SoundBankStreamer::kBankCount))},
        {"SampleTablePastTheEntry", SpeechChanged(good, 16, size - 4000)},
        {"SampleTableInsideTheHeader", SpeechChanged(good, 16, 4)},
        {"ShorterThanTheHeader", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
    };
}
} // namespace

// A bad entry must not leave anyone waiting. Attaching it already ends the pending request and
// gives the pinned one back, the streamed slot still counts as ready, and IsReady() answers true
// so that the loader goes on. The damage is reported once.
TEST_P(DamagedSpeechBankTest, TakesNoSlotAndEndsThePendingRequest)
{
    DataReportCapture reports;
    ASSERT_TRUE(m_streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    Attach(GetParam().m_bytes);
    EXPECT_EQ(m_streamer->AttachedSlot(), SoundBankStreamer::kNone);
    EXPECT_EQ(HolderOf(kSpeechBank), -1);
    EXPECT_EQ(m_banks.GetRefCount(kSpeechBank), 0);
    EXPECT_TRUE(m_streamer->Slot(SoundBankStreamer::kStreamedSlot).m_ready);
    EXPECT_FALSE(m_streamer->IsPending());
    EXPECT_EQ(m_spooler.m_log.back(), Released(kSpeechBank, &kSpeechPosition, ERequestMode_Pinned))
        << "its pinned request is given back";
    EXPECT_EQ(DataReportCapture::Lines().size(), 1u);
    EXPECT_TRUE(m_streamer->IsReady());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSpeechBankTest, ::testing::ValuesIn(DamagedSpeechBanks()),
                         [](const ::testing::TestParamInfo<DamagedSpeechCase>& param) {
                             return std::string(param.param.m_name);
                         });

namespace
{
/// The real spooler over the builder's audio package, with the receivers its cache makes.
class SpeechSpoolerTest : public ::testing::Test
{
protected:
    SpeechSpoolerTest()
    {
        std::vector<uint8_t> package;
        std::string error;
        EXPECT_TRUE(DemoSpoolData::BuildAudioPackage(package, error)) << error;
        // The package must be in the file system before Initialise() is called on the spooler
        // below.
        m_files.Put(std::string(SpoolSoundScope::kAudioFolder) + "SOUNDS/SOUND.SP", package);
        SetService<StringTableManager>(EService_StringTableManager, &m_strings);
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, &m_subtitles);
        m_spooler = std::make_unique<SpoolableResourceManager>();
        SetService<SpoolableResourceManager>(EService_SpoolableResourceManager, m_spooler.get());
        m_spooler->Initialise();
        m_spooler->SetKindOwner(EResourceKind_Audio, &m_owner);
    }
    ~SpeechSpoolerTest() override
    {
        // The spooler goes first because it takes the streamer with it, and that stops subtitles
        // and closes their text table: the player and the string tables must still be registered.
        // After a test that has reset the spooler itself, this does nothing.
        m_spooler.reset();
        SetService<SpoolableResourceManager>(EService_SpoolableResourceManager, nullptr);
        SetService<SubtitlePlayer>(EService_SubtitlePlayer, nullptr);
        SetService<StringTableManager>(EService_StringTableManager, nullptr);
    }

    // Tests before each update, so a condition that already holds costs no update, and gives up
    // after limit updates so that a load that does not finish fails the test and does not hang it.
    // The condition is asked once more for the answer, so it must not change anything.
    bool RunUntil(const std::function<bool()>& test, int limit = 400)
    {
        for (int slice = 0; slice < limit && !test(); ++slice)
            m_spooler->Update(false);
        return test();
    }
    // Looks at the table entry first, so a streamer that does not exist gives nullptr. The
    // receivers belong to the spooler, so the pointer is good for as long as the spooler is.
    SoundBankStreamer* Streamer() const
    {
        return ServiceTable[EWorldService_SoundBankStreamer] != nullptr
                   ? GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer)
                   : nullptr;
    }
    static int Sounds(int bank) { return SpoolSoundScope::Sounds(bank); }

    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{PartsWithAudio(std::make_shared<AudioCallLog>())};
    DevReportCapture m_reports;
    SpoolSoundScope m_sound{m_files};
    SoundBank& m_banks = m_sound.Banks();
    StringTableManager m_strings;
    SubtitlePlayer m_subtitles;
    AudioSpoolOwner m_owner;
    // Declared after m_owner, to which it is given a pointer, and also reset in the destructor's
    // body, so the owner outlives it.
    std::unique_ptr<SpoolableResourceManager> m_spooler;
};
} // namespace

TEST_F(SpeechSpoolerTest, APositionalRequestStreamsTheSpeechBankIntoTheStreamedSlotAndGivesTheAssetBack)
{
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsPackageReady(EResourceKind_Audio); }));
    SoundBankStreamer* const streamer = Streamer();
    ASSERT_NE(streamer, nullptr) << "the spooler's receivers include the streamer";
    EXPECT_TRUE(m_spooler->IsInPackage(EResourceKind_Audio, DemoSpoolData::kSpeechBankId));

    ASSERT_TRUE(streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Audio, DemoSpoolData::kSpeechBankId), 1u);
    // The request stops being pending when the bank is ready in its slot. The package's asset may
    // go later, so the test runs further updates for that below.
    ASSERT_TRUE(RunUntil([&] { return !streamer->IsPending(); }));
    const SoundBankStreamer::SampleSetSlot& slot = streamer->Slot(SoundBankStreamer::kStreamedSlot);
    EXPECT_EQ(slot.m_bank, kSpeechBank);
    EXPECT_TRUE(slot.m_ready && slot.m_inUse);
    EXPECT_TRUE(m_banks.IsBankLoaded(kSpeechBank));
    EXPECT_EQ(Sounds(kSpeechBank), 1);

    // The pinned request was given back once the bank was in: the package lets the asset go and the
    // slot keeps playing from its own memory.
    ASSERT_TRUE(RunUntil([&] { return !m_spooler->IsLoaded(EResourceKind_Audio, DemoSpoolData::kSpeechBankId); }));
    EXPECT_EQ(m_spooler->GetRequestCount(EResourceKind_Audio, DemoSpoolData::kSpeechBankId), 0u);
    EXPECT_EQ(m_owner.HeldId(), SpoolKindOwner::kNoSlot);
    EXPECT_EQ(Sounds(kSpeechBank), 1);
    EXPECT_TRUE(streamer->PlayBankSample(kSpeechBank, DemoSoundData::kSpeechSample));
    EXPECT_EQ(std::u16string(m_strings.GetString(m_subtitles.GetTextTable(), DemoSoundData::kSpeechLineId)),
              u"Control: the car is yours. Drive safely.");

    // Asked again, the slot answers without a load.
    EXPECT_FALSE(streamer->ReleaseBank(kSpeechBank));
    // The release before this cleared the in-use mark but kept the bank, so the slot can be taken
    // again. That no request is active afterwards shows that the spooler was not asked.
    EXPECT_TRUE(streamer->RequestBankAt(kSpeechBank, kSpeechPosition));
    EXPECT_FALSE(streamer->IsPending());
    EXPECT_FALSE(m_spooler->HasActiveRequest(EResourceKind_Audio, DemoSpoolData::kSpeechBankId));

    // The spooler's end takes the streamer, its bank and the subtitles it showed.
    m_spooler.reset();
    // streamer and slot both point into what the reset has just destroyed, so the checks from here
    // on use the service table, the player and the sound bank.
    EXPECT_EQ(ServiceTable[EWorldService_SoundBankStreamer], nullptr);
    EXPECT_FALSE(m_subtitles.IsLoaded());
    EXPECT_EQ(m_banks.GetRefCount(kSpeechBank), 0);
    EXPECT_EQ(Sounds(kSpeechBank), 0);
}

// The counterpart of the positional case: there the asset is given back once the slot has its
// copy, here it stays loaded and the audio owner goes on holding its id.
TEST_F(SpeechSpoolerTest, ARequestWithoutAPositionLeavesTheBankWithTheAudioOwnerAsReplaceable)
{
    ASSERT_TRUE(RunUntil([&] { return m_spooler->IsPackageReady(EResourceKind_Audio); }));
    SoundBankStreamer* const streamer = Streamer();
    ASSERT_NE(streamer, nullptr);
    ASSERT_TRUE(streamer->RequestBank(kSpeechBank));
    ASSERT_TRUE(RunUntil([&] { return !streamer->IsPending(); }));
    EXPECT_TRUE(m_spooler->IsLoaded(EResourceKind_Audio, DemoSpoolData::kSpeechBankId));
    EXPECT_EQ(m_owner.HeldId(), kSpeechBank);
    // Asked for room for bank 30, the owner answers with the id it holds, which is the bank that
    // may make way. A pinned bank would not be offered like this.
    EXPECT_EQ(m_owner.AcquireSlot(30, ERequestMode_Pinned, false), kSpeechBank) << "offered to the next request";
    EXPECT_TRUE(m_banks.IsBankLoaded(kSpeechBank));
}
