/*
 * Gives the same string table to the game's StringTable and to the `tamsol-data strings` command,
 * and checks what each makes of it. A case holds the text after the byte-order mark and the ids,
 * texts and listing expected from it. The table is loaded from memory first, then the same bytes
 * go to the tool through a temporary file.
 */
#include "core/text/StringTable.h"
#include "tests/support/StringTableText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Utf16Bytes.h"
#include "tests/tools/ToolRun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
constexpr char16_t kMark = 0xFEFF;

/// A table file as the data it holds after the byte-order mark, and what the game holds of it.
struct ValidTableCase
{
    const char* m_name;
    std::u16string m_body;
    uint32_t m_size;                            ///< the largest id read + 1
    std::map<uint32_t, std::u16string> m_texts; ///< every entry read
    std::string m_listing;                      ///< what `tamsol-data strings` prints
};

class ValidStringTable : public testing::TestWithParam<ValidTableCase>
{
};

TEST_P(ValidStringTable, IsReadWholeByTheGameAndListedByTheTool)
{
    const ValidTableCase& c = GetParam();
    std::u16string text = kMark + c.m_body;
    // Copied before the table is given `text`, so the tool's file does not depend on what loading
    // does to that buffer.
    const std::vector<uint8_t> bytes = Utf16LeBytes(text);

    StringTable table;
    ASSERT_TRUE(table.LoadFromMemory(text.data(), uint32_t(text.size() * sizeof(char16_t))));
    EXPECT_EQ(table.Fault(), EStringTableFault_None) << StringTableFaultText(table.Fault());
    EXPECT_EQ(table.Count(), c.m_size);
    for (uint32_t id = 0; id < c.m_size; ++id)
    {
        // Ids in a gap count towards the size but have no entry, and their string is empty: with
        // entries 2 and 5 the size is 6, and 0, 1, 3 and 4 must be absent.
        const auto entry = c.m_texts.find(id);
        EXPECT_EQ(table.HasEntry(id), entry != c.m_texts.end()) << "id " << id;
        EXPECT_EQ(std::u16string(table.GetString(id)), entry != c.m_texts.end() ? entry->second : u"") << "id " << id;
    }
    table.Unload();

    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const ToolRun run =
        RunDataTool(folder, "strings", folder.WriteFile("TABLE.TXT", std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(run.m_code, 0) << run.m_err;
    EXPECT_EQ(run.m_err, "");
    EXPECT_EQ(run.m_out, c.m_listing);
}

// An id counts only as five decimal digits with an end tag, so 0003, 123456 and 0x001 leave no
// entry; nor does the unclosed 00007, which would raise the size to 8. A zero unit ends the table
// even when the given length goes on, which drops entry 1 of the last case.
const ValidTableCase kValidTables[] = {
    {"ProseWithoutEntries", u"Each entry is written <ID>nnnnn</ID><TEXT>its text</TEXT>; none yet.\r\n", 0, {}, ""},
    {"ProseEndingInAnOpenTag", u"No entry here.\r\n<ID", 0, {}, ""},
    {"MalformedIdsAmongGoodOnes",
     StringTableEntry(u"0003", u"four digits") + StringTableEntry(u"00002", u"kept") +
         StringTableEntry(u"123456", u"six digits") + StringTableEntry(u"0x001", u"hex") +
         u"<ID>00007<TEXT>no id end</TEXT>\r\n" + StringTableEntry(u"00005", u"last"),
     6,
     {{2, u"kept"}, {5, u"last"}},
     "00002\tkept\n00005\tlast\n"},
    {"ZeroBetweenTwoEntries",
     StringTableEntry(u"00000", u"first") + char16_t(0) + StringTableEntry(u"00001", u"after the end"),
     1,
     {{0, u"first"}},
     "00000\tfirst\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, ValidStringTable, testing::ValuesIn(kValidTables),
                         [](const testing::TestParamInfo<ValidTableCase>& entry) { return entry.param.m_name; });
} // namespace
