/*
 * Checks text tables from a single buffer up to the manager that loads them by path. A table
 * begins with a byte-order mark, followed by pairs of five-digit ids and texts, and it is parsed
 * inside the caller's buffer. That buffer must therefore outlive the table, which restores it on
 * unload. The manager keeps tables in numbered slots and reads files through the job queue, so a
 * text is available only after the queue has run. The later tests cover unloading while jobs are
 * pending, damaged files and the one report each of them causes, and indices out of range.
 */
#include "core/time/JobQueue.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRef.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/HangGuard.h"
#include "tests/support/StringTableText.h"
#include "tests/support/Utf16Bytes.h"
#include "tests/support/world/DataReportCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kBom = 0xFEFF;
// A short name for the helper that writes one id and its text with their tags.
constexpr auto Entry = &StringTableEntry;

struct ParseCase
{
    const char* m_name;
    std::u16string m_body;                         ///< after the byte-order mark
    // One more than the largest id, not the number of entries: a lone id 7 gives 8.
    uint32_t m_count;
    std::map<uint32_t, std::u16string> m_texts;    ///< ids whose text is checked (others listed answer "")
    EStringTableFault m_fault;
};

class StringTableParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(StringTableParse, AnswersEachIdsTextAndTheSize)
{
    const ParseCase& c = GetParam();
    // A writable copy, since the table changes the text while it holds it. It is declared before
    // the table and so destroyed after it.
    std::u16string text = kBom + c.m_body;
    StringTable table;
    // The size is given in bytes, two for each character.
    ASSERT_TRUE(table.LoadFromMemory(text.data(), uint32_t(text.size() * 2)));
    EXPECT_EQ(table.Count(), c.m_count);
    EXPECT_EQ(table.Fault(), c.m_fault) << StringTableFaultText(table.Fault());
    for (const auto& [id, expected] : c.m_texts)
        EXPECT_EQ(std::u16string(table.GetString(id)), expected) << "id " << id;
    // The count itself is the first id past the end, and the next check takes the largest possible
    // id. Both answer an empty text, not null.
    EXPECT_EQ(std::u16string(table.GetString(c.m_count)), u"");
    EXPECT_EQ(std::u16string(table.GetString(0xFFFFFFFFu)), u"");
}

// An icon escape becomes U+2460 plus the distance of its letter from 'A': B gives U+2461, and a,
// 32 further on, gives U+2480. Letters without an icon, such as Q and z, leave the escape as
// written. An id counts once its tag is complete, even if its text is missing or unclosed, so id 4
// without an end still gives a count of 5. An id that does not have exactly five digits is skipped
// without a fault.
const ParseCase kParseCases[] = {
    {"TwoEntries", Entry(u"00000", u"Hello") + Entry(u"00001", u"World"), 2, {{0, u"Hello"}, {1, u"World"}},
     EStringTableFault_None},
    {"TagAttributesAndLineFeeds", u"junk<ID lang=x>00002</ID ><TEXT a=\"1\">Two\nlines</TEXT >", 3,
     {{2, u"Two\nlines"}, {0, u""}}, EStringTableFault_None},
    {"FourDigitIdIgnored", Entry(u"0003", u"short") + Entry(u"00001", u"kept"), 2, {{1, u"kept"}},
     EStringTableFault_None},
    {"SixDigitIdIgnored", Entry(u"000009", u"long") + Entry(u"00001", u"kept"), 2, {{1, u"kept"}},
     EStringTableFault_None},
    {"LargestIdSevenGivesEight", Entry(u"00007", u"seven"), 8, {{7, u"seven"}, {0, u""}, {6, u""}},
     EStringTableFault_None},
    {"IconEscapes", Entry(u"00000", u"Press $^B or $^a now"), 1, {{0, u"Press \u2461 or \u2480 now"}},
     EStringTableFault_None},
    {"IconEscapeOutOfRangeKept", Entry(u"00000", u"$^Q and $^z"), 1, {{0, u"$^Q and $^z"}}, EStringTableFault_None},
    {"DollarCaretAtTheEnd", Entry(u"00000", u"end $^"), 1, {{0, u"end $^"}}, EStringTableFault_None},
    {"LaterEntryReplaces", Entry(u"00001", u"first") + Entry(u"00001", u"second"), 2, {{1, u"second"}},
     EStringTableFault_None},
    {"IdWithoutClosingBracket", Entry(u"00000", u"kept") + u"<ID 00001", 1, {{0, u"kept"}},
     EStringTableFault_None},
    {"TextWithoutEnd", Entry(u"00000", u"kept") + u"<ID>00004</ID><TEXT>never ends", 5, {{0, u"kept"}, {4, u""}},
     EStringTableFault_UnclosedText},
    {"IdWithoutText", Entry(u"00000", u"kept") + u"<ID>00002</ID>", 3, {{0, u"kept"}, {2, u""}},
     EStringTableFault_MissingText},
    {"NoEntries", u"nothing here", 0, {}, EStringTableFault_None},
    {"OnlyTheMark", u"", 0, {}, EStringTableFault_None},
};

