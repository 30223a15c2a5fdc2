// The characters' voices: the phrase file's pages, phrases drawn without repeating a category's
// last one, four voices at most, a phrase read, uploaded and played at its speaker, a speaker gone
// during the read never heard; the short cues of the character block.
#include "core/maths/CLibraryRandom.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "sound/SoundBank.h"
#include "sound/SoundSystem.h"
#include "sound/SoundVoice.h"
#include "sound/game/CharacterSoundBank.h"
#include "tests/sound/SoundSystemFixture.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/support/world/DataReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The game asks with backslashes while the tests store the files with forward slashes; both must
// lead to the same file.
constexpr const char* kPhrasePath = "SOUNDS\\CHRSOUND.DAT";
constexpr const char* kBankPath = "SOUNDS\\SOUND.GSD";
constexpr uint32_t kPageBytes = CharacterPhraseTable::kPageBytes;

/// A phrase file whose index holds `entries`; page i's phrase p of category c sounds at
/// 200 + 1000 i + 100 c + 10 p Hz, every phrase one length. Pages start `pageLead` bytes into a
/// block, so that reads of them start inside one.
std::vector<uint8_t> MakePhraseFile(const std::vector<uint32_t>& entries, uint32_t pageLead = 0)
{
    const auto pages = uint32_t(entries.size());
    const uint32_t indexOffset = CharacterPhraseTable::kHeaderBytes;
    // The layout is the header, a 2048 byte block for the index, the optional lead, the pages and
    // then the phrases. With no lead the first page starts at byte 4096.
    const uint32_t firstPage = indexOffset + 2048 + pageLead;
    // Sized to the end of the pages only. The phrases are appended later, so the current size of
    // the vector is the offset of the next phrase.
    std::vector<uint8_t> file(firstPage + pages * kPageBytes, 0);
    PutWord(file, 0, CharacterPhraseTable::kMagic);
    // The index is one count word followed by one word per entry, so two entries take 4 + 8 = 12
    // bytes.
    PutWord(file, 4, 4 + 4 * pages);
    PutWord(file, 8, indexOffset);
    PutWord(file, indexOffset, pages);
    for (uint32_t n = 0; n < pages; ++n)
    {
        PutWord(file, indexOffset + 4 + 4 * n, entries[n]);
        PutWord(file, CharacterPhraseTable::kFirstPageField + 4 * n, firstPage + n * kPageBytes);
    }
    uint32_t phraseBytes = 0;
    for (uint32_t page = 0; page < pages; ++page)
        for (uint32_t category = 0; category < 8; ++category)
            for (uint32_t phrase = 0; phrase < 6; ++phrase)
            {
                TestSound sound;
                sound.m_frames = 441;
                // Gives each combination its own tone as long as pages are few. Page 1, category
                // 3, phrase 4 sounds at 200 + 1000 + 300 + 40 = 1540 Hz.
                sound.m_hertz = 200.0f + 1000.0f * float(page) + 100.0f * float(category) + 10.0f * float(phrase);
                const std::vector<uint8_t> image = MakeBankImage({sound});
                phraseBytes = uint32_t(image.size());
                // Must come before the insert, while the file size still equals the phrase's
                // offset. A page has seven words per category of which six are filled here, so
                // phrase 4 of category 3 stands 4 × (7 × 3 + 4) = 100 bytes into its page.
                PutWord(file, firstPage + page * kPageBytes + 4 * (7 * category + phrase), uint32_t(file.size()));
                file.insert(file.end(), image.begin(), image.end());
            }
    // The header has one size for all phrases, which is why every phrase is made with the same
    // number of frames.
    PutWord(file, 12, phraseBytes);
    return file;
}

