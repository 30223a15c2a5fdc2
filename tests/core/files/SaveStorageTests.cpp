/*
 * Exercises save files from end to end: written, read back, listed, deleted, and refused when
 * damaged or misnamed. A shared fixture sets up a temporary Documents folder and hands the storage
 * either a real or an in-memory file system, so one test body can run against both. Expected files
 * are assembled byte by byte from a built header, an extra block and a payload, then compared with
 * what the storage left behind. Damaged files are planted before the storage starts. Later tests
 * use a storage without the fixture to cover failed initialisation, path length limits, space
 * figures and service creation.
 */
#include "core/registry/DeleteObject.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorage.h"
#include "core/files/SaveStorageText.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "platform/PlatformBackends.h"
#include "platform/null/NullParts.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Fills a buffer with a sequence that depends on position and seed: seed 1 gives 1, 8, 15 and so
// on. The sequence repeats only after 251 bytes, which does not divide block sizes such as 1024,
// so shifted, swapped or missing blocks show up in a comparison. Different seeds keep old and new
// contents apart.
Bytes Pattern(size_t count, uint8_t seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((i * 7 + seed) % 251);
    return bytes;
}

// Lays out a save as the tests expect it on disk: header, then extra block, then payload, with no
// padding between them. Either block may be empty.
Bytes Concatenate(const SaveHeaderBytes& header, const Bytes& extra, const Bytes& payload)
{
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), extra.begin(), extra.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Turns a fixed-size field of a SaveInfo into a string that owns its characters, so it can be
// compared with a literal or used as a map key after the record is reused.
std::u16string Text(const char16_t* field, size_t units)
{
    return std::u16string(SaveFieldText(field, units));
}

/// Save storage over a Documents folder inside a fresh temporary folder: on disk through the POSIX
/// backend (XDG_DOCUMENTS_DIR pointed there), or the same paths in memory.
class SaveFolderFixture
{
protected:
    // Relative to the temporary root and written with forward slashes, because the helpers below
    // use it for host paths. GetFolder answers the same place with backslashes.
    static constexpr const char* kSaveFolder = "Docs/My Games/Tamsol Pelorand";

    // Must run before MakeStorage, which hands out m_files. The ASSERT macros only return from
    // this function, but gtest skips the test body when a fatal failure was recorded during SetUp.
    void Prepare(EPlatformBackend backend)
    {
        ASSERT_TRUE(m_temp.IsMade());
        m_root = m_temp.Path();
        // Kept as a member rather than a local, so it is still alive when the test body creates
        // its storage.
        m_documents = std::make_unique<EnvironmentScope>("XDG_DOCUMENTS_DIR", (m_root + "/Docs").c_str());
        if (backend == EPlatformBackend_Real)
        {
            m_files = std::make_unique<PosixHostFileSystem>();
        }
        else
        {
            auto memory = std::make_unique<MemoryHostFileSystem>();
            memory->SetDocumentsFolder(m_root + "/Docs");
            ASSERT_TRUE(memory->AddFolder(m_root));
            // Taken before the move below, which leaves the local pointer empty. A non-null
            // m_memory is also how the other helpers tell which backend is in use.
            m_memory = memory.get();
            m_files = std::move(memory);
        }
    }

    /// A storage over the test's file system, initialised.
    std::unique_ptr<SaveStorage> MakeStorage()
    {
        // The storage gets a plain pointer to the fixture's file system, so it must not outlive
        // the fixture. Two calls give two storages over the same files, which is how a test
        // imitates a second run of the game.
        auto storage = std::make_unique<SaveStorage>(m_files.get());
        // EXPECT rather than ASSERT, because ASSERT expands to a bare return, which does not
        // compile in a function that returns a value.
        EXPECT_TRUE(storage->Initialise(0));
        return storage;
    }

    std::string Host(const std::string& relative) const { return m_root + "/" + relative; }
    std::string InFolder(const std::string& name) const { return std::string(kSaveFolder) + "/" + name; }

