// The data report: what the readers of data files say when a file is missing, damaged or cannot
// be read, once per file and reason, naming the archive entry where one is at fault.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "core/files/ChunkLoader.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "core/text/FontBank.h"
#include "core/text/StringTable.h"
#include "tests/core/files/ChunkArchiveTestData.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PollUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ChunkTest;

namespace
{
// The hook is a plain function without a context argument, so the lines it collects live at file
// scope; SetUp empties the list to keep one test's lines out of the next.
std::vector<std::string> s_lines;

void CollectLine(const char* line)
{
    s_lines.push_back(line);
}

/// Collects the report's lines instead of writing them, and starts with nothing reported.
class DataFileReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.IsReady());
        s_lines.clear();
        // Which reports were already made is remembered outside the fixture. Without forgetting
        // them, a file and reason told in an earlier test would stay silent here and its expected
        // line would be absent.
        ForgetDataReports();
        m_previousHook = SetDataReportHook(&CollectLine);
    }
    void TearDown() override
    {
        SetDataReportHook(m_previousHook);
        ForgetDataReports();
    }

    /// Reads an entry of a streamed archive to its end; answers how the read ended.
    static EChunkRead ReadEntry(ChunkArchive& archive, uint32_t index, std::vector<uint8_t>& buffer)
    {
        // The archive itself says how large the destination must be, and the buffer has to outlive
        // the polling because PollRead is asked about the same pointer.
        buffer.assign(archive.EntryBufferSize(index), 0);
        // A null answer means no read was started, so there is nothing to poll and the entry
        // counts as failed.
        if (archive.LoadEntry(index, buffer.data(), uint32_t(buffer.size()), false) == nullptr)
            return EChunkRead_Failed;
        EChunkRead state = EChunkRead_Busy;
        // The lambda stores each answer in `state` before comparing it, so the value that ended
        // the wait is the one returned.
        PollUntil("a streamed entry read", [&] { return (state = archive.PollRead(buffer.data())) != EChunkRead_Busy; });
        return state;
    }

    /// Loads entry 0 of OUTER.CHK with the loader and polls it to its end.
    static void LoadWithLoader(ChunkArchive& archive, ChunkResource* resource)
    {
        ChunkLoader loader;
        ChunkResource* resources[] = {resource};
        // The loader is given a half-open range, here exactly one resource pointer.
        ASSERT_TRUE(loader.Init(resources, resources + 1, 0, nullptr));
        ASSERT_TRUE(loader.LoadEntryWithArgument(7, &archive, 0));
        // Going idle also ends the wait, so a load that stops without Poll answering true is not
        // waited for.
        PollUntil("a chunk loader", [&] { return loader.Poll() || loader.State() == ChunkLoader::EState_Idle; });
        loader.NotifyBeforeDetach();
        loader.DetachAll();
        // The loader and the resource array both live in this function, so the detach is polled to
        // its end before either goes out of scope.
        while (!loader.Poll())
        {
        }
    }

    FileSystemTestScope m_scope{EPlatformBackend_Null};
    DataReportHook m_previousHook = nullptr;
};
} // namespace

TEST_F(DataFileReportTest, AReportNamesTheGamePathTheHostPathAndTheReasonOncePerFileAndReason)
{
    // Five reports give four lines. The second repeats file and reason and is dropped, while a new
    // reason or a new entry tag for the same file is told.
    ReportDataFile("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", "too small to be a chunk archive");
    ReportDataFile("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", "too small to be a chunk archive");
    ReportDataFile("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", "missing");
    ReportDataEntry("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", 3, fourCC("GEPM"), "a read failed");
    // This tag has no printable characters, so the line shows it as eight hex digits instead of a
    // quoted name.
    ReportDataEntry("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", 3, 0x00000102u, "a read failed");

    EXPECT_EQ(s_lines, (std::vector<std::string>{
                           "Data file \"Cities\\Demo.chunk\" (/game/Cities/Demo.chunk): too small to be a chunk archive",
                           "Data file \"Cities\\Demo.chunk\" (/game/Cities/Demo.chunk): missing",
                           "Data file \"Cities\\Demo.chunk\" (/game/Cities/Demo.chunk), entry 3 \"GEPM\": a read failed",
                           "Data file \"Cities\\Demo.chunk\" (/game/Cities/Demo.chunk), entry 3 0x00000102: a read failed",
                       }));

    ForgetDataReports();
    ReportDataFile("Cities\\Demo.chunk", "/game/Cities/Demo.chunk", "missing");
    // Four lines from before plus the repeated "missing", which passes because the memory of
    // reports was emptied.
    EXPECT_EQ(s_lines.size(), 5u) << "a new run tells it again";
}

