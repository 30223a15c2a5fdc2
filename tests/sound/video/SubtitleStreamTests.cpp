#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "sound/video/SubtitleFile.h"
#include "sound/video/SubtitleStream.h"
#include "sound/video/SubtitleTimeSource.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace SubtitleFile;

// One entry to be written into a file image. Unless a test sets the flags, it is meant for all
// languages and is drawn whether or not show-all is set, so a test names just the bits it is
// about.
struct TestEntry
{
    float m_start;
    float m_end;
    uint32_t m_stringId;
    uint32_t m_flags = kLanguageMask | kAlwaysShownBit;
    uint8_t m_alpha = 255;
};

// Overwrites four bytes in place and, unlike a growing writer, never resizes: the caller must
// already have made room up to at + 4.
void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

void PutFloat(std::vector<uint8_t>& bytes, uint32_t at, float value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

/// A subtitle file with the given tracks (an empty track is left out).
std::vector<uint8_t> SubtitleImage(const std::vector<std::vector<TestEntry>>& tracks)
{
    // The header starts zeroed, so the offset word of a track that is skipped below stays 0.
    std::vector<uint8_t> bytes(kHeaderBytes, 0);
    PutWord(bytes, 0, kMagic);
    PutWord(bytes, 4, kVersion);
    for (uint32_t track = 0; track < tracks.size(); ++track)
    {
        if (tracks[track].empty())
            continue;
        // The offset is taken before the resize, so it is the old end of the file, where this
        // track's header will start.
        const auto at = uint32_t(bytes.size());
        PutWord(bytes, 8 + 4 * track, at);
        bytes.resize(at + kTrackHeaderBytes + tracks[track].size() * kEntryBytes, 0);
        PutWord(bytes, at, uint32_t(tracks[track].size()));
        PutWord(bytes, at + 4, 77);   // a cursor left in the file: the stream starts from 0 anyway
        uint32_t entry = at + kTrackHeaderBytes;
        for (const TestEntry& source : tracks[track])
        {
            PutFloat(bytes, entry, source.m_start);
            PutFloat(bytes, entry + 4, source.m_end);
            // Flags and string id share one word: the id is shifted above the flag bits, so the
            // flags passed in must stay below kStringIdShift.
            PutWord(bytes, entry + 8, source.m_flags | (source.m_stringId << kStringIdShift));
            // The alpha fills the top byte over a white colour: 255 gives 0xFFFFFFFF, 128 would
            // give 0x80FFFFFF.
            PutWord(bytes, entry + 12, 0x00FFFFFFu | (uint32_t(source.m_alpha) << 24));
            PutFloat(bytes, entry + 16, 1.0f);
            PutFloat(bytes, entry + 20, 1.0f);
            entry += kEntryBytes;
        }
    }
    return bytes;
}

/// A string table of "line N" texts for ids 0 to count - 1.
std::u16string StringTableText(uint32_t count)
{
    // The byte order mark has to come first; a table without it is refused, as a later test
    // checks.
    std::u16string text = u"\uFEFF";
    for (uint32_t id = 0; id < count; ++id)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%05u", id);
        const std::string digits(number);
        const std::u16string wide(digits.begin(), digits.end());
        text += u"<ID>" + wide + u"</ID><TEXT>line " + std::u16string(1, char16_t(u'0' + id % 10)) + u"</TEXT>";
    }
    return text;
}

// A clock that stands still until a test moves it, and can be set back as well as forward. It
// always reports a frame, so the stream's time depends on m_frame alone.
class FrameClock final : public SubtitleTimeSource
{
public:
    bool CurrentFrame(uint32_t& frame) override
    {
        frame = m_frame;
        return true;
    }
    uint32_t m_frame = 0;
};

// The parts of a draw call that the tests compare, copied out so that they outlive the call.
struct DrawnText
{
    std::u16string m_text;
    float m_x;
    float m_y;
    float m_alpha;
    int m_justify;
};