    /// Puts a file below the root behind the storage's back.
    void Put(const std::string& relative, const Bytes& bytes)
    {
        // A failure here ends only Put, not the test that called it, although the test is still
        // marked as failed.
        if (m_memory != nullptr)
            ASSERT_TRUE(m_memory->AddFile(Host(relative), bytes));
        else
            m_temp.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    void PutFolder(const std::string& relative)
    {
        if (m_memory != nullptr)
            ASSERT_TRUE(m_memory->AddFolder(Host(relative)));
        else
            std::filesystem::create_directories(Host(relative));
    }
    // Reads a file without going through the storage, so a mistake shared by WriteSave and
    // ReadSave cannot hide itself.
    Bytes Contents(const std::string& relative) const
    {
        Bytes bytes;
        if (m_memory != nullptr)
        {
            m_memory->GetFileBytes(Host(relative), bytes);
            return bytes;
        }
        const std::string text = m_temp.ReadFile(relative);
        return Bytes(text.begin(), text.end());
    }
    bool Exists(const std::string& relative) const
    {
        return m_memory != nullptr ? m_memory->HasEntry(Host(relative)) : m_temp.Exists(relative);
    }

    /// Every save a full listing answers, by save name.
    static std::map<std::u16string, SaveInfo> ListSaves(SaveStorage& storage)
    {
        // Keyed by save name, so two entries with the same name would collapse into one. Tests
        // that compare the size of the map count distinct names.
        std::map<std::u16string, SaveInfo> saves;
        SaveInfo info;
        int32_t search = storage.FindFirstSave(info);
        if (search == SaveStorage::kNoSearch)
            return saves;
        // The first result is already in info when the loop starts, so it is stored before the
        // next one is asked for.
        do
        {
            saves[Text(info.m_saveName, SaveInfo::kSaveNameUnits)] = info;
        } while (storage.FindNextSave(search, info));
        storage.CloseSearch(search);
        // CloseSearch resets the caller's handle, so a closed search cannot be used again by
        // mistake.
        EXPECT_EQ(search, SaveStorage::kNoSearch);
        return saves;
    }

    // Declared before the file system, so it is destroyed after it: members go in reverse order of
    // declaration.
    TempFolder m_temp;
    std::string m_root;
    std::unique_ptr<EnvironmentScope> m_documents;
    std::unique_ptr<HostFileSystem> m_files;
    // Points into the object m_files owns; null when the files are real. It must not be deleted.
    MemoryHostFileSystem* m_memory = nullptr;
};

// Each TEST_P on this class runs once per backend, so its body may rely only on behaviour that the
// disk and the memory files share.
class SaveStorageTest : public SaveFolderFixture, public ::testing::TestWithParam<EPlatformBackend>
{
protected:
    void SetUp() override { Prepare(GetParam()); }
};

/// Where the test needs what only memory files offer: file times at will, a disk that fills.
class SaveStorageMemoryTest : public SaveFolderFixture, public ::testing::Test
{
protected:
    void SetUp() override { Prepare(EPlatformBackend_Null); }
};

/// Where the test needs real files written by a real process.
class SaveStoragePosixTest : public SaveFolderFixture, public ::testing::Test
{
protected:
    void SetUp() override { Prepare(EPlatformBackend_Real); }
};

// Gives the readable suffix of the test names. gtest requires these to be unique and made of
// letters, digits and underscores.
std::string StorageBackendName(const ::testing::TestParamInfo<EPlatformBackend>& info)
{
    return info.param == EPlatformBackend_Real ? "Posix" : "Memory";
}
}  // namespace

TEST_P(SaveStorageTest, ASaveRoundTripsByteForByte)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    EXPECT_TRUE(Exists(kSaveFolder)) << "Initialise did not make the save folder";
    // The Documents part keeps the host's slashes, while the parts the storage adds are joined
    // with backslashes. Comparing the exact text pins down that mixture.
    EXPECT_EQ(storage->GetFolder(), SaveTextFromUtf8(m_root + "/Docs\\My Games\\Tamsol Pelorand"));

    const Bytes picture = Pattern(3000, 1);
    const Bytes payload = Pattern(20000, 2);
    storage->SetDescription(u"Downtown \u2014 Then");
    storage->SetExtraBlock(picture.data(), uint32_t(picture.size()));
    ASSERT_TRUE(storage->WriteSave(u"Slot 1", payload.data(), uint32_t(payload.size())));
    EXPECT_TRUE(storage->IsOk());
    EXPECT_EQ(storage->GetError(), ESaveError_None);

    // The header records the length of the extra block, 3000, which lets a reader find the payload
    // at 8232 + 3000 = 11232.
    const Bytes expected = Concatenate(BuildSaveHeader(u"Slot 1", u"Downtown \u2014 Then", 3000), picture, payload);
    EXPECT_EQ(Contents(InFolder("Slot 1.QVRSave")), expected);
    // The temporary name is the final name plus ".tmp"; after a successful write only the final
    // file may remain.
    EXPECT_FALSE(Exists(InFolder("Slot 1.QVRSave.tmp")));

    // Description and extra block stay for the next write; a write without an extra block is
    // header and payload only.
    ASSERT_TRUE(storage->WriteSave(u"Slot 2", payload.data(), 100));
    // 11332 bytes in all. The 3000 in the middle show that the picture set before the first write
    // was used again.
    EXPECT_EQ(Contents(InFolder("Slot 2.QVRSave")).size(), 8232u + 3000u + 100u);
    storage->SetExtraBlock(nullptr, 0);
    ASSERT_TRUE(storage->WriteSave(u"Slot 3", payload.data(), 100));
    EXPECT_EQ(Contents(InFolder("Slot 3.QVRSave")), Concatenate(BuildSaveHeader(u"Slot 3", u"Downtown \u2014 Then", 0),
                                                               {}, Bytes(payload.begin(), payload.begin() + 100)));

    // A fresh storage (the next run of the game) reads it all back.
    std::unique_ptr<SaveStorage> again = MakeStorage();
    Bytes loaded(payload.size());
    ASSERT_TRUE(again->ReadSave(u"Slot 1", loaded.data(), uint32_t(loaded.size())));
    EXPECT_EQ(loaded, payload);
    EXPECT_EQ(again->GetError(), ESaveError_None);

    SaveInfo info;
    EXPECT_TRUE(again->SetSearchName(u"Slot 1"));
    ASSERT_EQ(again->GetSaveInfo(info), SaveStorage::kNamedSearch);
    // The named lookup reports the file name without its extension, while the full listing further
    // down reports it with the extension.
    EXPECT_EQ(Text(info.m_fileName, SaveInfo::kFileNameUnits), u"Slot 1");
    EXPECT_EQ(Text(info.m_saveName, SaveInfo::kSaveNameUnits), u"Slot 1");
    EXPECT_EQ(Text(info.m_description, SaveInfo::kDescriptionUnits), u"Downtown \u2014 Then");
    EXPECT_EQ(info.m_payloadSize, payload.size());
    // A named search has one result at most, so asking for the next one ends it.
    EXPECT_FALSE(again->FindNextNamedSave(SaveStorage::kNamedSearch, info));

    const std::map<std::u16string, SaveInfo> saves = ListSaves(*again);
    ASSERT_EQ(saves.size(), 3u);
    const SaveInfo& listed = saves.at(u"Slot 1");
    EXPECT_EQ(Text(listed.m_fileName, SaveInfo::kFileNameUnits), u"Slot 1.QVRSave");
    EXPECT_EQ(Text(listed.m_description, SaveInfo::kDescriptionUnits), u"Downtown \u2014 Then");
    EXPECT_EQ(listed.m_payloadSize, 0u) << "the listing does not work out payload sizes";
    // The memory clock is not set in this test, so only the real backend can be held to a recent
    // year.
    EXPECT_GE(listed.m_lastWrite.m_year, m_memory == nullptr ? 2024 : 1970);
}

