/*
 * Moves the profile's progress and garage blocks to and from named saves. Writing, loading and
 * deleting are step machines: a call does one step, and the caller repeats it until the answer is
 * no longer ESaveRun_Running. An ended machine keeps giving its final answer until ResetSteps. A
 * write sends m_payload, which CopyPayloadFrom has to fill beforehand, while a load collects its
 * bytes in m_readBuffer and hands them to the caller's destination only after they pass the
 * checks.
 */
#include "game/profile/SaveAccess.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/files/SaveStorage.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/SaveDescription.h"
#include "world/levels/LevelData.h"

#include <cstring>

namespace
{
// Returns the whole file, or an empty vector when it cannot be opened or read or has no bytes.
// Once opened, the slot is closed on success and failure alike.
std::vector<uint8_t> ReadDataFile(const char* path)
{
    std::vector<uint8_t> bytes;
    const int slot = FileSlotOpen(path, 0);
    if (slot < 0)
    {
        ReportUnopenedDataFile(path);
        return bytes;
    }
    const int32_t blocks = FileSlotSize(slot);
    const int32_t size = FileSlotFileSize(slot);
    if (blocks > 0 && size > 0)
    {
        // The buffer starts at the size FileSlotSize gives, which the read is told as its room,
        // and is cut to the file's own size after the wait.
        bytes.resize(size_t(blocks));
        if (!FileSlotRead(slot, bytes.data(), uint32_t(size), uint32_t(blocks)) || !FileSlotWait(slot))
        {
            ReportDataFile(path, std::string(), "cannot be read: saves carry no era picture");
            bytes.clear();
        }
        else
            bytes.resize(size_t(size));
    }
    FileSlotClose(slot);
    return bytes;
}
} // namespace

// The first call reads both pictures, whichever is asked for. A failed read stays empty and is not
// tried again.
const std::vector<uint8_t>& GetEraPicture(bool then)
{
    static const std::vector<uint8_t> s_now = ReadDataFile(kEraPictureNow);
    static const std::vector<uint8_t> s_then = ReadDataFile(kEraPictureThen);
    return then ? s_then : s_now;
}

// The sizes the profile reports are not used: the layout constants decide how much is copied, so
// both blocks must be at least that long.
void SaveAccess::CopyPayloadFrom(PlayerProfile& profile)
{
    uint32_t progressSize = 0;
    uint32_t garageSize = 0;
    const uint8_t* const progress = profile.GetProgressBlock(progressSize);
    const uint8_t* const garage = profile.GetGarageBlock(garageSize);
    m_payload.resize(SavePayloadLayout::kSize);
    std::memcpy(m_payload.data(), progress, ProgressLayout::kSize);
    std::memcpy(m_payload.data() + SavePayloadLayout::kGarage, garage, GarageLayout::kSize);
}

// A payload of any other size, such as the empty one after FreeBuffers, leaves the profile
// unchanged.
void SaveAccess::CopyPayloadTo(PlayerProfile& profile) const
{
    if (m_payload.size() != SavePayloadLayout::kSize)
        return;
    uint32_t size = 0;
    std::memcpy(profile.GetProgressBlock(size), m_payload.data(), ProgressLayout::kSize);
    std::memcpy(profile.GetGarageBlock(size), m_payload.data() + SavePayloadLayout::kGarage, GarageLayout::kSize);
}

void SaveAccess::FreeBuffers()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(m_payload);
    std::vector<uint8_t>().swap(m_readBuffer);
}

