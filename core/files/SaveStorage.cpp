/*
 * Carries out save reads, writes and deletes through a HostFileSystem, turning each save name into
 * a path with BuildSavePath, where names are checked. Initialise has to succeed first, because it
 * sets the folder that BuildSavePath needs. ReadSave, WriteSave, DeleteSave and the two refusing
 * operations record their outcome in m_error, which IsOk and GetError report until the next of
 * them runs. The description and the extra block are set beforehand and go into each later
 * WriteSave.
 */
#include "core/files/SaveStorage.h"

#include "core/registry/ObjectCreators.h"
#include "core/files/SaveHeader.h"
#include "core/files/SaveStorageText.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostFileSystem.h"
#include "platform/PlatformBackends.h"
#include "platform/files/SafeFileWriter.h"

#include <memory>

namespace
{
/// Separators a save name may not hold: either would make it name a file in another folder.
constexpr std::u16string_view kPathSeparators = u"\\/";
}  // namespace

bool SaveStorage::Initialise(int)
{
    // A file system passed to the constructor is kept; only a default-made storage asks the
    // platform.
    if (m_files == nullptr)
    {
        PlatformBackends* const platform = GetPlatform();
        if (platform == nullptr)
            return false;
        m_files = &platform->GetFileSystem();
    }
    std::string documents;
    if (!m_files->GetDocumentsFolder(documents))
        return false;
    const std::string hostFolder = documents + "\\" + kSaveFolderName;
    const std::u16string folder = SaveTextFromUtf8(hostFolder);
    // CopySaveText would cut a longer folder to 259 units, and GetFolder, whose size BuildSavePath
    // counts, would then differ from m_hostFolder.
    if (folder.size() >= size_t(kPathUnits))
        return false;
    if (m_files->CreateDirectoryTree(hostFolder) == ECreateDirectoryResult_Failed)
        return false;

    // Apart from m_files, nothing is stored until the checks have passed, so after a failed first
    // call m_hostFolder is still empty and BuildSavePath refuses each name.
    CopySaveText(m_folder, kPathUnits, folder);
    m_hostFolder = hostFolder;
    CopySaveText(m_description, SaveHeader::kTextUnits, u"");
    m_extraBlock = nullptr;
    m_extraBlockSize = 0;
    m_initialised = true;
    return true;
}

void SaveStorage::Shutdown()
{
    m_initialised = false;
}

void SaveStorage::Update()
{
}

bool SaveStorage::SetSearchName(std::u16string_view name)
{
    CopySaveText(m_searchName, kPathUnits, name);
    return true;
}

void SaveStorage::SetUnusedValue(int)
{
}

void SaveStorage::SetDescription(std::u16string_view text)
{
    CopySaveText(m_description, SaveHeader::kTextUnits, text);
}

void SaveStorage::SetExtraBlock(const void* block, uint32_t size)
{
    // Only the pointer is stored; later WriteSave calls read through it until another call
    // replaces it or Initialise clears it.
    m_extraBlock = block;
    m_extraBlockSize = size;
}

bool SaveStorage::IsBusy() const
{
    return false;
}

bool SaveStorage::GetFixedFlag1() const
{
    return true;
}

bool SaveStorage::GetFixedFlag2() const
{
    return true;
}

bool SaveStorage::GetFixedFlag3() const
{
    return false;
}

void SaveStorage::Prepare()
{
}

double SaveStorage::GetFixedFraction() const
{
    return 0.0;
}

uint32_t SaveStorage::SaveBlockSize() const
{
    return kSaveBlockSize;
}

int SaveStorage::GetFixedCount() const
{
    return kFixedCount;
}

bool SaveStorage::IsOk() const
{
    return m_error == ESaveError_None;
}

int SaveStorage::GetError() const
{
    return m_error;
}

uint64_t SaveStorage::SaveSpaceNeeded(uint32_t payloadSize) const
{
    // In 64 bits, so that a payload near 4 GiB does not wrap to a small figure.
    const uint64_t block = SaveBlockSize();
    // The division drops the remainder, so adding one block first rounds up: payload 1000 gives
    // 10259 / 1024 = 10 blocks, or 10240 bytes. A sum that is already a multiple gains a whole
    // block: payload 981 makes 9216 with the overhead and also gives 10240.
    return (block + payloadSize + kSaveSpaceOverhead) / block * block;
}