TEST_F(SaveStorageMemoryTest, ReadsAndListsInUtcFromTheFileTimes)
{
    // Set before the write, since the file takes its times from this clock. The time of day
    // follows from 1700000000 mod 86400 = 80000 seconds, which is 22 h 13 min 20 s.
    m_memory->SetNow(1700000000);   // 2023-11-14 22:13:20 UTC
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes payload = Pattern(10, 3);
    ASSERT_TRUE(storage->WriteSave(u"Timed", payload.data(), uint32_t(payload.size())));

    SaveInfo named;
    storage->SetSearchName(u"Timed");
    ASSERT_EQ(storage->GetSaveInfo(named), SaveStorage::kNamedSearch);
    const SaveInfo listed = ListSaves(*storage).at(u"Timed");
    // The save was written once with the clock standing still, so creation and last write must
    // agree, whether they come from the named lookup or from the listing.
    for (const SaveFileTime& time : {named.m_creation, named.m_lastWrite, listed.m_creation, listed.m_lastWrite})
    {
        EXPECT_EQ(time.m_year, 2023);
        EXPECT_EQ(time.m_month, 11);
        EXPECT_EQ(time.m_day, 14);
        EXPECT_EQ(time.m_hour, 22);
        EXPECT_EQ(time.m_minute, 13);
        EXPECT_EQ(time.m_second, 20);
        EXPECT_EQ(time.m_unused, 0);
    }
}

TEST_P(SaveStorageTest, WritingOverALongerSaveLeavesOnlyTheNewOne)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes longPayload = Pattern(50000, 4);
    const Bytes shortPayload = Pattern(700, 5);
    ASSERT_TRUE(storage->WriteSave(u"Slot", longPayload.data(), uint32_t(longPayload.size())));
    storage->SetDescription(u"second");
    ASSERT_TRUE(storage->WriteSave(u"Slot", shortPayload.data(), uint32_t(shortPayload.size())));
    // The comparison covers the whole file, so any tail left from the 50000-byte payload would
    // fail it.
    EXPECT_EQ(Contents(InFolder("Slot.QVRSave")), Concatenate(BuildSaveHeader(u"Slot", u"second", 0), {}, shortPayload));

    SaveInfo info;
    storage->SetSearchName(u"Slot");
    ASSERT_EQ(storage->GetSaveInfo(info), SaveStorage::kNamedSearch);
    EXPECT_EQ(info.m_payloadSize, 700u);
    // One byte larger than the payload, so the buffer itself is big enough and the refusal can
    // only come from the file being too short for the request.
    Bytes loaded(701);
    EXPECT_FALSE(storage->ReadSave(u"Slot", loaded.data(), 701)) << "one byte more than the payload holds";
    EXPECT_EQ(storage->GetError(), ESaveError_Failed);
    EXPECT_EQ(ListSaves(*storage).size(), 1u);
}

TEST_P(SaveStorageTest, DeletesASaveAndReportsOneThatIsNotThere)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes payload = Pattern(64, 6);
    ASSERT_TRUE(storage->WriteSave(u"Gone", payload.data(), uint32_t(payload.size())));
    ASSERT_TRUE(storage->DeleteSave(u"Gone"));
    EXPECT_FALSE(Exists(InFolder("Gone.QVRSave")));
    // The second delete must fail: a missing file is reported, not treated as already done.
    EXPECT_FALSE(storage->DeleteSave(u"Gone"));
    EXPECT_EQ(storage->GetError(), ESaveError_Failed);
    Bytes loaded(64);
    EXPECT_FALSE(storage->ReadSave(u"Gone", loaded.data(), 64));
    EXPECT_EQ(storage->GetError(), ESaveError_Failed);
    SaveInfo info;
    EXPECT_EQ(storage->FindFirstSave(info), SaveStorage::kNoSearch);
}

