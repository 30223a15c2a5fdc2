/*
 * Writes saves through a SafeFileWriter and checks what the folder holds at each stage: the old
 * file until Commit, then the new one, with no temporary left either way. Each write follows the
 * order Begin, Write, Commit, and a writer can start again with Begin after a commit or a failure.
 * The fixture tests run on both the real and the null backend. The disk-full test stands apart
 * because it needs the write limit of MemoryHostFileSystem.
 */
#include "tests/platform/FileSystemFixture.h"

#include "platform/files/SafeFileWriter.h"

namespace
{
using SafeFileWriterTest = FileSystemTest;

// At 31 bytes this is shorter than the 42 of kNewSave, so a test that needs a longer old file
// doubles it to 62.
const std::string kOldSave = "RGMH old save that must survive";
const std::string kNewSave = "RGMH the new save, longer than the old one";
}

TEST_P(SafeFileWriterTest, ACommittedWriteReplacesTheFileAndLeavesNoTemporary)
{
    Put("Saves/Slot.QVRSave", kOldSave + kOldSave);
    SafeFileWriter writer(Files());
    // The path differs from the stored name in case and slashes. The writer has to find the
    // existing file, or a second one would appear beside it.
    ASSERT_TRUE(writer.Begin(Game("SAVES\\SLOT.QVRSAVE")));
    // Until the commit the old file is whole.
    ASSERT_TRUE(writer.Write(kNewSave.data(), 10));
    EXPECT_EQ(Contents("Saves/Slot.QVRSave"), kOldSave + kOldSave);
    ASSERT_TRUE(writer.Write(kNewSave.data() + 10, static_cast<uint32_t>(kNewSave.size() - 10)));
    ASSERT_TRUE(writer.Commit());

    // Writing over the 62 old bytes in place would leave 20 of them after the new 42.
    EXPECT_EQ(Contents("Saves/Slot.QVRSave"), kNewSave) << "the shorter new save was not cut to its length";
    EXPECT_FALSE(Exists("Saves/Slot.QVRSave.tmp"));
    HostFindData found;
    const int32_t search = Files().FindFirst(Host("Saves"), "", found);
    ASSERT_NE(search, HostFileSystem::kNoSearch);
    EXPECT_EQ(found.m_name, "Slot.QVRSave");
    EXPECT_FALSE(Files().FindNext(search, found)) << "something besides the save was left: " << found.m_name;
    Files().FindClose(search);

    // A new file is made the same way, and a stale temporary from a crash is emptied first.
    Put("Saves/Fresh.QVRSave.tmp", "left by a crash, longer than what follows");
    ASSERT_TRUE(writer.Begin(Host("Saves/Fresh.QVRSave")));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(Contents("Saves/Fresh.QVRSave"), "new");
    EXPECT_FALSE(Exists("Saves/Fresh.QVRSave.tmp"));
}

TEST_P(SafeFileWriterTest, AnAbandonedWriteLeavesTheOldFileAndNoTemporary)
{
    Put("Saves/Slot.QVRSave", kOldSave);
    {
        SafeFileWriter writer(Files());
        ASSERT_TRUE(writer.Begin(Game("SAVES\\SLOT.QVRSAVE")));
        ASSERT_TRUE(writer.Write(kNewSave.data(), static_cast<uint32_t>(kNewSave.size())));
        // The temporary takes the stored spelling of the name, not the one passed to Begin.
        EXPECT_TRUE(Exists("Saves/Slot.QVRSave.tmp"));
        // Destroyed without a commit, as when the caller gives up.
    }
    EXPECT_EQ(Contents("Saves/Slot.QVRSave"), kOldSave);
    EXPECT_FALSE(Exists("Saves/Slot.QVRSave.tmp"));

    SafeFileWriter writer(Files());
    EXPECT_FALSE(writer.Write("x", 1)) << "a write with no Begin";
    EXPECT_FALSE(writer.Commit());
    EXPECT_FALSE(writer.Begin(Game("NO FOLDER\\SLOT.QVRSAVE")));
    // A path with a parent step is refused by Begin, and the Commit after it has nothing to
    // finish.
    EXPECT_FALSE(writer.Begin(Game("SAVES\\..\\SLOT.QVRSAVE")));
    EXPECT_FALSE(writer.Commit());
}

INSTANTIATE_TEST_SUITE_P(Backends, SafeFileWriterTest,
                         ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null), BackendName);

TEST(SafeFileWriter, AWriteThatFailsHalfWayLeavesTheOldFileIntact)
{
    MemoryHostFileSystem files;
    const std::vector<uint8_t> old(kOldSave.begin(), kOldSave.end());
    ASSERT_TRUE(files.AddFile("/docs/Saves/Slot.QVRSave", old));

    const std::string header(8232, 'H');
    const std::string payload(4000, 'P');
    // The limit is 8232 + 2000 = 10232 bytes, so the header fits whole and the payload stops half
    // way.
    files.LimitWrites(header.size() + payload.size() / 2);   // the disk fills during the payload

    SafeFileWriter writer(files);
    ASSERT_TRUE(writer.Begin("\\DOCS\\SAVES\\SLOT.QVRSAVE"));
    ASSERT_TRUE(writer.Write(header.data(), static_cast<uint32_t>(header.size())));
    EXPECT_FALSE(writer.Write(payload.data(), static_cast<uint32_t>(payload.size())));
    // One short write fails the whole attempt. Otherwise a later small piece could land after a
    // gap and be committed.
    EXPECT_FALSE(writer.Write("more", 4)) << "a write went on after one fell short";
    EXPECT_FALSE(writer.Commit());

    std::vector<uint8_t> after;
    ASSERT_TRUE(files.GetFileBytes("/docs/Saves/Slot.QVRSave", after));
    EXPECT_EQ(after, old);
    // The writer is still alive here, so the temporary went with the failed attempt and not with
    // the destructor.
    EXPECT_FALSE(files.HasEntry("/docs/Saves/Slot.QVRSave.tmp"));

    // With room again the same writer succeeds.
    files.ClearWriteLimit();
    ASSERT_TRUE(writer.Begin("\\DOCS\\SAVES\\SLOT.QVRSAVE"));
    ASSERT_TRUE(writer.Write(payload.data(), static_cast<uint32_t>(payload.size())));
    ASSERT_TRUE(writer.Commit());
    ASSERT_TRUE(files.GetFileBytes("/docs/Saves/Slot.QVRSave", after));
    EXPECT_EQ(std::string(after.begin(), after.end()), payload);
}