/// Game sound rules holding only the character block: records A and B and one type entry.
std::vector<uint8_t> MakeCharacterRules()
{
    // 108 bytes before the block, then its header of 16, record A of 16, record B of 20 and one
    // type entry of 16, 176 in all.
    std::vector<uint8_t> rules(108 + 16 + 16 + 20 + 16, 0);
    PutWord(rules, 0, GameSoundData::kMagic);
    PutWord(rules, CharacterSoundBank::kBlockField, 108);
    uint8_t* block = rules.data() + 108;
    // Offsets count from the start of the block: record A at 16, record B at 16 + 16 = 32, then
    // one type entry at 32 + 20 = 52. Changing a record's size means changing the offsets after
    // it.
    const uint32_t header[4] = {16, 32, 1, 52};
    std::memcpy(block, header, sizeof(header));
    // Record A: bank 0; primary 0 at 50 %, secondary 1 at 60 %, random 0/1/2 at 70 %, extra 2 at
    // 80 %, speech at 90 %.
    const uint8_t a[16] = {0, 0, 0, 50, 1, 60, 0, 1, 2, 70, 2, 80, 0, 0, 90, 0};
    std::memcpy(block + 16, a, sizeof(a));
    // Record B: bank 0; fixed 1 at 40 %, placed fixed 2 at 45 %; the past's cue sound 0, the
    // present's sound 1.
    const uint8_t b[20] = {0, 0, 1, 40, 2, 45, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 1, 35, 0, 0};
    std::memcpy(block + 32, b, sizeof(b));
    // A bit mask of character types. Only bit 5 is set, so a character of type 5 gets the type cue
    // and one of type 4 doesn't.
    const uint64_t kinds = uint64_t(1) << 5;
    std::memcpy(block + 52, &kinds, 8);
    const uint8_t c[8] = {0, 0, 2, 2, 2, 2, 65, 0};
    std::memcpy(block + 60, c, sizeof(c));
    return rules;
}

/// A speaker that can be moved, of a chosen voice type.
class Speaker final : public IdleCharacter
{
public:
    explicit Speaker(int32_t type = 0, Vector4 at = {0.0f, 0.0f, 0.0f, 1.0f}) : m_type(type), m_at(at) {}
    void GetPosition(Vector4& out) const override { out = m_at; }
    int32_t GetCharacterType() const override { return m_type; }

    // Chooses the voice type for phrases, and for the type cue the bit looked up in the entry's
    // mask.
    int32_t m_type;
    // Tests write to it while a phrase plays to check that the sound follows.
    Vector4 m_at;
};

// Builds the characters' voices on a real SoundBank, the recording device and a hand-driven job
// queue. Make does most of the set-up, because each test brings its own phrase file and that file
// has to exist before the CharacterSoundBank is constructed. Tests then call Say or a cue and step
// time with RunCycles or Update.
class CharacterSoundBankTest : public testing::Test
{
protected:
    CharacterSoundBankTest()
    {
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        // Three sounds, because the cue records refer to sounds 0, 1 and 2 of bank 0.
        m_files.Put("SOUNDS/SOUND.GSD", MakeBankFile({MakeBankImage({TestSound{}, TestSound{}, TestSound{}})}));
        m_rules = MakeCharacterRules();
    }
    ~CharacterSoundBankTest() override
    {
        // The voices hold raw pointers to the banks, to `m_random` and to the bytes of `m_rules`.
        // The last two are declared after `m_voices` and would be destroyed before it, so the
        // voices have to be ended here first, then the banks, then the service.
        m_voices.reset();
        m_banks.reset();
        SetService<JobQueue>(EService_JobQueue, nullptr);
    }

    /// The bank over the phrase file given, attached to the rules (past era).
    CharacterSoundBank& Make(const std::vector<uint8_t>& phrases, uint32_t seed = 1)
    {
        // Has to be stored before the CharacterSoundBank is made, since its constructor already
        // reads the phrase file.
        m_files.Put("SOUNDS/CHRSOUND.DAT", phrases);
        m_banks = std::make_unique<SoundBank>();
        EXPECT_TRUE(m_banks->Initialise(kBankPath));
        EXPECT_TRUE(m_banks->AddBankRef(0));
        m_banks->Update();
        // Runs the load of bank 0 to its end, so cues can sound from the first call on. The limit
        // keeps a stuck job from hanging the test.
        for (int n = 0; n < 100 && !m_jobs.IsIdle(); ++n)
            m_jobs.Run();
        EXPECT_TRUE(m_banks->IsBankLoaded(0));
        m_voices = std::make_unique<CharacterSoundBank>(kPhrasePath);
        m_voices->SetBanks(m_banks.get());
        m_random.SetSeed(seed);
        m_voices->SetRandom(&m_random);
        // The rules are passed as a pointer and a size into `m_rules`, which must not be resized
        // while the voices are attached.
        m_voices->Attach(GameSoundData(m_rules.data(), uint32_t(m_rules.size())), 0);
        return *m_voices;
    }