/// Keeps what it is asked to draw; every text measures 0.01 a character by 0.05.
class RecordingText final : public TextRenderer
{
public:
    TextExtent DrawWideText(TextQuadTarget*, const TextStyle& style, const char16_t* format,
                            std::span<const TextFormatArg>) override
    {
        // The format is stored as it came, without its arguments, so the tests compare the table's
        // text itself.
        m_drawn.push_back({format, style.m_x, style.m_y, style.m_alpha, style.m_justify});
        return Measure(format);
    }
    TextExtent MeasureWideText(bool, const TextStyle&, const char16_t* format, std::span<const TextFormatArg>) override
    {
        return Measure(format);
    }
    static TextExtent Measure(const char16_t* format)
    {
        return {0.01f * float(std::u16string(format).size()), 0.05f};
    }
    std::vector<DrawnText> m_drawn;
};

// Keeps the first quad of each batch, which is where the tests look for the box behind a text.
class RecordingTarget final : public TextQuadTarget
{
public:
    void DrawTextQuads(const TextQuadBatch& batch) override { m_quads.push_back(batch.m_quads[0]); }
    std::vector<TextQuad> m_quads;
};

class SubtitleStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        // SetService hands back the service it replaces; TearDown puts these back so that later
        // tests find the table as it was.
        m_previousQueue = SetService<JobQueue>(EService_JobQueue, &m_queue);
        m_previousText = SetService<TextRenderer>(EService_TextRenderer, &m_text);
        m_previousTables = SetService<StringTableManager>(EService_StringTableManager, &m_tables);
    }
    void TearDown() override
    {
        // The stream is unloaded while the test's own queue and string tables are still installed,
        // before the previous services return.
        m_stream.Unload();
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
        SetService<TextRenderer>(EService_TextRenderer, m_previousText);
        SetService<StringTableManager>(EService_StringTableManager, m_previousTables);
    }
    bool Attach(const std::vector<uint8_t>& image, uint32_t strings = 4)
    {
        // The image and the strings are kept in the fixture, so the pointers given to the stream
        // stay valid after this call returns.
        m_image = image;
        m_strings = StringTableText(strings);
        // The table's size is passed in bytes, two for each UTF-16 unit.
        return m_stream.Attach(&m_clock, m_image.data(), uint32_t(m_image.size()), m_strings.data(),
                               uint32_t(m_strings.size() * 2));
    }
    /// Draws at the frame and answers the texts drawn then.
    std::vector<DrawnText> DrawAt(uint32_t frame)
    {
        m_clock.m_frame = frame;
        // Both records are emptied first, so the texts returned and the quads left in m_target
        // belong to this draw only.
        m_text.m_drawn.clear();
        m_target.m_quads.clear();
        m_stream.Draw(m_target);
        return m_text.m_drawn;
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    JobQueue m_queue;
    RecordingText m_text;
    StringTableManager m_tables;
    JobQueue* m_previousQueue = nullptr;
    TextRenderer* m_previousText = nullptr;
    StringTableManager* m_previousTables = nullptr;
    FrameClock m_clock;
    RecordingTarget m_target;
    std::vector<uint8_t> m_image;
    std::u16string m_strings;
    // Declared last and so destroyed first, while the clock, buffers and services it was given
    // still exist.
    SubtitleStream m_stream;
};

TEST_F(SubtitleStreamTest, EachTrackDrawsItsEntryAtTheCursorOnItsOwnLineWhileTheTimeIsInItsWindow)
{
    // Track 0: 0-1 s then 2-3 s; track 2: 0.5-2.5 s. Frames are 0.04 s.
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, 1.0f, 0}, {2.0f, 3.0f, 1}}, {}, {{0.5f, 2.5f, 2}}})));
    // The empty middle track is not counted, though track 2 keeps its index.
    EXPECT_EQ(m_stream.TrackCount(), 2u);

    struct Case
    {
        uint32_t m_frame;
        std::vector<std::u16string> m_texts;
    };
    // The frames rise because one stream serves all cases. Frame 40 is 1.6 s, between track 0's
    // two windows; frame 50 is 2.0 s, exactly the start of its second; by frame 80, at 3.2 s,
    // every entry has ended.
    const Case cases[] = {
        {0, {u"line 0"}},           {25, {u"line 0", u"line 2"}}, // 1.0 s: both windows hold it
        {40, {u"line 2"}},          {50, {u"line 1", u"line 2"}},
        {80, {}},                   {100, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<DrawnText> drawn = DrawAt(c.m_frame);
        std::vector<std::u16string> texts;
        for (const DrawnText& text : drawn)
            texts.push_back(text.m_text);
        EXPECT_EQ(texts, c.m_texts) << "frame " << c.m_frame;
    }
    const std::vector<DrawnText> first = DrawAt(0);
    EXPECT_TRUE(first.empty()) << "cursors only advance: the stream plays once";
    // The time does follow the clock back to 0, even though the cursors stay past their entries.
    EXPECT_FLOAT_EQ(m_stream.GetTime(), 0.0f);
}

