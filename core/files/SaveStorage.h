#pragma once

#include "core/files/SaveHeader.h"

#include "core/files/SaveStorageInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

class HostFileSystem;
struct HostFindData;

/// Result codes of save storage operations (GetError).
enum ESaveError
{
    ESaveError_None = 0,
    ESaveError_NotASave = 20,   ///< short header, wrong magic or version, or a payload that cannot be reached
    ESaveError_Failed = 21,     ///< the file could not be opened, read, written or deleted
};

/// The saved profiles: one file per save, "<name>.QVRSave" in "My Games\Tamsol Pelorand" under the
/// user's Documents folder, each an 8232-byte header (SaveHeader.h), an optional extra block and a
/// payload that only the game flow reads. Every operation is synchronous; the polling operations
/// (IsBusy, IsOperationComplete) answer fixed values so that callers written for slower storage
/// work unchanged. A write goes to a temporary file that replaces the old save only once it is
/// complete on disk, so a failed or interrupted write never loses the previous save.
///
/// Save names come from the player: a name holding a path separator is refused, so every file
/// the storage touches lies directly in its folder. Service 34; main thread only.
class SaveStorage
{
public:
    /// UTF-16 units of the folder, search name and description fields, terminator included; also
    /// the longest save path (folder, separator, name, extension) plus its terminator.
    static constexpr int kPathUnits = 260;
    /// The unit in which SaveSpaceNeeded counts, in bytes.
    static constexpr uint32_t kSaveBlockSize = 1024;
    /// Added to the payload size by SaveSpaceNeeded: the header and a few bytes of bookkeeping.
    static constexpr uint32_t kSaveSpaceOverhead = 8235;
    /// The extension of save files, without its dot.
    static constexpr std::u16string_view kSaveExtension = u"QVRSave";
    /// The save folder below the Documents folder.
    static constexpr const char* kSaveFolderName = "My Games\\Tamsol Pelorand";
    /// Answered for a search that found nothing; CloseSearch leaves handles at this value.
    static constexpr int32_t kNoSearch = -1;
    /// What GetSaveInfo answers when it found the save.
    static constexpr int32_t kNamedSearch = 0;
    /// The fixed answer of GetFixedCount.
    static constexpr int kFixedCount = 50001;

    /// Storage over the platform's file system (taken by Initialise).
    SaveStorage() = default;
    /// Storage over the given file system, which must outlive it (tools and tests).
    explicit SaveStorage(HostFileSystem* files) : m_files(files) {}
    virtual ~SaveStorage() = default;
    SaveStorage(const SaveStorage&) = delete;
    SaveStorage& operator=(const SaveStorage&) = delete;

    /// Finds the Documents folder, makes the save folder below it when missing, empties the
    /// description and forgets the extra block. False when there is no Documents folder, the save
    /// folder's path does not fit 260 units or the folder cannot be made; every file operation
    /// then fails.
    [[nodiscard]] virtual bool Initialise(int unused);
    virtual void Shutdown();
    /// Nothing to do: the save screens call it when they open.
    virtual void Update();
    /// The save GetSaveInfo looks for (cut to 259 units); answers true.
    virtual bool SetSearchName(std::u16string_view name);
    /// Takes a value and does nothing with it.
    virtual void SetUnusedValue(int value);
    /// The description the next writes put in the header (cut to 259 units).
    virtual void SetDescription(std::u16string_view text);
    /// The block the next writes put between the header and the payload. Not owned: it must stay
    /// valid until the writes are done.
    virtual void SetExtraBlock(const void* block, uint32_t size);
    /// Always false: nothing runs in the background.
    virtual bool IsBusy() const;
    // Operations with fixed answers on this platform.
    virtual bool GetFixedFlag1() const;
    virtual bool GetFixedFlag2() const;
    virtual bool GetFixedFlag3() const;
    /// Does nothing; the save screens call it when they open.
    virtual void Prepare();
    virtual double GetFixedFraction() const;
    virtual uint32_t SaveBlockSize() const;
    virtual int GetFixedCount() const;
    /// Whether the last operation succeeded.
    virtual bool IsOk() const;
    /// The ESaveError of the last operation.
    virtual int GetError() const;
    /// The space a save of this payload takes, in bytes: whole blocks of SaveBlockSize.
    virtual uint64_t SaveSpaceNeeded(uint32_t payloadSize) const;
    /// Describes the save named by SetSearchName, payload size included. kNamedSearch when it is
    /// a save, kNoSearch when it cannot be opened, is not a save or its payload cannot be reached.
    virtual int32_t GetSaveInfo(SaveInfo& out);
    /// The search by name never finds a second save: false.
    virtual bool FindNextNamedSave(int32_t search, SaveInfo& out);
    virtual void CloseNamedSearch(int32_t search);
    /// Starts listing the saves of the folder (in the host's order): describes the first and
    /// answers the search handle, or kNoSearch when the folder holds no save. Folders, files that
    /// cannot be opened and files that are not saves are skipped; the payload size is left 0.
    virtual int32_t FindFirstSave(SaveInfo& out);
    /// The next save of a search; false at the end (the handle stays open until CloseSearch).
    virtual bool FindNextSave(int32_t search, SaveInfo& out);
    /// Closes a search unless it is kNoSearch, and sets the handle to kNoSearch.
    virtual void CloseSearch(int32_t& search);
    /// Reads exactly `length` payload bytes of the named save into the buffer. The error is
    /// NotASave for a file that is not a save or whose payload cannot be reached, Failed when
    /// it cannot be opened or holds fewer payload bytes.
    [[nodiscard]] virtual bool ReadSave(std::u16string_view name, void* buffer, uint32_t length);
    /// Writes the named save: header (with this name and the description), extra block, payload.
    /// The previous save of that name stays whole until the new one is complete on disk.
    [[nodiscard]] virtual bool WriteSave(std::u16string_view name, const void* payload, uint32_t length);
    /// Not offered here: sets the error to Failed and answers false.
    virtual bool RefuseWithTwoValues(int first, int second);
    virtual bool DeleteSave(std::u16string_view name);
    /// Not offered here: sets the error to Failed and answers false.
    virtual bool RefuseOperation();
    /// Always true: every operation has finished when it returns.
    virtual bool IsOperationComplete() const;

    bool IsInitialised() const { return m_initialised; }
    /// The save folder (UTF-16); empty before a successful Initialise.
    std::u16string_view GetFolder() const;
    /// The host file a save's name stands for, as reports name it; false when it has none.
    bool GetSaveHostPath(std::u16string_view name, std::string& out) const;

private:
    /// The host path of a save's file from its name without extension; false when the storage
    /// has no folder, the name holds a separator or the path does not fit kPathUnits.
    [[nodiscard]] bool BuildSavePath(std::u16string_view name, std::string& out) const;
    /// Fills `out` from one entry of the folder listing; false when the entry is to be skipped.
    bool DescribeListedEntry(const HostFindData& entry, SaveInfo& out);

    bool m_initialised = false;
    char16_t m_folder[kPathUnits] = {};
    char16_t m_searchName[kPathUnits] = {};
    /// As long as the header's field, so a description keeps its first 1023 characters.
    char16_t m_description[SaveHeader::kTextUnits] = {};
    int m_error = ESaveError_None;
    const void* m_extraBlock = nullptr;          ///< not owned
    uint32_t m_extraBlockSize = 0;               ///< bytes
    HostFileSystem* m_files = nullptr;           ///< not owned
    std::string m_hostFolder;                    ///< the folder as the host names it (UTF-8), for paths
};