TEST_P(SaveStorageTest, ADescriptionIsWrittenWithItsFirst1023Characters)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    storage->SetDescription(std::u16string(1500, u'd'));
    // A null payload is accepted when its size is 0; the file then consists of the header alone.
    ASSERT_TRUE(storage->WriteSave(u"Long", nullptr, 0));
    EXPECT_EQ(Contents(InFolder("Long.QVRSave")), Concatenate(BuildSaveHeader(u"Long", std::u16string(1023, u'd'), 0), {}, {}));
    SaveInfo info;
    storage->SetSearchName(u"Long");
    ASSERT_EQ(storage->GetSaveInfo(info), SaveStorage::kNamedSearch);
    // The listing's record keeps what fits its own 260-unit field.
    EXPECT_EQ(Text(info.m_description, SaveInfo::kDescriptionUnits), std::u16string(259, u'd'));
    EXPECT_EQ(info.m_payloadSize, 0u);
}

/// One file in the save folder that is, or is not, a save.
struct FolderEntryCase
{
    const char* m_name;            ///< the save name; the file is "<name>.QVRSave"
    Bytes (*m_make)();             ///< its bytes; null for a folder
    // Whether a full listing offers it. In each case of the table this equals m_described, since
    // listing and lookup must agree.
    bool m_listed;
    bool m_described;              ///< GetSaveInfo finds it
    int m_readError;               ///< GetError after ReadSave of 10 bytes
};

// The valid save that the damaged ones start from: 8232 header bytes, 4 extra and 10 payload, 8246
// in all. The variants below mostly change one thing each, so a refusal can be traced to that
// change.
Bytes GoodSave()
{
    return Concatenate(BuildSaveHeader(u"Good", u"fine", 4), Pattern(4, 7), Pattern(10, 8));
}
Bytes HundredBytes()
{
    return Pattern(100, 9);
}
Bytes OneByteShort()
{
    // Cut to 8231 bytes, one less than a header, to test the smallest shortfall.
    const Bytes good = GoodSave();
    return Bytes(good.begin(), good.begin() + 8231);
}
Bytes WrongMagic()
{
    Bytes bytes = GoodSave();
    bytes[3] = 'h';
    return bytes;
}
Bytes WrongVersion()
{
    Bytes bytes = GoodSave();
    bytes[4] = 2;
    return bytes;
}
Bytes ExtraBlockPastTheEnd()
{
    // A length chosen to overflow: in 32 bits 8232 + 0xFFFFFFF0 wraps to 8216, which would seem to
    // lie inside the 9000-byte file. The check has to refuse it without being fooled by the
    // wrapped sum.
    const SaveHeaderBytes header = BuildSaveHeader(u"Overrun", u"", 0xFFFFFFF0);
    Bytes bytes(header.begin(), header.end());
    bytes.resize(9000, 1);
    return bytes;
}
// Puts a non-zero low byte in each two-byte unit of one text field, so no unit is zero and the
// field has no terminator. The high bytes and the other fields stay as they were.
Bytes Unterminated(size_t fieldOffset)
{
    Bytes bytes = GoodSave();
    for (size_t i = 0; i < SaveHeader::kTextUnits; ++i)
        bytes[fieldOffset + 2 * i] = 'x';
    return bytes;
}
Bytes UnterminatedTitle()
{
    return Unterminated(SaveHeader::kTitleOffset);
}
Bytes UnterminatedName()
{
    return Unterminated(SaveHeader::kNameOffset);
}
Bytes UnterminatedDescription()
{
    return Unterminated(SaveHeader::kDescriptionOffset);
}
Bytes UnterminatedFourthText()
{
    return Unterminated(SaveHeader::kFourthTextOffset);
}
// Overwrites the stored header size, lowest byte first: 8231 is 0x2027 and becomes 27 20 00 00.
// The real length of the header does not change, so the stored size and the layout can disagree.
Bytes WithHeaderSize(uint32_t size)
{
    Bytes bytes = GoodSave();
    for (size_t i = 0; i < 4; ++i)
        bytes[SaveHeader::kHeaderSizeOffset + i] = uint8_t(size >> (8 * i));
    return bytes;
}
Bytes HeaderSizeZero()
{
    return WithHeaderSize(0);
}
Bytes HeaderSizeOneShort()
{
    return WithHeaderSize(SaveHeader::kSize - 1);
}
/// A larger header size is read as the format says: the payload starts that much later.
Bytes HeaderSizeFourMore()
{
    Bytes bytes = WithHeaderSize(SaveHeader::kSize + 4);
    // Four zero bytes go in after the ordinary header, to match the larger stored size. The extra
    // block then starts at 8236 and the payload at 8240, leaving 10 payload bytes as in GoodSave.
    bytes.insert(bytes.begin() + SaveHeader::kSize, 4, 0);
    return bytes;
}