TEST_F(SubtitleStreamTest, LinesStepDownTheScreenAndEntriesSlideAndFadeWithTheirProgress)
{
    // The flags differ by track so that each effect shows up alone, apart from track 4, which both
    // slides and fades in.
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, 2.0f, 0}},
                                      {},
                                      {},
                                      {{0.0f, 2.0f, 1, kLanguageMask | kAlwaysShownBit | kSlideBit | kSlideFromRightBit}},
                                      {{0.0f, 2.0f, 2, kLanguageMask | kAlwaysShownBit | kSlideAltBit | kFadeInBit}},
                                      {{0.0f, 2.0f, 3, kLanguageMask | kAlwaysShownBit | kFadeOutBit}}})));
    const std::vector<DrawnText> drawn = DrawAt(25);   // 1 s: halfway through every window
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_FLOAT_EQ(drawn[0].m_x, SubtitleStream::kLeft);
    EXPECT_FLOAT_EQ(drawn[0].m_y, SubtitleStream::kTop);
    // The second text drawn comes from track 3 and sits three steps down: the line follows the
    // track index, so the empty tracks 1 and 2 leave their lines blank.
    EXPECT_FLOAT_EQ(drawn[1].m_y, SubtitleStream::kTop + 3 * SubtitleStream::kLineStep);
    // Both slides have covered half a unit at half their window: from 1.075 to 0.575 for the one
    // from the right, and from 0.075 to -0.425 for the other.
    EXPECT_FLOAT_EQ(drawn[1].m_x, 1.075f - 0.5f);
    EXPECT_FLOAT_EQ(drawn[2].m_x, 0.075f - 0.5f);
    EXPECT_FLOAT_EQ(drawn[2].m_alpha, 0.5f);
    EXPECT_FLOAT_EQ(drawn[3].m_alpha, 0.5f);
    EXPECT_FLOAT_EQ(drawn[3].m_y, SubtitleStream::kTop + 5 * SubtitleStream::kLineStep);
}

TEST_F(SubtitleStreamTest, WithShowAllClearOnlyAlwaysShownEntriesAppearAndTheBoxSitsBehindTheText)
{
    // An alignment value of 2 in the flags must reach the renderer as centred justification.
    const uint32_t centred = 2u << kAlignShift;
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, 1.0f, 0, kLanguageMask}},
                                      {{0.0f, 1.0f, 1, kLanguageMask | kAlwaysShownBit | centred}}})));
    std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_text, u"line 1");
    EXPECT_EQ(drawn[0].m_justify, TextStyle::EJustify_Centre);

    m_stream.SetShowAll(true);
    m_stream.SetDrawBox(true);
    drawn = DrawAt(1);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(m_target.m_quads.size(), 2u);
    const float width = RecordingText::Measure(u"line 1").m_width;
    EXPECT_FLOAT_EQ(m_target.m_quads[0].m_x, SubtitleStream::kLeft - 0.0125f);
    // The text is centred in a width of 0.85: with a measured width of 0.06 it starts 0.395 right
    // of kLeft, and the box 0.0125 before that. The box is 0.025 wider than the text, which leaves
    // the same margin on both sides.
    EXPECT_FLOAT_EQ(m_target.m_quads[1].m_x, SubtitleStream::kLeft + (0.85f - width) / 2 - 0.0125f);
    EXPECT_FLOAT_EQ(m_target.m_quads[1].m_width, width + 0.025f);
    EXPECT_FLOAT_EQ(m_target.m_quads[1].m_alpha, 0.5f);
}