INSTANTIATE_TEST_SUITE_P(Cases, StringTableParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& entry) { return entry.param.m_name; });

TEST(StringTableMemory, UnloadGivesTheTextBackWithIconsConverted)
{
    // Id 1 appears twice. Only the later text can be asked for, but both must be restored on
    // unload.
    std::u16string text = kBom + Entry(u"00000", u"A $^C") + Entry(u"00001", u"one") + Entry(u"00001", u"two");
    const std::u16string original = text;
    StringTable table;
    ASSERT_TRUE(table.LoadFromMemory(text.data(), uint32_t(text.size() * 2)));
    EXPECT_EQ(std::u16string(table.GetString(0)), u"A \u2462");
    table.Unload();
    EXPECT_EQ(table.Count(), 0u);
    std::u16string expected = original;
    // The icon takes one character where the escape had three, and the two left over stay zero.
    // The length is unchanged, and the tags around the texts must be back as they were.
    expected.replace(expected.find(u"$^C"), 3, std::u16string(u"\u2462") + char16_t(0) + char16_t(0));
    EXPECT_EQ(text, expected);
}

TEST(StringTableMemory, RefusesTextsThatAreNotTables)
{
    StringTable table;
    std::u16string noMark = Entry(u"00000", u"x");
    EXPECT_FALSE(table.LoadFromMemory(noMark.data(), uint32_t(noMark.size() * 2)));
    EXPECT_EQ(table.Fault(), EStringTableFault_NoByteOrderMark);
    EXPECT_FALSE(table.LoadFromMemory(nullptr, 10));
    std::u16string mark(1, kBom);
    // One byte is too short to hold even the mark.
    EXPECT_FALSE(table.LoadFromMemory(mark.data(), 1));
    // Misaligned UTF-16 is refused rather than read unaligned.
    std::vector<char16_t> storage(8, kBom);
    // One byte past an aligned address is odd, which no char16_t may have.
    auto* misaligned = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(storage.data()) + 1);
    EXPECT_FALSE(table.LoadFromMemory(misaligned, 4));
    EXPECT_EQ(table.Count(), 0u);

    // An odd byte length drops the half character and says so.
    std::u16string odd = kBom + Entry(u"00000", u"ok");
    // Loses half of the last character of the closing tag. The text before it is complete, so
    // loading succeeds, and the fault is only a note.
    ASSERT_TRUE(table.LoadFromMemory(odd.data(), uint32_t(odd.size() * 2 - 1)));
    EXPECT_EQ(std::u16string(table.GetString(0)), u"ok");
    EXPECT_EQ(table.Fault(), EStringTableFault_OddByteLength);
    table.Unload();   // before the text goes: the table gives it back
}