TEST_P(SaveStorageTest, OnlySavesAreListedDescribedAndRead)
{
    // A file with bad contents gives ESaveError_NotASave, whereas a folder under a save's name
    // gives ESaveError_Failed.
    const FolderEntryCase cases[] = {
        {"Good", &GoodSave, true, true, ESaveError_None},
        {"HundredBytes", &HundredBytes, false, false, ESaveError_NotASave},
        {"OneByteShort", &OneByteShort, false, false, ESaveError_NotASave},
        {"WrongMagic", &WrongMagic, false, false, ESaveError_NotASave},
        {"WrongVersion", &WrongVersion, false, false, ESaveError_NotASave},
        // Every way in decides with the same check: a save that cannot be loaded is not offered.
        {"Overrun", &ExtraBlockPastTheEnd, false, false, ESaveError_NotASave},
        {"UnterminatedTitle", &UnterminatedTitle, false, false, ESaveError_NotASave},
        {"UnterminatedName", &UnterminatedName, false, false, ESaveError_NotASave},
        {"UnterminatedDescription", &UnterminatedDescription, false, false, ESaveError_NotASave},
        {"UnterminatedFourthText", &UnterminatedFourthText, false, false, ESaveError_NotASave},
        {"HeaderSizeZero", &HeaderSizeZero, false, false, ESaveError_NotASave},
        {"HeaderSizeOneShort", &HeaderSizeOneShort, false, false, ESaveError_NotASave},
        {"HeaderSizeFourMore", &HeaderSizeFourMore, true, true, ESaveError_None},
        {"Folder", nullptr, false, false, ESaveError_Failed},
    };
    for (const FolderEntryCase& entry : cases)
    {
        const std::string path = InFolder(std::string(entry.m_name) + ".QVRSave");
        if (entry.m_make != nullptr)
            Put(path, entry.m_make());
        else
            PutFolder(path);
    }
    Put(InFolder("Good.QVRSave.tmp"), GoodSave());   // a temporary left by a crash is no save
    // The same good bytes without the extension. It must not be listed either, and the total at
    // the end of the test would reveal it.
    Put(InFolder("Good"), GoodSave());

    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const std::map<std::u16string, SaveInfo> saves = ListSaves(*storage);
    for (const FolderEntryCase& entry : cases)
    {
        SCOPED_TRACE(entry.m_name);
        const std::u16string name = SaveTextFromUtf8(entry.m_name);
        // Most variants keep the name "Good" in their header, so finding HeaderSizeFourMore under
        // its own name shows that the listing takes the save name from the file name, not from the
        // header.
        EXPECT_EQ(saves.count(name), entry.m_listed ? 1u : 0u);

        SaveInfo info;
        storage->SetSearchName(name);
        const int32_t described = storage->GetSaveInfo(info);
        EXPECT_EQ(described != SaveStorage::kNoSearch, entry.m_described);
        if (entry.m_described)
        {
            EXPECT_EQ(info.m_payloadSize, 10u);
        }

        // Filled with 0xEE, which does not occur in the expected payload of 8, 15 up to 71, so
        // bytes that ReadSave failed to write would be noticed.
        Bytes loaded(10, 0xEE);
        EXPECT_EQ(storage->ReadSave(name, loaded.data(), 10), entry.m_readError == ESaveError_None);
        EXPECT_EQ(storage->GetError(), entry.m_readError);
        if (entry.m_readError == ESaveError_None)
        {
            EXPECT_EQ(loaded, Pattern(10, 8));
        }
    }
    // Good and HeaderSizeFourMore. Checking the total catches entries the loop never asks about,
    // such as the temporary file.
    EXPECT_EQ(saves.size(), 2u);
}

TEST_P(SaveStorageTest, ListingAFolderWithoutSavesAnswersNoSearch)
{
    // Both entries carry the right extension, so they match by name and have to be rejected for
    // what they are.
    Put(InFolder("Short.QVRSave"), Pattern(100, 10));
    PutFolder(InFolder("Folder.QVRSave"));
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    SaveInfo info;
    EXPECT_EQ(storage->FindFirstSave(info), SaveStorage::kNoSearch);
    // Code that ignores a failed FindFirstSave may go on to these calls, so both must accept the
    // "no search" value, and closing must leave it unchanged.
    int32_t search = SaveStorage::kNoSearch;
    EXPECT_FALSE(storage->FindNextSave(search, info));
    storage->CloseSearch(search);
    EXPECT_EQ(search, SaveStorage::kNoSearch);
}

