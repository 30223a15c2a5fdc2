/*
 * Hands out slot numbers for open files and routes each slot call to the device behind the number.
 * FileSlotTable makes its devices on the first open and deletes them when the last file closes, so
 * a device pointer must not be kept past Close. Calls on a slot go through Device, which answers
 * null for a bad or closed number, and the functions turn that null into their own failure
 * answers.
 */
#include "core/files/FileSlots.h"

#include "core/registry/DeleteObject.h"
#include "core/files/HostFileDevice.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "platform/host/HostClock.h"
#include "platform/PlatformBackends.h"

namespace
{
// Constant-initialised, so it is usable even from the static initialisers of other files.
constinit FileSlotTable s_table;

bool IsSlotNumber(int slot)
{
    return slot >= 0 && slot < kFileSlotCount;
}
} // namespace

FileSlotTable& FileSlotTable::Instance()
{
    return s_table;
}

bool FileSlotTable::Make()
{
    for (int slot = 0; slot < kFileSlotCount; ++slot)
    {
        m_devices[slot] = CreateObjectOfType<HostFileDevice>(EObjectType_Win32FileDevice);
        m_inUse[slot] = false;
        if (m_devices[slot] == nullptr)
        {
            // Releases the devices made so far; the slots after this one still hold null, from the
            // initialiser or the last Destroy.
            Destroy();
            return false;
        }
    }
    m_openCount = 0;
    m_made = true;
    return true;
}

void FileSlotTable::Destroy()
{
    for (int slot = 0; slot < kFileSlotCount; ++slot)
    {
        DeleteObject(m_devices[slot]);
        m_devices[slot] = nullptr;
        m_inUse[slot] = false;
    }
    m_openCount = 0;
    m_made = false;
}

int FileSlotTable::Open(const char* path, int mode)
{
    // Refused before Make, so a write request never creates the table.
    if (mode == EFileSlotMode_Write)
        return kNoFileSlot;
    if (!m_made && !Make())
        return kNoFileSlot;

    int slot = 0;
    while (slot < kFileSlotCount && m_inUse[slot])
        ++slot;
    if (slot == kFileSlotCount)
        return kNoFileSlot;
    if (!m_devices[slot]->Open(path, mode))
    {
        // The table lives only while a file is open; an open that fails leaves none behind.
        if (m_openCount == 0)
            Destroy();
        return kNoFileSlot;
    }
    m_inUse[slot] = true;
    ++m_openCount;
    return slot;
}

void FileSlotTable::Close(int slot)
{
    HostFileDevice* const device = Device(slot);
    if (device == nullptr)
        return;
    device->Close();
    m_inUse[slot] = false;
    // When the count reaches 0 the device just closed is deleted with the others, so `device` must
    // not be used after this.
    if (--m_openCount == 0)
        Destroy();
}

HostFileDevice* FileSlotTable::Device(int slot) const
{
    if (!m_made || !IsSlotNumber(slot) || !m_inUse[slot])
        return nullptr;
    return m_devices[slot];
}

int FileSlotOpen(const char* path, int mode)
{
    return FileSlotTable::Instance().Open(path, mode);
}

bool FileSlotRead(int slot, void* destination, uint32_t length, uint32_t capacity)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device != nullptr && device->Read(destination, length, capacity);
}

int32_t FileSlotSize(int slot)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device != nullptr ? device->Size() : -1;
}

int32_t FileSlotFileSize(int slot)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device != nullptr ? int32_t(device->FileSize()) : -1;
}

int32_t FileSlotSeek(int slot, int32_t position)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device != nullptr ? device->Seek(position, HostFileDevice::ESeekOrigin_Start) : -1;
}

bool FileSlotIsBusy(int slot)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device != nullptr && !device->IsComplete();
}

bool FileSlotWait(int slot)
{
    // A slot that is not open is never busy, so the loop ends at once and the answer is false.
    // While a read is pending, these polls are also what moves it forward.
    while (FileSlotIsBusy(slot))
    {
        if (PlatformBackends* const platform = GetPlatform())
            platform->GetClock().YieldThread();
    }
    return !FileSlotHasFailed(slot);
}

bool FileSlotHasFailed(int slot)
{
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    return device == nullptr || device->HasFailed();
}

void FileSlotClose(int slot)
{
    FileSlotTable::Instance().Close(slot);
}

EFileSlotRead FinishFileSlotRead(int& slot)
{
    if (FileSlotIsBusy(slot))
        return EFileSlotRead_Busy;
    // Asked before the close: afterwards the slot has no device, and FileSlotHasFailed would
    // answer true even for a good read. A slot that was not open to begin with ends up as
    // EFileSlotRead_Failed.
    const bool failed = FileSlotHasFailed(slot);
    FileSlotClose(slot);
    slot = kNoFileSlot;
    return failed ? EFileSlotRead_Failed : EFileSlotRead_Done;
}