TEST(TextRefTest, ChoosesTheFormatAndTheFallbackText)
{
    TextRef entry{12, 0, nullptr};
    // "%t" draws a table entry, while "%s" draws plain text given with the reference.
    EXPECT_STREQ(entry.DrawFormat(), "%t");
    TextRef plain{TextRef::kNone, TextRef::kNone, "plain"};
    EXPECT_STREQ(plain.DrawFormat(), "%s");
    EXPECT_STREQ(plain.DrawText(), "plain");
    TextRef none;
    EXPECT_STREQ(none.DrawFormat(), "%s");
    // DrawText has a fixed message when there is neither kind of text, so "%s" never receives
    // null.
    EXPECT_STREQ(none.DrawText(), "no localised or non-localised string available");
}

/// The manager over a memory file system with a job queue in the service table.
class StringTableManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.IsReady());
        m_previousQueue = GetService<JobQueue>(EService_JobQueue);
        SetService<JobQueue>(EService_JobQueue, &m_queue);
        // Made after the files and the queue are in place, and released first in TearDown, while
        // that queue is still registered.
        m_manager = std::make_unique<StringTableManager>();
    }
    void TearDown() override
    {
        m_manager.reset();
        SetService<JobQueue>(EService_JobQueue, m_previousQueue);
    }
    void PutTable(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The folder in which the tests' "LANG:TEXT\\" paths are found.
        m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/TEXT/" + name, bytes);
    }
    void RunQueue()
    {
        // Limited to 100 runs, so a job that never finishes shows up in the checks that follow
        // instead of hanging the test.
        for (int run = 0; run < 100 && !m_queue.IsIdle(); ++run)
            m_queue.Run();
    }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    JobQueue m_queue;
    JobQueue* m_previousQueue = nullptr;
    // One more than the manager has slots, for the load that must be refused.
    std::u16string m_texts[StringTableManager::kMaxTables + 1];   ///< outlive the tables loaded from them
    std::unique_ptr<StringTableManager> m_manager;
};

TEST_F(StringTableManagerTest, LoadsALangTableThroughTheJobQueue)
{
    PutTable("GENERIC.TXT", Utf16LeBytes(kBom + Entry(u"00003", u"Bonjour $^A")));
    // Lower case in the path still finds the file stored in upper case.
    const int index = m_manager->LoadTable("LANG:TEXT\\generic.txt");
    ASSERT_EQ(index, 0);
    RunQueue();
    // The single entry has id 3, so the count is 4.
    EXPECT_EQ(m_manager->StringCount(index), 4u);
    EXPECT_EQ(std::u16string(m_manager->GetString(index, 3)), u"Bonjour \u2460");
    m_manager->UnloadTable(index);
    EXPECT_EQ(m_manager->StringCount(index), 0u);
    EXPECT_EQ(m_manager->LoadTable("LANG:TEXT\\GENERIC.TXT"), 0);   // the slot is free again
}

TEST_F(StringTableManagerTest, UnloadingWhileTheReadIsPendingWaitsForIt)
{
    PutTable("GENERIC.TXT", Utf16LeBytes(kBom + Entry(u"00000", u"x")));
    const int index = m_manager->LoadTable("LANG:TEXT\\GENERIC.TXT");
    ASSERT_EQ(index, 0);
    // The queue has not run yet. Unloading must finish the read itself, close the file and leave
    // no job behind.
    m_manager->UnloadTable(index);
    EXPECT_TRUE(m_queue.IsIdle());
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), 0);
}

/// A job that never finishes: a font bank's unload waiting for frames nobody draws meanwhile.
class NeverFinishedJob final : public Job
{
public:
    bool Poll() override
    {
        ++m_polls;
        // Never reports completion, so it stays in the queue until it is withdrawn.
        return false;
    }
    int m_polls = 0;
};