TEST(SubtitleLanguageBits, LanguagesFiveAndNineSwapTheirBitsAndOthersShowEverything)
{
    // Going by the table, 5 to 8 each move up one bit and 9 takes bit 5; the rest keep their own
    // number. Outside 0 to 13 the answer is -1.
    const int expected[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 5, 10, 11, 12, 13};
    for (int language = 0; language < 14; ++language)
        EXPECT_EQ(LanguageBit(language), expected[language]) << language;
    EXPECT_EQ(LanguageBit(14), -1);
    EXPECT_EQ(LanguageBit(-1), -1);
}

TEST_F(SubtitleStreamTest, AnEntryWithoutTheTextLanguagesBitIsNotDrawn)
{
    // The text language is 0 without a platform service.
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, 1.0f, 0, kAlwaysShownBit | (kLanguageMask & ~1u)}},
                                      {{0.0f, 1.0f, 1, kAlwaysShownBit | 1u}}})));
    const std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_text, u"line 1");
}

TEST_F(SubtitleStreamTest, AWrongMagicOrVersionOrAnUnreadableTableIsRefusedAndLetGo)
{
    std::vector<uint8_t> image = SubtitleImage({{{0.0f, 1.0f, 0}}});
    std::vector<uint8_t> wrongVersion = image;
    PutWord(wrongVersion, 4, 2);
    std::vector<uint8_t> wrongMagic = image;
    PutWord(wrongMagic, 0, 0xB308CF11u);
    // The third image is cut to its first 20 bytes, so its magic and version are right but its
    // track data is gone.
    for (const auto& bad : {wrongVersion, wrongMagic, std::vector<uint8_t>(image.begin(), image.begin() + 20)})
    {
        EXPECT_FALSE(Attach(bad));
        EXPECT_FALSE(m_stream.IsActive());
        EXPECT_EQ(m_tables.Table(0), nullptr) << "the table is unloaded again";
    }
    // The good image goes back in first, so the missing byte order mark is the only reason for the
    // refusal.
    m_image = image;
    std::u16string noMark = u"<ID>00000</ID><TEXT>x</TEXT>";
    EXPECT_FALSE(m_stream.Attach(&m_clock, m_image.data(), uint32_t(m_image.size()), noMark.data(),
                                 uint32_t(noMark.size() * 2)));
    EXPECT_FALSE(m_stream.IsActive());
    // A refusal leaves the stream free: the same object accepts a good file afterwards.
    ASSERT_TRUE(Attach(image));
    std::u16string second = StringTableText(1);
    EXPECT_FALSE(m_stream.Attach(&m_clock, m_image.data(), uint32_t(m_image.size()), second.data(),
                                 uint32_t(second.size() * 2)))
        << "an active stream takes no second file";
    EXPECT_EQ(m_tables.Table(1), nullptr);
}

TEST_F(SubtitleStreamTest, TracksOffsetsCountsAndStringIdsPastTheFileOrTableSkipTheEntry)
{
    std::vector<uint8_t> image =
        SubtitleImage({{{0.0f, 1.0f, 0}}, {{0.0f, 1.0f, 1}, {1.5f, 2.0f, 2}}, {{0.0f, 1.0f, 9}}, {{0.0f, 1.0f, 3}}});
    PutWord(image, 8, uint32_t(image.size()) - 4);   // track 0's header runs past the end
    const uint32_t track1 = SubtitleFile::ReadWord(image.data(), 12);
    // The count is large enough that multiplying it by the entry size no longer fits in 32 bits,
    // so the limit has to hold against overflow as well.
    PutWord(image, track1, 0x10000000u);              // track 1 claims far more entries than it holds
    ASSERT_TRUE(Attach(image, 4));                    // ids 0-3: track 2's id 9 lies past the table
    // Only track 0 is dropped. Track 2 still counts, because its bad string id affects the entry
    // and not the track.
    EXPECT_EQ(m_stream.TrackCount(), 3u);
    EXPECT_EQ(m_stream.EntryCount(0), 0u);
    EXPECT_EQ(m_stream.EntryCount(1), (image.size() - track1 - kTrackHeaderBytes) / kEntryBytes)
        << "cut to the entries that lie inside the file";
    std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_text, u"line 1");
    EXPECT_EQ(drawn[1].m_text, u"line 3");
    // Frame 45 is 1.8 s, inside the second entry of track 1, so the real entries of a track with a
    // cut count still play in order.
    drawn = DrawAt(45);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_text, u"line 2");
}