TEST_P(SaveStorageTest, NamesThatWouldLeaveTheSaveFolderAreRefused)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes payload = Pattern(32, 11);
    Put("Docs/Victim.QVRSave", payload);
    // All but the last contain a slash, a backslash or a colon. The last is refused for its
    // length: 240 units and the 8 of ".QVRSave" already make 248 before the folder is added, and a
    // whole path has 260 with its terminator.
    const std::u16string names[] = {
        u"..\\Escape", u"../Escape", u"..\\..\\..\\Escape", u"sub/Slot", u"sub\\Slot", u"\\Escape", u"/tmp/Escape",
        u"..\\Victim", u"C:Escape", std::u16string(240, u'n'),
    };
    for (const std::u16string& name : names)
    {
        SCOPED_TRACE(SaveTextToUtf8(name));
        EXPECT_FALSE(storage->WriteSave(name, payload.data(), uint32_t(payload.size())));
        EXPECT_EQ(storage->GetError(), ESaveError_Failed);
        Bytes loaded(32);
        EXPECT_FALSE(storage->ReadSave(name, loaded.data(), 32));
        EXPECT_EQ(storage->GetError(), ESaveError_Failed);
        EXPECT_FALSE(storage->DeleteSave(name));
        SaveInfo info;
        storage->SetSearchName(name);
        EXPECT_EQ(storage->GetSaveInfo(info), SaveStorage::kNoSearch);
    }
    EXPECT_EQ(Contents("Docs/Victim.QVRSave"), payload) << "a save outside the folder was touched";
    EXPECT_FALSE(Exists("Docs/Escape.QVRSave"));
    EXPECT_FALSE(Exists("Docs/My Games/Escape.QVRSave"));
    // Refusing "sub/Slot" must come before any folder is made for it.
    EXPECT_FALSE(Exists(InFolder("sub")));

    // Dots alone are an ordinary name: the file stays in the folder.
    ASSERT_TRUE(storage->WriteSave(u"..", payload.data(), uint32_t(payload.size())));
    // The name ".." followed by ".QVRSave" gives three dots, an ordinary file name and not a step
    // to the parent folder.
    EXPECT_TRUE(Exists(InFolder("...QVRSave")));
    EXPECT_EQ(ListSaves(*storage).count(u".."), 1u);
}

TEST_F(SaveStorageMemoryTest, AWriteThatFailsPartWayLeavesThePreviousSaveWhole)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes picture = Pattern(2000, 12);
    const Bytes oldPayload = Pattern(9000, 13);
    const Bytes newPayload = Pattern(12000, 14);
    storage->SetDescription(u"old");
    storage->SetExtraBlock(picture.data(), uint32_t(picture.size()));
    ASSERT_TRUE(storage->WriteSave(u"Slot", oldPayload.data(), uint32_t(oldPayload.size())));
    const Bytes oldFile = Contents(InFolder("Slot.QVRSave"));

    // The disk fills: before anything, inside the header, inside the extra block, inside the payload.
    for (const uint64_t room : {uint64_t(0), uint64_t(100), uint64_t(8232 + 10), uint64_t(8232 + 2000 + 6000)})
    {
        SCOPED_TRACE(room);
        m_memory->LimitWrites(room);
        // The description is kept by the storage even though the write fails. The files on disk
        // must still show "old", while the final successful write carries "new".
        storage->SetDescription(u"new");
        EXPECT_FALSE(storage->WriteSave(u"Slot", newPayload.data(), uint32_t(newPayload.size())));
        EXPECT_EQ(storage->GetError(), ESaveError_Failed);
        EXPECT_FALSE(storage->IsOk());
        m_memory->ClearWriteLimit();

        EXPECT_EQ(Contents(InFolder("Slot.QVRSave")), oldFile);
        // A failed write has to clear up its temporary file as well as leave the old save alone.
        EXPECT_FALSE(Exists(InFolder("Slot.QVRSave.tmp")));
        Bytes loaded(oldPayload.size());
        ASSERT_TRUE(storage->ReadSave(u"Slot", loaded.data(), uint32_t(loaded.size())));
        EXPECT_EQ(loaded, oldPayload);
        const std::map<std::u16string, SaveInfo> saves = ListSaves(*storage);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(Text(saves.at(u"Slot").m_description, SaveInfo::kDescriptionUnits), u"old");
    }

    // With room again the same write goes through.
    ASSERT_TRUE(storage->WriteSave(u"Slot", newPayload.data(), uint32_t(newPayload.size())));
    EXPECT_EQ(Contents(InFolder("Slot.QVRSave")), Concatenate(BuildSaveHeader(u"Slot", u"new", 2000), picture, newPayload));
}

TEST_F(SaveStoragePosixTest, AWriterKilledPartWayLeavesThePreviousSaveWhole)
{
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes oldPayload = Pattern(9000, 15);
    const Bytes newPayload = Pattern(30000, 16);
    ASSERT_TRUE(storage->WriteSave(u"Slot", oldPayload.data(), uint32_t(oldPayload.size())));
    const Bytes oldFile = Contents(InFolder("Slot.QVRSave"));

    // The child may grow no file past the header: the kernel kills it with SIGXFSZ on the first
    // payload byte, in the middle of the write, as a crash or a power cut would.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // The default action of SIGXFSZ also dumps core, which a limit of 0 prevents.
        const rlimit noCore{0, 0};
        const rlimit headerOnly{SaveHeader::kSize, SaveHeader::kSize};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &headerOnly);
        // The limit cuts the write short; the parent looks at what it left behind.
        static_cast<void>(storage->WriteSave(u"Slot", newPayload.data(), uint32_t(newPayload.size())));
        // _exit skips exit handlers and the flushing of copied output buffers, and keeps the child
        // from returning into gtest and running the remaining tests a second time.
        _exit(0);   // not reached when the limit works
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed part-way";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // Proves that the kill came during the write. Without this check an unchanged old save would
    // also fit a child that died before touching any file.
    EXPECT_TRUE(Exists(InFolder("Slot.QVRSave.tmp"))) << "the writer died before it began";

    // The next run of the game finds the old save whole and only it.
    auto fresh = std::make_unique<PosixHostFileSystem>();
    SaveStorage next(fresh.get());
    ASSERT_TRUE(next.Initialise(0));
    EXPECT_EQ(Contents(InFolder("Slot.QVRSave")), oldFile);
    Bytes loaded(oldPayload.size());
    ASSERT_TRUE(next.ReadSave(u"Slot", loaded.data(), uint32_t(loaded.size())));
    EXPECT_EQ(loaded, oldPayload);
    EXPECT_EQ(ListSaves(next).size(), 1u);

    // And its next write replaces the save, the dead writer's temporary file with it.
    ASSERT_TRUE(next.WriteSave(u"Slot", newPayload.data(), uint32_t(newPayload.size())));
    // The description is empty because this storage was never given one; it does not take over the
    // text of the save it replaces.
    EXPECT_EQ(Contents(InFolder("Slot.QVRSave")), Concatenate(BuildSaveHeader(u"Slot", u"", 0), {}, newPayload));
    EXPECT_FALSE(Exists(InFolder("Slot.QVRSave.tmp")));
}