TEST_F(StringTableManagerTest, UnloadingBehindAnUnfinishedJobReturnsAndLeavesTheQueue)
{
    NeverFinishedJob ahead;
    // Added first, so it stands before the table's job.
    ASSERT_TRUE(m_queue.AddJob(&ahead));
    PutTable("GENERIC.TXT", Utf16LeBytes(kBom + Entry(u"00000", u"x")));
    const int index = m_manager->LoadTable("LANG:TEXT\\GENERIC.TXT");
    ASSERT_EQ(index, 0);
    ASSERT_EQ(m_queue.PendingCount(), 2u);
    {
        // The guard covers only the unload. Waiting there for the whole queue would never end,
        // because the job ahead cannot finish.
        HangGuard guard("unloading a string table behind an unfinished job");
        m_manager->UnloadTable(index);
    }
    EXPECT_EQ(m_manager->StringCount(index), 0u);
    EXPECT_EQ(FileSlotTable::Instance().OpenCount(), 0);
    // The table is gone: the queue must not reach it later.
    EXPECT_EQ(m_queue.PendingCount(), 1u);
    // The job is a local object, so the queue must let go of it before the test returns.
    m_queue.Withdraw(&ahead);
    EXPECT_TRUE(m_queue.IsIdle());
}

TEST_F(StringTableManagerTest, ATableWhoseJobWasPolledByHandIsStillTakenOutOfTheQueue)
{
    NeverFinishedJob ahead;
    ASSERT_TRUE(m_queue.AddJob(&ahead));
    PutTable("GENERIC.TXT", Utf16LeBytes(kBom + Entry(u"00004", u"y")));
    auto table = std::make_unique<StringTable>();
    ASSERT_TRUE(table->LoadFile("LANG:TEXT\\GENERIC.TXT"));
    // Finishes the load without the queue, which therefore still holds the table's job.
    while (!table->Poll())
    {
    }
    EXPECT_EQ(table->Count(), 5u);
    // The destructor has to withdraw the job even though the load is complete; otherwise the queue
    // would keep a pointer to a destroyed table.
    table.reset();
    EXPECT_EQ(m_queue.PendingCount(), 1u);
    m_queue.Withdraw(&ahead);
}

TEST_F(StringTableManagerTest, DamagedFilesLeaveEmptyTablesOrNone)
{
    PutTable("NOMARK.TXT", Utf16LeBytes(Entry(u"00000", u"no mark")));
    std::vector<uint8_t> odd = Utf16LeBytes(kBom + Entry(u"00001", u"odd"));
    odd.push_back('x');
    PutTable("ODD.TXT", odd);
    // A missing file is noticed at once and takes no slot. The file without a mark gets slot 0,
    // because its contents are examined only when the queue runs.
    EXPECT_EQ(m_manager->LoadTable("LANG:TEXT\\MISSING.TXT"), StringTableManager::kNoTable);
    const int noMark = m_manager->LoadTable("LANG:TEXT\\NOMARK.TXT");
    const int oddIndex = m_manager->LoadTable("LANG:TEXT\\ODD.TXT");
    ASSERT_EQ(noMark, 0);
    ASSERT_EQ(oddIndex, 1);
    RunQueue();
    EXPECT_EQ(m_manager->StringCount(noMark), 0u);
    EXPECT_EQ(std::u16string(m_manager->GetString(noMark, 0)), u"");
    // The extra byte at the end costs nothing: the entry before it is still readable.
    EXPECT_EQ(std::u16string(m_manager->GetString(oddIndex, 1)), u"odd");
}

/// A damaged table file: its bytes after the byte-order mark, the entry kept before the damage and
/// the damage its one report names.
struct DamagedTableCase
{
    const char* m_name;
    std::vector<uint8_t> m_bytes;
    // Words that must appear in the report, next to the file's path.
    const char* m_damage;
};

// Puts an intact entry 0 before the damaged part, so each case can show that earlier entries
// survive. The odd byte is added after the conversion, since whole characters always give an even
// length.
std::vector<uint8_t> TableBytes(const std::u16string& body, bool oddByte = false)
{
    std::vector<uint8_t> bytes = Utf16LeBytes(kBom + Entry(u"00000", u"kept") + body);
    if (oddByte)
        bytes.push_back('x');
    return bytes;
}