// Steps: 0 prepares, 1 starts the write, 2 polls it, 3 is done, 4 has failed.
ESaveRun SaveAccess::RunWrite(std::u16string_view name)
{
    if (m_storage == nullptr || m_payload.size() != SavePayloadLayout::kSize)
        return ESaveRun_Failed;
    switch (m_writeStep)
    {
    case 0:
    {
        // RunLoad computes the checksum with the stored value already in place, here the old value
        // is still there; the two agree only if that field has no influence on the result.
        StoreU32(m_payload.data(), ProgressLayout::kChecksum,
                 ComputeSavePayloadChecksum(m_payload.data(), m_payload.size()));
        // Held in a member so that the text outlives this call and is still there when the next
        // one starts the write.
        m_description = BuildSaveDescription(m_payload.data());
        m_storage->SetDescription(m_description);
        const bool then = LoadI32(m_payload.data(), ProgressLayout::kLevelIndex) != 0;
        const std::vector<uint8_t>& picture = GetEraPicture(then);
        // Without a picture the block is set to null and size 0, and the save goes ahead.
        m_storage->SetExtraBlock(picture.empty() ? nullptr : picture.data(), uint32_t(picture.size()));
        m_writeStep = 1;
        return ESaveRun_Running;
    }
    case 1:
        m_writeStep = m_storage->WriteSave(name, m_payload.data(), uint32_t(m_payload.size())) ? 2 : 4;
        return ESaveRun_Running;
    case 2:
        if (m_storage->IsOperationComplete())
            m_writeStep = m_storage->IsOk() ? 3 : 4;
        return ESaveRun_Running;
    case 3:
        return ESaveRun_Done;
    default:
        return ESaveRun_Failed;
    }
}

ESaveRun SaveAccess::EndLoad(ESaveRun result)
{
    std::vector<uint8_t>().swap(m_readBuffer);
    return result;
}

// Steps: 0 searches, 1 starts the read, 2 polls, 3 checks, 4 is done, 5 is not found or damaged, 6
// has failed. The destination must stay valid until the machine ends.
ESaveRun SaveAccess::RunLoad(std::u16string_view name, uint8_t* destination, uint32_t size)
{
    if (m_storage == nullptr)
        return ESaveRun_Failed;
    switch (m_loadStep)
    {
    case 0:
    {
        SaveInfo info;
        (void)m_storage->SetSearchName(name);
        // A search hit is not enough: the name must match exactly and the payload size must be the
        // expected one, or the answer is "not found".
        const bool found = m_storage->GetSaveInfo(info) == SaveStorage::kNamedSearch &&
                           std::u16string_view(info.m_saveName) == name && info.m_payloadSize == size;
        m_lastReadError = found ? 0 : ESaveError_NotASave;
        if (found)
            m_readBuffer.resize(size);
        m_loadStep = found ? 1 : 5;
        return ESaveRun_Running;
    }
    case 1:
        if (m_storage->ReadSave(name, m_readBuffer.data(), uint32_t(m_readBuffer.size())))
            m_loadStep = 2;
        else
        {
            m_lastReadError = m_storage->GetError();
            // Only the not-a-save error counts as a missing or damaged save; other errors end as a
            // failure.
            m_loadStep = m_lastReadError == ESaveError_NotASave ? 5 : 6;
        }
        return ESaveRun_Running;
    case 2:
        if (m_storage->IsOperationComplete())
            m_loadStep = m_storage->IsOk() ? 3 : 6;
        return ESaveRun_Running;
    case 3:
    {
        // The field check runs only after the checksum has matched.
        const bool sound = LoadU32(m_readBuffer.data(), ProgressLayout::kChecksum) ==
                               ComputeSavePayloadChecksum(m_readBuffer.data(), m_readBuffer.size()) &&
                           CheckSavePayload(m_readBuffer.data(), m_readBuffer.size(),
                                            m_levelCount >= 0 ? m_levelCount : LevelData::Get().GetLevelCount()) ==
                               ESavePayloadCheck_Ok;
        if (sound)
            std::memcpy(destination, m_readBuffer.data(), m_readBuffer.size());
        m_loadStep = sound ? 4 : 5;
        return ESaveRun_Running;
    }
    case 4:
        return EndLoad(ESaveRun_Done);
    case 5:
        return EndLoad(ESaveRun_NotFoundOrDamaged);
    default:
        return EndLoad(ESaveRun_Failed);
    }
}

// There is no separate answer for a missing save: a delete that cannot start and one that ends
// badly both give ESaveRun_Failed.
ESaveRun SaveAccess::RunDelete(std::u16string_view name)
{
    if (m_storage == nullptr)
        return ESaveRun_Failed;
    switch (m_deleteStep)
    {
    case 0:
        m_deleteStep = m_storage->DeleteSave(name) ? 1 : 3;
        return ESaveRun_Running;
    case 1:
        if (m_storage->IsOperationComplete())
            m_deleteStep = m_storage->IsOk() ? 2 : 3;
        return ESaveRun_Running;
    case 2:
        return ESaveRun_Done;
    default:
        return ESaveRun_Failed;
    }
}
