/*
 * Loads a vehicle sound file and supplies the parameter block for a model. Load opens the file and
 * starts the read; Poll, run as a job or called directly when none was queued, checks the image,
 * takes references on its banks and sets the default block. Release undoes this but leaves the
 * registered blocks, which therefore survive a reload. The static registration at the end lets
 * vehicle definitions find their blocks through the service.
 */
#include "sound/vehicle/VehicleSoundParams.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"
#include "core/registry/StaticRegistration.h"
#include "sound/SoundBank.h"
#include "sound/SoundFileRead.h"
#include "vehicles/VehicleSoundParamView.h"

#include <new>

VehicleSoundParams::~VehicleSoundParams()
{
    Release();
}

void VehicleSoundParams::Release()
{
    // The read fills m_image, so it has to be ended before that buffer is freed below.
    EndSoundFileRead(this, m_queued, m_fileSlot);
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    for (int n = 0; n < m_takenCount && banks != nullptr; ++n)
        banks->ReleaseBankRef(m_taken[n]);
    m_takenCount = 0;
    m_default = VehicleSoundParamBlock{};
    m_image.reset();
    m_imageSize = 0;
}

bool VehicleSoundParams::Load(const char* path)
{
    Release();
    m_path = path != nullptr ? path : "";
    if (path == nullptr)
        return false;
    const int slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    const int32_t size = FileSlotSize(slot);
    const int32_t fileSize = FileSlotFileSize(slot);
    m_image.reset(size > 0 && fileSize > 0 ? new (std::nothrow) uint8_t[uint32_t(size)] : nullptr);
    if (m_image == nullptr || !FileSlotRead(slot, m_image.get(), uint32_t(size), uint32_t(size)))
    {
        ReportDataFile(path, std::string(), fileSize > 0 ? "cannot be read" : "empty");
        FileSlotClose(slot);
        m_image.reset();
        return false;
    }
    m_imageSize = uint32_t(fileSize);
    m_fileSlot = slot;
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    m_queued = jobs != nullptr && jobs->AddJob(this);
    if (!m_queued)
    {
        // With no job queued, the load is waited for and finished here. Load still returns true if
        // Poll then rejects the file; IsLoaded tells the difference.
        FileSlotWait(slot);
        (void)Poll();
    }
    return true;
}

// False means the read is still busy. True means finished, even for a damaged file, which takes no
// banks and leaves the default block unset.
bool VehicleSoundParams::Poll()
{
    if (m_fileSlot != kNoFileSlot && FileSlotIsBusy(m_fileSlot))
        return false;
    m_queued = false;
    const bool failed = m_fileSlot != kNoFileSlot && FileSlotHasFailed(m_fileSlot);
    if (m_fileSlot != kNoFileSlot)
        FileSlotClose(m_fileSlot);
    m_fileSlot = kNoFileSlot;
    VehicleSoundFile file;
    const char* const damage = failed ? "cannot be read" : file.Read(m_image.get(), m_imageSize);
    if (damage != nullptr)
    {
        ReportDataFile(m_path.c_str(), std::string(), damage);
        m_image.reset();
        m_imageSize = 0;
        return true;
    }
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    // Only banks whose reference was granted are recorded, so Release gives back exactly those.
    // VehicleSoundFile::Read caps the list at the size of m_taken.
    for (uint32_t n = 0; n < file.m_bankCount && banks != nullptr; ++n)
        if (banks->AddBankRef(file.m_banks[n]))
            m_taken[m_takenCount++] = file.m_banks[n];
    m_default = VehicleSoundParamBlock(file.m_defaultBlock);
    return true;
}

bool VehicleSoundParams::Register(const uint8_t* block)
{
    if (block == nullptr || m_registeredCount >= kMaxRegistered)
        return false;
    m_registered[m_registeredCount++] = VehicleSoundParamBlock(block);
    return true;
}

void VehicleSoundParams::Unregister(const uint8_t* block)
{
    for (int n = 0; n < m_registeredCount; ++n)
        if (m_registered[n].GetBytes() == block)
        {
            // Closes the gap without reordering, since Find returns the first match when two
            // blocks share a model id.
            for (int k = n + 1; k < m_registeredCount; ++k)
                m_registered[k - 1] = m_registered[k];
            m_registered[--m_registeredCount] = VehicleSoundParamBlock{};
            return;
        }
}

static const StaticRegistration s_registration{[] {
    // A definition's sound view binds to the level's parameter block of its model.
    VehicleSoundParamView::SetBlockFinder([](uint32_t modelId) -> const uint8_t* {
        const auto* params = GetService<VehicleSoundParams>(EService_VehicleSoundParams);
        return params != nullptr ? params->Find(modelId).GetBytes() : nullptr;
    });
}};