class DamagedTableFileTest : public StringTableManagerTest, public testing::WithParamInterface<DamagedTableCase>
{
};

TEST_P(DamagedTableFileTest, KeepsTheEntriesBeforeTheDamageAndNamesTheFileOnce)
{
    // Has to exist before the load so that it catches the report.
    DataReportCapture reports;
    PutTable("DAMAGED.TXT", GetParam().m_bytes);
    const int index = m_manager->LoadTable("LANG:TEXT\\DAMAGED.TXT");
    ASSERT_EQ(index, 0);
    RunQueue();
    EXPECT_EQ(std::u16string(m_manager->GetString(index, 0)), u"kept");
    // Exactly one line: the damage must be neither passed over nor reported again.
    ASSERT_EQ(DataReportCapture::Lines().size(), 1u);
    const std::string& line = DataReportCapture::Lines()[0];
    EXPECT_NE(line.find("LANG:TEXT\\DAMAGED.TXT"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().m_damage), std::string::npos) << line;
}

// In TextTagWithoutEnd the opening tag never reaches its '>', so it counts as no text at all.
// EndsInAnIconEscape stops in the middle of an escape at the end of the buffer and is reported for
// its missing end tag.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedTableFileTest,
    testing::Values(DamagedTableCase{"OddByteLength", TableBytes(u"", true), "odd byte length"},
                    DamagedTableCase{"TextTagWithoutEnd", TableBytes(u"<ID>00001</ID><TEXT cut"),
                                     "an id without \"<TEXT...>\""},
                    DamagedTableCase{"TextWithoutEnd", TableBytes(u"<ID>00001</ID><TEXT>never ends"),
                                     "a text without \"</TEXT\""},
                    DamagedTableCase{"IdWithoutText", TableBytes(u"<ID>00001</ID>"), "an id without \"<TEXT...>\""},
                    DamagedTableCase{"EndsInAnIconEscape", TableBytes(u"<ID>00001</ID><TEXT>press $^"),
                                     "a text without \"</TEXT\""}),
    [](const testing::TestParamInfo<DamagedTableCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(StringTableManagerTest, TenSlotsAndCheckedIndices)
{
    for (int table = 0; table < StringTableManager::kMaxTables; ++table)
    {
        m_texts[table] = kBom + Entry(u"00000", u"t");
        // Slots are filled from 0 upwards. Each text stays in m_texts because its table keeps
        // using that memory.
        EXPECT_EQ(m_manager->LoadTableFromMemory(m_texts[table].data(), uint32_t(m_texts[table].size() * 2)), table);
    }
    m_texts[StringTableManager::kMaxTables] = kBom;
    // The mark alone makes a valid empty table, so the refusal can only mean that all slots are
    // taken.
    EXPECT_EQ(m_manager->LoadTableFromMemory(m_texts[10].data(), 2), StringTableManager::kNoTable);
    // Just below the range, just past it and far outside. Unloading such an index must do nothing.
    for (const int index : {-1, StringTableManager::kMaxTables, 1000})
    {
        EXPECT_EQ(std::u16string(m_manager->GetString(index, 0)), u"");
        EXPECT_EQ(m_manager->StringCount(index), 0u);
        m_manager->UnloadTable(index);
    }
    m_manager->UnloadTable(4);
    EXPECT_EQ(std::u16string(m_manager->GetString(4, 0)), u"");
    EXPECT_EQ(m_manager->StringCount(4), 0u);
    // The text may be replaced only now, after the unload has given it back.
    m_texts[4] = u"x";
    // Slot 4 is free, so this refusal comes from the missing byte-order mark.
    EXPECT_EQ(m_manager->LoadTableFromMemory(m_texts[4].data(), 2), StringTableManager::kNoTable);
}
}  // namespace