    /// Whole cycles of five world steps; stops early once `done` holds.
    template <typename Done>
    void RunCycles(int cycles, Done done)
    {
        // `done` is asked before each cycle, not inside one and not after the last. A started
        // cycle runs all five steps, so a caller always ends on a whole cycle.
        for (int n = 0; n < cycles && !done(); ++n)
            for (int counter = 0; counter < 5; ++counter)
                m_voices->Update(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, counter);
    }

    std::shared_ptr<AudioCallLog> m_log = std::make_shared<AudioCallLog>();
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{PartsWithAudio(m_log)};
    JobQueue m_jobs;
    std::unique_ptr<SoundBank> m_banks;
    std::unique_ptr<CharacterSoundBank> m_voices;
    CLibraryRandom m_random;
    std::vector<uint8_t> m_rules;
};
} // namespace

TEST(CharacterPhraseTable, VoiceTypesSpeakFromTheirPageAndFromPageZeroWhenItNamesNone)
{
    // Voice 0 names page 1; voice 1 names page 7 of two; voice 2 and beyond are past the index.
    const std::vector<uint8_t> file = MakePhraseFile({1, 7}, 100);
    CharacterPhraseTable table;
    // Load returns null on success and a text naming the problem otherwise.
    ASSERT_EQ(table.Load(file.data(), uint32_t(file.size())), nullptr);
    struct Case
    {
        int32_t m_voice;
        uint32_t m_entry;
        uint32_t m_page;
    };
    // Voice 1 shows the difference between entry and page: its entry still reads 7, but only two
    // pages exist, so it speaks from page 0. Voices 2 and -1 have no entry and read as 0.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 7, 0}, Case{2, 0, 0}, Case{-1, 0, 0}})
    {
        EXPECT_EQ(table.GetIndexEntry(c.m_voice), c.m_entry) << c.m_voice;
        EXPECT_EQ(table.GetPageOf(c.m_voice), c.m_page) << c.m_voice;
        uint32_t offset = 0;
        ASSERT_TRUE(table.FindPhrase(c.m_voice, 3, 4, offset));
        uint32_t expected = 0;
        // Header 2048, index 2048, lead 100, then the page and the phrase's word. For page 0 that
        // is 4096 + 100 + 100 = byte 4296.
        std::memcpy(&expected, file.data() + 2048 + 2048 + 100 + c.m_page * kPageBytes + 4 * (7 * 3 + 4), 4);
        EXPECT_EQ(offset, expected) << c.m_voice;
    }
    uint32_t offset = 0;
    // Categories run from 0 to 7 and phrases from 0 to 5, so 8 and 6 are the first values refused.
    EXPECT_FALSE(table.FindPhrase(0, 8, 0, offset));
    EXPECT_FALSE(table.FindPhrase(0, 0, 6, offset));
}