TEST_F(SubtitleStreamTest, AnEntryWhoseTimesAreNotNumbersIsPassedAndDoesNotHoldUpItsTrack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, nan, 0}, {0.0f, 1.0f, 1}}})));
    // One draw is enough here: the entry with no valid end is passed and the next one is drawn in
    // the same call.
    const std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_text, u"line 1");
}

TEST_F(SubtitleStreamTest, AnUntimedEntryReachedAfterAnEndedOneIsNotDrawn)
{
    // Its window, from no number below to none above, would hold every time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(Attach(SubtitleImage({{{0.0f, nan, 0}, {-inf, inf, 1}, {0.0f, 1.0f, 2}}})));
    // Both draws are at frame 0, so it is the number of draws and not the time that moves the
    // cursor from the second entry to the third.
    EXPECT_TRUE(DrawAt(0).empty()) << "the first entry ended at once; the second is not drawn";
    const std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 1u) << "and is passed in its turn";
    EXPECT_EQ(drawn[0].m_text, u"line 2");
}

TEST_F(SubtitleStreamTest, LoadReadsTheFileThroughTheJobQueueAndAWrongFileUnloadsThere)
{
    const std::u16string strings = StringTableText(2);
    std::vector<uint8_t> text(strings.size() * 2);
    std::memcpy(text.data(), strings.data(), text.size());
    // The LANG: path used below finds the table in this French folder, while the subtitle file
    // lies outside any language folder.
    m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/SUBS/TALK.TXT", text);
    m_files.Put("SUBS/TALK.SBN", SubtitleImage({{{0.0f, 1.0f, 1}}}));
    std::vector<uint8_t> bad = SubtitleImage({{{0.0f, 1.0f, 1}}});
    PutWord(bad, 4, 3);
    m_files.Put("SUBS/BAD.SBN", bad);

    ASSERT_TRUE(m_stream.Load(&m_clock, "SUBS\\TALK.SBN", "LANG:SUBS\\TALK.TXT"));
    EXPECT_FALSE(m_stream.IsReady());
    EXPECT_TRUE(DrawAt(0).empty()) << "nothing is drawn before the job took the tracks";
    // The limit of 100 runs makes a job that never finishes fail the test instead of hanging it.
    for (int run = 0; run < 100 && !m_queue.IsIdle(); ++run)
        m_queue.Run();
    ASSERT_TRUE(m_stream.IsReady());
    const std::vector<DrawnText> drawn = DrawAt(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_text, u"line 1");
    m_stream.Unload();

    // A missing file is refused by Load itself, whichever of the two it is, and the stream stays
    // inactive.
    EXPECT_FALSE(m_stream.Load(&m_clock, "SUBS\\NONE.SBN", "LANG:SUBS\\TALK.TXT"));
    EXPECT_FALSE(m_stream.Load(&m_clock, "SUBS\\TALK.SBN", "LANG:SUBS\\NONE.TXT"));
    EXPECT_FALSE(m_stream.IsActive());
    // Load succeeds here because both files exist; the wrong version is only found once the job
    // has read the bytes, and the stream then unloads itself and its string table.
    ASSERT_TRUE(m_stream.Load(&m_clock, "SUBS\\BAD.SBN", "LANG:SUBS\\TALK.TXT"));
    for (int run = 0; run < 100 && !m_queue.IsIdle(); ++run)
        m_queue.Run();
    EXPECT_FALSE(m_stream.IsActive());
    EXPECT_EQ(m_tables.Table(0), nullptr);

    ASSERT_TRUE(m_stream.Load(&m_clock, "SUBS\\TALK.SBN", "LANG:SUBS\\TALK.TXT"));
    // Unloading must also withdraw the pending read: the queue is idle without having been run,
    // and no file slot stays open.
    m_stream.Unload();   // while the read is pending
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), 0);
}
} // namespace