TEST_F(SaveStoragePosixTest, WithoutADocumentsSettingTheFolderGoesUnderHomeDocuments)
{
    // Replaces the value Prepare gave this variable. The three settings must be in place before
    // MakeStorage, where the Documents folder is looked up.
    const EnvironmentScope noDocuments("XDG_DOCUMENTS_DIR", nullptr);
    // Points the lookup of user folder settings into the temporary root, so the configuration of
    // the machine running the test has no influence.
    const EnvironmentScope noUserDirs("XDG_CONFIG_HOME", (m_root + "/config").c_str());
    const EnvironmentScope home("HOME", m_root.c_str());
    std::unique_ptr<SaveStorage> storage = MakeStorage();
    const Bytes payload = Pattern(50, 18);
    ASSERT_TRUE(storage->WriteSave(u"Home", payload.data(), uint32_t(payload.size())));
    EXPECT_EQ(Contents("Documents/My Games/Tamsol Pelorand/Home.QVRSave"),
              Concatenate(BuildSaveHeader(u"Home", u"", 0), {}, payload));
}

// Without this the TEST_P bodies above would not run at all. The last argument names the runs,
// giving endings such as "/Posix" and "/Memory".
INSTANTIATE_TEST_SUITE_P(Backends, SaveStorageTest, ::testing::Values(EPlatformBackend_Real, EPlatformBackend_Null),
                         StorageBackendName);

struct InitialiseFailureCase
{
    const char* m_name;
    std::string m_documents;         ///< the memory backend's Documents folder
    const char* m_blockingFile;      ///< a file put where a folder must go; null for none
};

class SaveStorageInitialiseTest : public ::testing::TestWithParam<InitialiseFailureCase>
{
};