TEST(CharacterPhraseTable, RefusesAFileWhoseTablesDoNotFitIt)
{
    const std::vector<uint8_t> whole = MakePhraseFile({0});
    // Changes one word in a fresh copy, so each case has a single defect and the damages don't add
    // up.
    const auto damaged = [&whole](uint32_t at, uint32_t value) {
        std::vector<uint8_t> file = whole;
        PutWord(file, at, value);
        return file;
    };
    struct Case
    {
        const char* m_name;
        std::vector<uint8_t> m_file;
    };
    // The index starts at byte 2048 and the only page at 4096. Several cases are near misses: an
    // index 4 bytes before the end has room for its count but not its entry, and a phrase 10 bytes
    // before the end starts inside the file but doesn't fit.
    const Case cases[] = {
        {"no magic", damaged(0, 0x31315343)},
        {"index past the end", damaged(8, uint32_t(whole.size()) - 4)},
        {"more pages than the header holds", damaged(2048, CharacterPhraseTable::kMaxPages + 1)},
        {"no pages", damaged(2048, 0)},
        {"a page past the end", damaged(16, uint32_t(whole.size()) - 100)},
        {"a phrase past the end", damaged(4096 + 4 * (7 * 5 + 2), uint32_t(whole.size()) - 10)},
        {"a phrase size past the end", damaged(12, uint32_t(whole.size()) + 1)},
        {"cut inside the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 1000)},
    };
    for (const Case& c : cases)
    {
        CharacterPhraseTable table;
        EXPECT_NE(table.Load(c.m_file.data(), uint32_t(c.m_file.size())), nullptr) << c.m_name;
        uint32_t offset = 0;
        // A refused file must leave nothing usable behind, so even the first phrase isn't found.
        EXPECT_FALSE(table.FindPhrase(0, 0, 0, offset)) << c.m_name;
    }
}

// Say draws once and returns -1 if the draw equals the category's last phrase; it doesn't draw
// again. The test runs a second generator with the same seed beside it and so knows both draws
// beforehand.
TEST_F(CharacterSoundBankTest, NoCategoryRepeatsItsLastPhrase)
{
    CharacterSoundBank& voices = Make(MakePhraseFile({0}));
    const Speaker speaker;
    int32_t repeats = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        // A fresh bank for each seed: every voice free, no last phrase.
        voices.Attach(GameSoundData(m_rules.data(), uint32_t(m_rules.size())), 0);
        voices.StopVoicesOf(&speaker);
        RunCycles(2, [] { return false; });
        // Seeded after the cycles, right before the two calls, so their draws are the first two of
        // the seed's series.
        m_random.SetSeed(seed);
        CLibraryRandom draws(seed);
        const int32_t firstDraw = draws.Next() % 6;
        const int32_t secondDraw = draws.Next() % 6;
        const int32_t first = voices.Say(&speaker, 2);
        const int32_t second = voices.Say(&speaker, 2);
        EXPECT_EQ(first, firstDraw) << seed;
        EXPECT_EQ(second, secondDraw == firstDraw ? -1 : secondDraw) << seed;
        repeats += secondDraw == firstDraw ? 1 : 0;
    }
    // Without a repeat among the sixty seeds, the refusal would not have been tested at all.
    EXPECT_GT(repeats, 0) << "some seeds must draw the same phrase twice";
}

TEST_F(CharacterSoundBankTest, AFifthPhraseIsRefusedWhileFourVoicesAreBusy)
{
    CharacterSoundBank& voices = Make(MakePhraseFile({0}));
    const Speaker speakers[5];
    // Each speaker uses another category, so no call can be refused as a repeat and the fifth can
    // fail only for want of a voice.
    for (int n = 0; n < 4; ++n)
        EXPECT_GE(voices.Say(&speakers[n], n + 1), 0) << n;
    EXPECT_EQ(voices.Say(&speakers[4], 6), -1);
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(voices.IsVoiceActiveFor(&speakers[n])) << n;
    EXPECT_FALSE(voices.IsVoiceActiveFor(&speakers[4]));
    // Speech switched off and categories past 7 say nothing either.
    voices.StopVoicesOf(&speakers[0]);
    // The cycle lets the stopped voice become free. The refusals below then come from the category
    // and the switch, not from four busy voices.
    RunCycles(1, [] { return false; });
    EXPECT_EQ(voices.Say(&speakers[4], 8), -1);
    voices.SetSpeechEnabled(false);
    EXPECT_EQ(voices.Say(&speakers[4], 6), -1);
}