bool SaveStorage::ReadSave(std::u16string_view name, void* buffer, uint32_t length)
{
    // Set first, so that the early returns and a failed header read report Failed.
    m_error = ESaveError_Failed;
    std::string path;
    if ((buffer == nullptr && length > 0) || !BuildSavePath(name, path))
        return false;
    std::unique_ptr<HostFile> file = m_files->OpenFile(path, EOpenMode_Read);
    if (file == nullptr)
        return false;

    SaveHeaderBytes bytes{};
    uint32_t got = 0;
    if (file->Read(bytes.data(), SaveHeader::kSize, got))
    {
        SaveHeader header;
        SavePayloadSpan payload;
        if (CheckSaveFile(bytes.data(), got, file->GetSize(), header, payload) != ESaveHeaderResult_Ok ||
            !file->SetPosition(payload.m_offset))
        {
            m_error = ESaveError_NotASave;
        }
        else if (file->Read(buffer, length, got) && got == length)
        {
            // A file with more payload than length also succeeds, since the read asks for length
            // bytes and no more.
            m_error = ESaveError_None;
        }
    }
    file->Close();
    return m_error == ESaveError_None;
}

bool SaveStorage::WriteSave(std::u16string_view name, const void* payload, uint32_t length)
{
    m_error = ESaveError_Failed;
    std::string path;
    if ((payload == nullptr && length > 0) || (m_extraBlock == nullptr && m_extraBlockSize > 0) ||
        !BuildSavePath(name, path))
        return false;

    // The name is cut at its first zero just as BuildSavePath cuts it, so the header and the file
    // name agree.
    const SaveHeaderBytes header =
        BuildSaveHeader(SaveTextUntilTerminator(name), SaveFieldText(m_description, SaveHeader::kTextUnits), m_extraBlockSize);
    // An unfinished write is abandoned by the writer's destructor, which leaves the old save as it was.
    SafeFileWriter writer(*m_files);
    if (!writer.Begin(path) || !writer.Write(header.data(), SaveHeader::kSize))
        return false;
    if (m_extraBlockSize > 0 && !writer.Write(m_extraBlock, m_extraBlockSize))
        return false;
    if (length > 0 && !writer.Write(payload, length))
        return false;
    if (!writer.Commit())
        return false;
    m_error = ESaveError_None;
    return true;
}

bool SaveStorage::RefuseWithTwoValues(int, int)
{
    m_error = ESaveError_Failed;
    return false;
}

bool SaveStorage::DeleteSave(std::u16string_view name)
{
    std::string path;
    // The && short-circuits, so a refused name never reaches DeleteFile with an empty path.
    m_error = BuildSavePath(name, path) && m_files->DeleteFile(path) ? ESaveError_None : ESaveError_Failed;
    return m_error == ESaveError_None;
}

bool SaveStorage::RefuseOperation()
{
    m_error = ESaveError_Failed;
    return false;
}

bool SaveStorage::IsOperationComplete() const
{
    return true;
}

std::u16string_view SaveStorage::GetFolder() const
{
    return SaveFieldText(m_folder, kPathUnits);
}

bool SaveStorage::GetSaveHostPath(std::u16string_view name, std::string& out) const
{
    std::string path;
    return BuildSavePath(name, path) && m_files->ToHostPath(path, out);
}

bool SaveStorage::BuildSavePath(std::u16string_view name, std::string& out) const
{
    // Cut before the separator check, so that only the part that ends up in the path is judged.
    name = SaveTextUntilTerminator(name);
    if (m_files == nullptr || m_hostFolder.empty() || name.find_first_of(kPathSeparators) != std::u16string_view::npos)
        return false;
    // Folder, separator, name, dot, extension and the terminator must fit, as on the platforms
    // whose path limit the format was made for; a longer path is refused rather than cut, which
    // would name a different file.
    const size_t units = GetFolder().size() + 1 + name.size() + 1 + kSaveExtension.size() + 1;
    // The fixed parts take 10 units, so a folder of 40 units leaves room for names of up to 210.
    if (units > size_t(kPathUnits))
        return false;
    out = m_hostFolder + "\\" + SaveTextToUtf8(name) + "." + SaveTextToUtf8(kSaveExtension);
    return true;
}

// Only the creator's address is passed on, so registering makes no SaveStorage by itself.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SaveStorage>, EService_SaveStorage);
}};