// Once Initialise fails the storage keeps no folder, and each later operation must report failure
// instead of working with a partial path.
TEST_P(SaveStorageInitialiseTest, FailsAndThenRefusesEveryFileOperation)
{
    const InitialiseFailureCase& c = GetParam();
    MemoryHostFileSystem files;
    files.SetDocumentsFolder(c.m_documents);
    if (c.m_blockingFile != nullptr)
    {
        ASSERT_TRUE(files.AddFile(c.m_blockingFile, Bytes(4)));
    }
    // The file system is declared first, so it outlives the storage that points to it.
    SaveStorage storage(&files);
    EXPECT_FALSE(storage.Initialise(0));
    EXPECT_FALSE(storage.IsInitialised());
    EXPECT_TRUE(storage.GetFolder().empty());

    const Bytes payload = Pattern(16, 17);
    EXPECT_FALSE(storage.WriteSave(u"Slot", payload.data(), 16));
    EXPECT_EQ(storage.GetError(), ESaveError_Failed);
    Bytes loaded(16);
    EXPECT_FALSE(storage.ReadSave(u"Slot", loaded.data(), 16));
    EXPECT_FALSE(storage.DeleteSave(u"Slot"));
    SaveInfo info;
    storage.SetSearchName(u"Slot");
    EXPECT_EQ(storage.GetSaveInfo(info), SaveStorage::kNoSearch);
    EXPECT_EQ(storage.FindFirstSave(info), SaveStorage::kNoSearch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveStorageInitialiseTest,
    ::testing::Values(InitialiseFailureCase{"NoDocumentsFolder", "", nullptr},
                      // 235 + "\\My Games\\Tamsol Pelorand" is 260 units: no room for the terminator.
                      InitialiseFailureCase{"FolderPathTooLong", "/" + std::string(234, 'd'), nullptr},
                      InitialiseFailureCase{"FileInTheWay", "/home/player/Documents", "/home/player/Documents/My Games"}),
    [](const ::testing::TestParamInfo<InitialiseFailureCase>& entry) { return std::string(entry.param.m_name); });

TEST(SaveStorage, APathThatDoesNotFitIsRefusedRatherThanCut)
{
    MemoryHostFileSystem files;
    // 1 + 233 units of Documents path plus 25 for "\\My Games\\Tamsol Pelorand" make 259, the
    // longest folder that still leaves room for a terminator in 260.
    files.SetDocumentsFolder("/" + std::string(233, 'd'));   // the save folder takes 259 units
    SaveStorage longest(&files);
    ASSERT_TRUE(longest.Initialise(0));
    EXPECT_EQ(longest.GetFolder().size(), 259u);

    // A 240-unit folder leaves 10 units for a name beside separator, ".QVRSave" and terminator.
    files.SetDocumentsFolder("/" + std::string(214, 'd'));
    SaveStorage storage(&files);
    ASSERT_TRUE(storage.Initialise(0));
    ASSERT_EQ(storage.GetFolder().size(), 240u);
    const std::string folder = "/" + std::string(214, 'd') + "/My Games/Tamsol Pelorand/";
    // 240 + 1 separator + 10 + 8 for the extension is 259, exactly what fits. One more character
    // makes 260 and must be refused.
    EXPECT_TRUE(storage.WriteSave(u"0123456789", nullptr, 0));
    EXPECT_TRUE(files.HasEntry(folder + "0123456789.QVRSave"));
    EXPECT_FALSE(storage.WriteSave(u"0123456789A", nullptr, 0));
    EXPECT_EQ(storage.GetError(), ESaveError_Failed);
    EXPECT_FALSE(files.HasEntry(folder + "0123456789A.QVRSave"));
    // A path cut to 259 units would end in ".QVRSav", so this looks for the file that truncation
    // would have produced.
    EXPECT_FALSE(files.HasEntry(folder + "0123456789A.QVRSav")) << "the path was cut instead of refused";
}

struct SpaceCase
{
    uint32_t m_payloadSize;
    uint64_t m_space;
};

class SaveSpaceTest : public ::testing::TestWithParam<SpaceCase>
{
};

TEST_P(SaveSpaceTest, CountsWholeBlocks)
{
    // Built without a file system and never initialised: the space figure depends on the payload
    // size alone.
    SaveStorage storage;
    EXPECT_EQ(storage.SaveSpaceNeeded(GetParam().m_payloadSize), GetParam().m_space);
}

// The expected figures are payload + 8236 rounded up to whole 1024-byte blocks. 980 gives 9216,
// exactly 9 blocks; 981 gives 9217 and needs a tenth. UINT32_MAX gives 4294975531, rounded up to
// 4294976512, which needs 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(Cases, SaveSpaceTest,
                         ::testing::Values(SpaceCase{0, 9216}, SpaceCase{980, 9216}, SpaceCase{981, 10240},
                                           SpaceCase{2004, 10240}, SpaceCase{2005, 11264},
                                           // Near 4 GiB the figure keeps growing instead of wrapping.
                                           SpaceCase{UINT32_MAX, 4294976512ull}),
                         [](const testing::TestParamInfo<SpaceCase>& entry) {
                             return TestNames::Join("PayloadSize", entry.param.m_payloadSize, "Space",
                                                    entry.param.m_space);
                         });

// Operations finish before they return, so even a storage that was never initialised must answer
// "not busy" and "complete"; otherwise a caller that waits in a loop would never leave it.
TEST(SaveStorage, CallersThatPollSeeEveryOperationFinished)
{
    SaveStorage storage;
    EXPECT_FALSE(storage.IsBusy());
    EXPECT_TRUE(storage.IsOperationComplete());
    EXPECT_EQ(storage.SaveBlockSize(), 1024u);
    // The two refusing calls return false and also set the error, so callers that check only
    // GetError see the failure too.
    EXPECT_FALSE(storage.RefuseWithTwoValues(1, 2));
    EXPECT_EQ(storage.GetError(), ESaveError_Failed);
    EXPECT_FALSE(storage.RefuseOperation());
    EXPECT_EQ(storage.GetError(), ESaveError_Failed);
}

TEST(SaveStorage, IsService34AndFindsTheDocumentsFolderThroughThePlatform)
{
    PlatformBackends backends(MakeNullParts());
    // The previous platform is kept for the end of the test. The new one is a local object, so it
    // must not stay installed after this function returns.
    PlatformBackends* const previous = InstallPlatform(&backends);
    // The cast is unchecked and relies on MakeNullParts supplying the in-memory file system.
    auto& files = static_cast<MemoryHostFileSystem&>(backends.GetFileSystem());
    files.SetDocumentsFolder("/home/player/Documents");

    // Created after the platform is installed and given no file system, so the storage has to find
    // its files through the platform.
    SaveStorage* const storage = CreateService<SaveStorage>(EService_SaveStorage);
    ASSERT_NE(storage, nullptr);
    EXPECT_TRUE(storage->Initialise(0));
    EXPECT_TRUE(storage->IsInitialised());
    EXPECT_TRUE(files.HasEntry("/home/player/Documents/My Games/Tamsol Pelorand"));
    storage->Shutdown();
    EXPECT_FALSE(storage->IsInitialised());
    // Deleted while its platform is still installed and alive; only then is the previous platform
    // put back.
    DeleteObject(storage);
    InstallPlatform(previous);
}