TEST_F(CharacterSoundBankTest, APhraseIsReadUploadedAndPlayedAtItsSpeakerFollowingIt)
{
    // The lead of 300 bytes makes the page start inside a block, so the reader has to handle an
    // unaligned start.
    CharacterSoundBank& voices = Make(MakePhraseFile({0}, 300));
    Speaker speaker(0, Vector4{3.0f, 0.0f, 4.0f, 1.0f});
    const int32_t phrase = voices.Say(&speaker, 5);
    ASSERT_GE(phrase, 0);
    const SpeechVoice& voice = voices.GetVoice(0);
    RunCycles(20, [&voice] { return voice.GetState() == SpeechVoice::EState_Playing; });
    ASSERT_EQ(voice.GetState(), SpeechVoice::EState_Playing);
    const Voice* played = voice.GetHandle().GetVoice();
    ASSERT_NE(played, nullptr);
    // A phrase is uploaded as a bank with a single sound into the voice's own slot, hence sound 0
    // whatever phrase was drawn.
    EXPECT_EQ(played->GetBank(), CharacterSoundBank::kFirstVoiceSlot);
    EXPECT_EQ(played->GetSound(), 0);
    // Record A gives speech 90 %.
    EXPECT_FLOAT_EQ(played->GetVolume(), 0.9f);
    EXPECT_EQ(m_banks->GetState(CharacterSoundBank::kFirstVoiceSlot), SoundBank::ESlotState_Loaded);
    // The slot holds the phrase drawn: its sample is that phrase's tone.
    const SoundSystem* const system = GetService<SoundSystem>(EService_SoundSystem);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetBankSoundCount(CharacterSoundBank::kFirstVoiceSlot), 1);
    // The code joins category and phrase: category 5 gives 30 to 35.
    EXPECT_EQ(voice.GetPhraseCode(), 5 * 6 + phrase);
    speaker.m_at = Vector4{8.0f, 1.0f, -2.0f, 1.0f};
    // One cycle is enough for the playing voice to take over the speaker's new place.
    RunCycles(1, [] { return false; });
    ASSERT_TRUE(voice.GetHandle().IsPlaying());
    EXPECT_FLOAT_EQ(voice.GetHandle().GetPosition().x, 8.0f);
    EXPECT_FLOAT_EQ(voice.GetHandle().GetPosition().z, -2.0f);
}

TEST_F(CharacterSoundBankTest, ASpeakerRemovedDuringTheReadIsNeverHeard)
{
    CharacterSoundBank& voices = Make(MakePhraseFile({0}));
    const Speaker speaker;
    ASSERT_GE(voices.Say(&speaker, 1), 0);
    const SpeechVoice& voice = voices.GetVoice(0);
    RunCycles(1, [] { return false; });
    // The test needs the read to be under way here. Stopping a mere request would not exercise the
    // case.
    ASSERT_EQ(voice.GetState(), SpeechVoice::EState_Reading);
    voices.StopVoicesOf(&speaker);
    // The speaker is let go at once, while the voice itself turns idle only in a later cycle, when
    // the read has been dealt with.
    EXPECT_FALSE(voices.IsVoiceActiveFor(&speaker));
    bool heard = false;
    // The end condition also gathers evidence: it runs before each cycle and remembers if the
    // voice was ever found playing.
    RunCycles(20, [&voice, &heard] {
        heard = heard || voice.GetHandle().IsPlaying();
        return voice.GetState() == SpeechVoice::EState_Idle;
    });
    EXPECT_FALSE(heard);
    EXPECT_EQ(voice.GetState(), SpeechVoice::EState_Idle);
    // No reference may remain on the slot, or the next phrase's upload would only raise the count
    // and leave the wrong sound in place.
    EXPECT_EQ(m_banks->GetRefCount(CharacterSoundBank::kFirstVoiceSlot), 0);
    EXPECT_EQ(voices.GetReader().GetState(), CharacterPhraseReader::EState_Idle) << "the reader is free again";
    // The next phrase is read and heard.
    ASSERT_GE(voices.Say(&speaker, 3), 0);
    RunCycles(20, [&voice] { return voice.GetState() == SpeechVoice::EState_Playing; });
    EXPECT_TRUE(voice.GetHandle().IsPlaying());
}

// Sets itself up without Make, which would store a phrase file. Say still accepts the phrase,
// because it only places a request; the missing file shows when the request is never served.
TEST_F(CharacterSoundBankTest, WithoutThePhraseFileNothingIsEverRead)
{
    m_files.Put("SOUNDS/SOUND.GSD", MakeBankFile({MakeBankImage({TestSound{}})}));
    m_banks = std::make_unique<SoundBank>();
    ASSERT_TRUE(m_banks->Initialise(kBankPath));
    m_voices = std::make_unique<CharacterSoundBank>(kPhrasePath);
    m_voices->SetBanks(m_banks.get());
    m_voices->Attach(GameSoundData(m_rules.data(), uint32_t(m_rules.size())), 0);
    EXPECT_EQ(m_voices->GetReader().GetState(), CharacterPhraseReader::EState_NotLoaded);
    const Speaker speaker;
    ASSERT_GE(m_voices->Say(&speaker, 1), 0);
    // The request waits 50 updates, then is dropped.
    RunCycles(50, [] { return false; });
    EXPECT_EQ(m_voices->GetVoice(0).GetState(), SpeechVoice::EState_Requested);
    // The wait is counted in cycles of five Update calls. After 50 cycles, 250 calls, the request
    // still stands, and the 51st cycle drops it.
    RunCycles(1, [] { return false; });
    EXPECT_EQ(m_voices->GetVoice(0).GetState(), SpeechVoice::EState_Idle);
}

