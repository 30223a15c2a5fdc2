// SaveStorage: describing one save by name and listing the saves of the folder.
#include "core/files/SaveStorage.h"

#include "core/files/SaveHeader.h"
#include "core/files/SaveStorageText.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostFileSystem.h"

#include <cstdint>
#include <memory>

namespace
{
SaveFileTime ToSaveFileTime(const FileTimeRecord& record)
{
    SaveFileTime time;
    time.m_second = uint8_t(record.m_second);
    time.m_minute = uint8_t(record.m_minute);
    time.m_hour = uint8_t(record.m_hour);
    time.m_day = uint8_t(record.m_day);
    time.m_month = uint8_t(record.m_month);
    time.m_year = record.m_year;
    return time;
}

/// Opens a file and reads its header; false when it cannot be opened or is not a save that could
/// be loaded (CheckSaveFile). Its payload and times come back too (times left zero when the host
/// cannot tell them).
bool ReadHeaderOf(HostFileSystem& files, const std::string& path, SaveHeader& header, SavePayloadSpan& payload,
                  HostFileTimes& times)
{
    std::unique_ptr<HostFile> file = files.OpenFile(path, EOpenMode_Read);
    if (file == nullptr)
        return false;
    const uint64_t fileSize = file->GetSize();
    if (!file->GetTimes(times))
        times = HostFileTimes();
    SaveHeaderBytes bytes{};
    uint32_t got = 0;
    const bool read = file->Read(bytes.data(), SaveHeader::kSize, got);
    file->Close();
    return read && CheckSaveFile(bytes.data(), got, fileSize, header, payload) == ESaveHeaderResult_Ok;
}

void FillTexts(SaveInfo& out, std::u16string_view fileName, std::u16string_view saveName, const SaveHeader& header)
{
    CopySaveText(out.m_fileName, SaveInfo::kFileNameUnits, fileName);
    CopySaveText(out.m_saveName, SaveInfo::kSaveNameUnits, saveName);
    CopySaveText(out.m_description, SaveInfo::kDescriptionUnits, SaveHeaderText(header.m_description));
    out.m_zero = 0;
}
}  // namespace

int32_t SaveStorage::GetSaveInfo(SaveInfo& out)
{
    const std::u16string_view name = SaveFieldText(m_searchName, kPathUnits);
    std::string path;
    if (!BuildSavePath(name, path))
        return kNoSearch;
    SaveHeader header;
    HostFileTimes times;
    SavePayloadSpan payload;
    if (!ReadHeaderOf(*m_files, path, header, payload, times))
        return kNoSearch;

    FillTexts(out, name, name, header);
    out.m_payloadSize = uint32_t(payload.m_size);
    out.m_creation = ToSaveFileTime(times.m_creation);
    out.m_lastWrite = ToSaveFileTime(times.m_lastWrite);
    return kNamedSearch;
}

bool SaveStorage::FindNextNamedSave(int32_t, SaveInfo&)
{
    return false;
}

void SaveStorage::CloseNamedSearch(int32_t)
{
}

int32_t SaveStorage::FindFirstSave(SaveInfo& out)
{
    if (m_files == nullptr || m_hostFolder.empty())
        return kNoSearch;
    HostFindData entry;
    const int32_t search = m_files->FindFirst(m_hostFolder, SaveTextToUtf8(kSaveExtension), entry);
    if (search == HostFileSystem::kNoSearch)
        return kNoSearch;
    if (DescribeListedEntry(entry, out) || FindNextSave(search, out))
        return search;
    m_files->FindClose(search);
    return kNoSearch;
}

bool SaveStorage::FindNextSave(int32_t search, SaveInfo& out)
{
    if (search == kNoSearch || m_files == nullptr)
        return false;
    HostFindData entry;
    while (m_files->FindNext(search, entry))
    {
        if (DescribeListedEntry(entry, out))
            return true;
    }
    return false;
}

void SaveStorage::CloseSearch(int32_t& search)
{
    if (search != kNoSearch && m_files != nullptr)
        m_files->FindClose(search);
    search = kNoSearch;
}

bool SaveStorage::DescribeListedEntry(const HostFindData& entry, SaveInfo& out)
{
    if (entry.m_isFolder)
        return false;
    // The listing only answers names ending in the extension; the save name is what precedes it.
    const std::u16string fileName = SaveTextFromUtf8(entry.m_name);
    const size_t dot = fileName.rfind(u'.');
    if (dot == std::u16string::npos)
        return false;
    const std::u16string_view saveName = std::u16string_view(fileName).substr(0, dot);
    // The save is opened by its name, as ReadSave will open it: a file the game could not reach
    // by name (a separator in it, a path too long) is not offered.
    std::string path;
    if (!BuildSavePath(saveName, path))
        return false;
    SaveHeader header;
    SavePayloadSpan payload;
    HostFileTimes ignored;
    if (!ReadHeaderOf(*m_files, path, header, payload, ignored))
        return false;

    FillTexts(out, fileName, saveName, header);
    out.m_payloadSize = 0;
    out.m_creation = ToSaveFileTime(entry.m_times.m_creation);
    out.m_lastWrite = ToSaveFileTime(entry.m_times.m_lastWrite);
    return true;
}