TEST_F(DataFileReportTest, AMissingPrefixedFileNamesWhereItsFolderWouldHoldItAndOneFoundUnderTheRootIsNamedThere)
{
    m_scope.Locale().m_textLanguage = "ENGLISH";
    ChunkArchive archive;
    EXPECT_FALSE(archive.OpenStreamed("LANG:FONTS\\FONT.BNK"));
    // The file system looks under the root when the language folder lacks the file.
    m_scope.Put("FONTS/FONT.BNK", std::string("not an archive but longer than thirty-two bytes"));
    // Same game path as before, but now a file is found, so both the host path and the reason
    // differ and a second line is due.
    EXPECT_FALSE(archive.OpenStreamed("LANG:FONTS\\FONT.BNK"));

    EXPECT_EQ(s_lines, (std::vector<std::string>{
                           "Data file \"LANG:FONTS\\FONT.BNK\" (/game/TERRITORY/EUROPE/LOCALE/ENGLISH/FONTS/FONT.BNK): "
                           "missing",
                           "Data file \"LANG:FONTS\\FONT.BNK\" (/game/FONTS/FONT.BNK): not a chunk archive (no \"CHNK\" "
                           "magic)",
                       }));
}

TEST_F(DataFileReportTest, AStreamedReadGivenUpNamesTheArchiveAndTheEntryOnceHoweverOftenItIsTried)
{
    m_scope.Put("STREAM.CHK", Write(EChunkLayout_Streamed, {{fourCC("GEPM"), 1, Noise(3000, 1), "a"},
                                                            {fourCC("OCGD"), 1, Noise(3000, 2), "b"}}));
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("STREAM.CHK"));
    MemoryReadScript failing;
    // Far more failures than the two reads below can use up, so both are given up. The script is
    // set after opening, which leaves the opening's own reads untouched.
    failing.m_failingReads = 1000;
    m_scope.Script("STREAM.CHK", failing);
    std::vector<uint8_t> buffer;

    EXPECT_EQ(ReadEntry(archive, 1, buffer), EChunkRead_Failed);
    EXPECT_EQ(ReadEntry(archive, 1, buffer), EChunkRead_Failed);

    // Two failed reads of entry 1 leave one line, because archive, entry and reason are the same
    // both times.
    EXPECT_EQ(s_lines,
              (std::vector<std::string>{"Data file \"STREAM.CHK\" (/game/STREAM.CHK), entry 1 \"OCGD\": a read failed"}));
}

TEST_F(DataFileReportTest, AnEntryTheLoaderCannotTakeAsAPackageIsNamedWithItsTag)
{
    // The outer archive is well formed, but its entry holds noise instead of a nested archive. The
    // loader's attempt to open it fails, and that inner reason is appended to the outer one in the
    // report.
    m_scope.Put("OUTER.CHK", Write(EChunkLayout_Streamed, {{fourCC("PACK"), 1, Noise(100, 3), "package"}}));
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("OUTER.CHK"));
    FontBank bank;

    LoadWithLoader(archive, &bank);

    EXPECT_EQ(s_lines, (std::vector<std::string>{"Data file \"OUTER.CHK\" (/game/OUTER.CHK), entry 0 \"PACK\": not a "
                                                 "loadable package: not a chunk archive (no \"CHNK\" magic)"}));
}

TEST_F(DataFileReportTest, AnInnerEntryItsKindRefusesIsNamedInsideTheArchiveEntryThatHeldIt)
{
    // Here the nested archive opens properly and its entry carries the font bank's kind, so the
    // refusal comes one level deeper, from the bank looking at twelve bytes of noise.
    const std::vector<uint8_t> inner =
        Write(EChunkLayout_Image, {{ChunkKind::kFontBank, 1, Noise(12, 4), "font"}});
    m_scope.Put("OUTER.CHK", Write(EChunkLayout_Streamed, {{fourCC("PACK"), 1, inner, "package"}}));
    ChunkArchive archive;
    ASSERT_TRUE(archive.OpenStreamed("OUTER.CHK"));
    FontBank bank;

    LoadWithLoader(archive, &bank);

    // Fatal, because the first line is indexed below.
    ASSERT_EQ(s_lines.size(), 1u);
    const std::string expected = "Data file \"OUTER.CHK\" (/game/OUTER.CHK), entry 0 \"PACK\", inner entry 0 ";
    // Searching backwards from position 0 can match only at the start, so an answer of 0 means the
    // line begins with the expected text. What follows the inner entry number is left open.
    EXPECT_EQ(s_lines[0].rfind(expected, 0), 0u) << s_lines[0];
    EXPECT_FALSE(bank.IsLoaded());
}

TEST_F(DataFileReportTest, AStringTableMissingEmptiedOrWithoutItsMarkIsNamed)
{
    m_scope.Put("EMPTY.TXT", std::string());
    m_scope.Put("PLAIN.TXT", std::string("<ID>00001</ID><TEXT>plain bytes</TEXT>"));
    StringTable missing;
    StringTable empty;
    StringTable plain;

    EXPECT_FALSE(missing.LoadFile("NONE.TXT"));
    EXPECT_FALSE(empty.LoadFile("EMPTY.TXT"));
    // A table without the mark is reported yet still loads, unlike the missing and the empty one,
    // which are refused.
    ASSERT_TRUE(plain.LoadFile("PLAIN.TXT"));
    plain.Unload();

    EXPECT_EQ(s_lines, (std::vector<std::string>{
                           "Data file \"NONE.TXT\" (/game/NONE.TXT): missing",
                           "Data file \"EMPTY.TXT\" (/game/EMPTY.TXT): empty",
                           "Data file \"PLAIN.TXT\" (/game/PLAIN.TXT): no UTF-16 byte-order mark",
                       }));
}