TEST_F(CharacterSoundBankTest, ADamagedPhraseFileIsNamedOnceAndReadsNothing)
{
    std::vector<uint8_t> damaged = MakePhraseFile({0});
    PutWord(damaged, 2048, CharacterPhraseTable::kMaxPages + 1);
    m_files.Put("SOUNDS/CHRSOUND.DAT", damaged);
    DataReportCapture reports;
    // Neither banks nor rules are set, so the report below can come only from the constructor's
    // reading of the file.
    const CharacterSoundBank voices(kPhrasePath);
    EXPECT_EQ(voices.GetReader().GetState(), CharacterPhraseReader::EState_NotLoaded);
    ASSERT_EQ(DataReportCapture::Lines().size(), 1u);
    // The report has to give the path as the game spelled it, with the backslash, and the reason
    // for the refusal.
    EXPECT_NE(DataReportCapture::Lines()[0].find("SOUNDS\\CHRSOUND.DAT"), std::string::npos)
        << DataReportCapture::Lines()[0];
    EXPECT_NE(DataReportCapture::Lines()[0].find("page count"), std::string::npos) << DataReportCapture::Lines()[0];
}

TEST_F(CharacterSoundBankTest, CuesPlayTheirRecordsSoundOnTheFirstFreeHandle)
{
    CharacterSoundBank& voices = Make(MakePhraseFile({0}));
    const Vector4 at{1.0f, 2.0f, 3.0f, 1.0f};
    struct Case
    {
        const char* m_name;
        // A member function pointer, so that one loop can run the four cues that share this
        // signature.
        void (CharacterSoundBank::*m_play)(const Vector4&);
        int m_sound;
        float m_volume;
    };
    const Case cases[] = {{"primary", &CharacterSoundBank::PlayPrimaryCue, 0, 0.5f},
                          {"secondary", &CharacterSoundBank::PlaySecondaryCue, 1, 0.6f},
                          {"extra", &CharacterSoundBank::PlayExtraCue, 2, 0.8f},
                          {"placed fixed", &CharacterSoundBank::PlayFixedCue, 2, 0.45f}};
    // No cue is stopped in between, so case n finds handles 0 to n - 1 busy and has to land on
    // handle n. The order of the cases therefore matters only for the handle, not for the sound.
    for (int n = 0; n < 4; ++n)
    {
        (voices.*cases[n].m_play)(at);
        const Voice* const voice = voices.GetCueHandle(n).GetVoice();
        ASSERT_NE(voice, nullptr) << cases[n].m_name;
        EXPECT_EQ(voice->GetSound(), cases[n].m_sound) << cases[n].m_name;
        EXPECT_FLOAT_EQ(voice->GetVolume(), cases[n].m_volume) << cases[n].m_name;
    }
    // All four busy: a fifth cue has nowhere to play.
    voices.PlayPrimaryCue(at);
    voices.StopAll();
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(voices.GetCueHandle(n).IsPlaying());
    // The random cue: variation r & 3, nothing on 3.
    int32_t silent = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        m_random.SetSeed(seed);
        // A generator with the same seed foretells the draw. Record A lists sounds 0, 1 and 2 for
        // the variations, so sound and variation are the same number.
        const int32_t variation = CLibraryRandom(seed).Next() & 3;
        voices.PlayRandomCue(at);
        const Voice* const voice = voices.GetCueHandle(0).GetVoice();
        EXPECT_EQ(voice != nullptr, variation != 3) << seed;
        if (voice != nullptr)
        {
            EXPECT_EQ(voice->GetSound(), variation) << seed;
        }
        silent += variation == 3 ? 1 : 0;
        // Frees handle 0 again, which the next seed's check looks at.
        voices.StopAll();
    }
    EXPECT_GT(silent, 0);
    // The type cue of a kind the table names, not of another; the era cue of the level's era.
    voices.PlayCharacterTypeCue(Speaker(4));
    EXPECT_FALSE(voices.GetTypeCueHandle(0).IsPlaying());
    voices.PlayCharacterTypeCue(Speaker(5));
    ASSERT_TRUE(voices.GetTypeCueHandle(0).IsPlaying());
    EXPECT_EQ(voices.GetTypeCueHandle(0).GetVoice()->GetSound(), 2);
    for (const int era : {0, 1})
    {
        // Attaching again is what changes the era. Record B gives sound 0 at 30 % for era 0 and
        // sound 1 at 35 % for era 1.
        voices.Attach(GameSoundData(m_rules.data(), uint32_t(m_rules.size())), era);
        voices.PlayEraCue(at);
        const Voice* const voice = voices.GetOwnHandle().GetVoice();
        ASSERT_NE(voice, nullptr) << era;
        EXPECT_EQ(voice->GetSound(), era) << era;
        EXPECT_FLOAT_EQ(voice->GetVolume(), era == 0 ? 0.3f : 0.35f) << era;
    }
    // Uses the same handle as the era cue and replaces what it played: record B's fixed sound 1,
    // now at 40 % instead of 35 %.
    voices.RestartFixedCue();
    ASSERT_NE(voices.GetOwnHandle().GetVoice(), nullptr);
    EXPECT_EQ(voices.GetOwnHandle().GetVoice()->GetSound(), 1);
    EXPECT_FLOAT_EQ(voices.GetOwnHandle().GetVoice()->GetVolume(), 0.4f);
}

namespace
{
/// The player's character as the links give it, with the sound-event bits the test sets.
class EventfulPlayer final : public IdleCharacter
{
public:
    // Type 5 is the one named by the mask in the rules, so this player has a type cue.
    int32_t GetCharacterType() const override { return 5; }
    uint32_t GetEventMask() const override { return m_events; }
    uint32_t m_events = 0;
};

// Installs itself for the length of a test and removes itself at the end, so no pointer to a dead
// object stays installed. The player must be declared before the links, so that it outlives them.
class PlayerLinks final : public CharacterSoundLinks
{
public:
    explicit PlayerLinks(const CharacterInterface* player) : m_player(player) { Install(this); }
    ~PlayerLinks() override { Install(nullptr); }
    const CharacterInterface* GetPlayerCharacter() const override { return m_player; }
    const CharacterInterface* m_player;
};
} // namespace

TEST_F(CharacterSoundBankTest, ThePlayersRisingSoundEventsPlayItsTypeCueOnTheFifthStep)
{
    CharacterSoundBank& voices = Make(MakePhraseFile({0}));
    EventfulPlayer player;
    const PlayerLinks links(&player);
    const Vector4 listener{0.0f, 0.0f, 0.0f, 1.0f};
    // A footstep (0x80) rises on step 1 and stays up; step 4 plays the cue once.
    player.m_events = 0x80;
    for (int counter = 0; counter < 4; ++counter)
        voices.Update(listener, counter);
    EXPECT_FALSE(voices.GetTypeCueHandle(0).IsPlaying()) << "cues wait for the fifth step";
    voices.Update(listener, 4);
    ASSERT_TRUE(voices.GetTypeCueHandle(0).IsPlaying());
    EXPECT_EQ(voices.GetTypeCueHandle(0).GetVoice()->GetSound(), 2);
    // Held through a whole cycle, the bit did not rise again: nothing more.
    for (int counter = 0; counter < 5; ++counter)
        voices.Update(listener, counter);
    // The first cue took handle 0, so a wrongly repeated one would show up on handle 1.
    EXPECT_FALSE(voices.GetTypeCueHandle(1).IsPlaying());
    // Down, then up again inside the cycle, with a bit that sounds nothing (0x01): the cue again.
    player.m_events = 0;
    voices.Update(listener, 0);
    player.m_events = 0x80 | 0x01;
    voices.Update(listener, 1);
    // The bits fall again before the fifth step. The cue must still come, which means rises are
    // collected over the cycle and not read from the state at its last step.
    player.m_events = 0;
    for (int counter = 2; counter < 5; ++counter)
        voices.Update(listener, counter);
    EXPECT_TRUE(voices.GetTypeCueHandle(1).IsPlaying());
}
