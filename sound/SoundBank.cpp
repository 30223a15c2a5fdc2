/*
 * Manages sound-bank slots by reference count and keeps their images registered with the sound
 * system. AddBankRef and ReleaseBankRef only change counts and states; Update later turns these
 * into loads and releases. A load is a job on the job queue that reads one bank through the shared
 * file slot and then registers it, while UploadBank registers a caller's image at once. A change
 * of device or audio language takes all registrations down, reopens the bank file and restores the
 * slots that were in use. Initialise must come first, since most calls refuse to work until it has
 * set m_ready.
 */
#include "sound/SoundBank.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/JobQueue.h"
#include "sound/BankImage.h"
#include "sound/SoundSystem.h"

#include <cstring>
#include <string>
#include <new>

namespace
{
constexpr uint32_t kBlockBytes = 2048;
// The counts are stored in a uint8_t, so one more reference would wrap to 0.
constexpr uint8_t kMaxRefCount = 255;

// Copied with memcpy because the address need not be aligned; the bytes are taken in the machine's
// own order.
uint32_t ReadWord(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < SoundBank::kSlotCount;
}

int CurrentAudioLanguage()
{
    const PlatformService* const platform = PlatformService::Get();
    return platform != nullptr ? platform->AudioLanguage() : 0;
}
} // namespace

SoundBank::SoundBank() : m_fileBanks(new FileBank[kSlotCount])
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // The job queue calls Poll on the record alone, so each record needs its owner and slot to
        // find its way back.
        m_fileBanks[slot].m_owner = this;
        m_fileBanks[slot].m_slot = slot;
    }
    if (GetService<SoundSystem>(EService_SoundSystem) == nullptr)
        StoreCreatedService<SoundSystem>(EService_SoundSystem);
    m_system = GetService<SoundSystem>(EService_SoundSystem);
    if (m_system != nullptr)
        (void)m_system->Start();
    m_platformTaken = true;
    m_audioLanguage = CurrentAudioLanguage();
}

SoundBank::~SoundBank()
{
    // Reset has to run first: it unregisters banks through m_system, which Shutdown clears.
    Reset();
    Shutdown();
}

bool SoundBank::Initialise(const char* path)
{
    // Stays set even if the index fails to load; file requests are then refused through
    // m_indexReady.
    m_ready = true;
    std::snprintf(m_path, sizeof(m_path), "%s", path != nullptr ? path : "");
    m_platformTaken = true;
    m_audioLanguage = CurrentAudioLanguage();
    SelectDevice();
    return LoadIndex();
}

// Tries the remembered device first, then each device from 0 up, and remembers the first one
// accepted. If none is, the device becomes -1 and the system is asked for that.
void SoundBank::SelectDevice()
{
    if (m_system == nullptr)
        return;
    if (m_system->SelectDevice(m_device, m_rate, m_eaxWanted, m_channels))
        return;
    for (int device = 0; device < m_system->GetDeviceCount(); ++device)
        if (m_system->SelectDevice(device, m_rate, m_eaxWanted, m_channels))
        {
            m_device = device;
            return;
        }
    m_device = -1;
    (void)m_system->SelectDevice(-1, m_rate, m_eaxWanted, m_channels);
}

bool SoundBank::LoadIndex()
{
    // The old index goes before the new file is opened, so a failure below leaves the object
    // without an index rather than with a stale one.
    ReleaseIndex();
    const int fileSlot = FileSlotOpen(m_path, EFileSlotMode_Read);
    if (fileSlot == kNoFileSlot)
    {
        ReportUnopenedDataFile(m_path);
        return false;
    }
    std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[kHeaderBytes]);
    const int32_t fileSize = FileSlotSize(fileSlot);
    uint32_t count = 0;
    // The order matters: the count may be read from the header only after the read has been issued
    // and waited for.
    const bool ok = header != nullptr && fileSize >= 8 &&
                    FileSlotRead(fileSlot, header.get(), kHeaderBytes, kHeaderBytes) && FileSlotWait(fileSlot) &&
                    BankImage::ReadFileCount(header.get(), count);
    if (!ok)
    {
        ReportDataFile(m_path, "", "not a sound bank file, or more banks than its header holds");
        FileSlotClose(fileSlot);
        return false;
    }
    // A bank whose span is damaged fails when it is asked for; the file is named once now.
    for (uint32_t bank = 0; bank < count; ++bank)
    {
        uint32_t start = 0;
        uint32_t end = 0;
        if (!BankImage::ReadFileSpan(header.get(), bank, uint32_t(fileSize), start, end))
        {
            ReportDataFile(m_path, "", ("bank " + std::to_string(bank) + " is reversed or past the end").c_str());
            break;
        }
    }
    // Members are set only now that every check has passed; until here the header is local and
    // frees itself on an early return.
    m_header = std::move(header);
    m_fileSlot = fileSlot;
    m_fileBankCount = count;
    m_fileSize = uint32_t(fileSize);
    m_indexSystem = m_system;
    m_indexReady = true;
    return true;
}

void SoundBank::CloseFile()
{
    if (m_fileSlot != kNoFileSlot)
        FileSlotClose(m_fileSlot);
    m_fileSlot = kNoFileSlot;
}

void SoundBank::ReleaseIndex()
{
    // Jobs use both the header and the file slot, so they must be withdrawn before either goes.
    WithdrawLoads();
    CloseFile();
    m_header.reset();
    m_fileBankCount = 0;
    m_indexReady = false;
    m_indexSystem = nullptr;
}

void SoundBank::WithdrawLoads()
{
    // A load under way is given up: its read is finished first (closing the file waits for it).
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    bool reading = false;
    // From step 2 on, a read may be writing into the bank's buffer, which is freed below. Step 1
    // has issued no read yet.
    for (int slot = 0; slot < kSlotCount; ++slot)
        reading = reading || m_fileBanks[slot].m_step >= 2;
    if (reading && m_fileSlot != kNoFileSlot)
        (void)FileSlotWait(m_fileSlot);
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        FileBank& bank = m_fileBanks[slot];
        if (bank.m_queued && jobs != nullptr)
            jobs->Withdraw(&bank);
        bank.m_queued = false;
        if (bank.m_step != 0)
        {
            // Only the record is cleared. The slot's state stays as it was, which lets
            // ReloadEverything see that the bank is still wanted.
            bank.m_step = 0;
            bank.m_ownedImage.reset();
            bank.m_image = nullptr;
            bank.m_requestCount = 0;
        }
    }
}

bool SoundBank::AddBankRef(int slot)
{
    if (!m_ready || !IsSlot(slot) || m_refCounts[slot] == kMaxRefCount)
        return false;
    // Only the first reference changes the state. A slot waiting to be freed still has its bank,
    // so it returns to Loaded without a new read.
    if (++m_refCounts[slot] == 1)
    {
        if (m_states[slot] == ESlotState_Free || m_states[slot] == ESlotState_Failed)
            m_states[slot] = ESlotState_Requested;
        else if (m_states[slot] == ESlotState_ToFree)
            m_states[slot] = ESlotState_Loaded;
    }
    return true;
}

void SoundBank::ReleaseBankRef(int slot)
{
    if (!m_ready || !IsSlot(slot) || m_refCounts[slot] == 0)
        return;
    if (--m_refCounts[slot] != 0)
        return;
    // A request not yet started, or one that failed, holds nothing and is free at once. A loaded
    // bank waits for the next Update, so a reference taken before then saves it.
    if (m_states[slot] == ESlotState_Requested || m_states[slot] == ESlotState_Failed)
        m_states[slot] = ESlotState_Free;
    else if (m_states[slot] == ESlotState_Loaded || m_states[slot] == ESlotState_Uploading)
        m_states[slot] = ESlotState_ToFree;
}

bool SoundBank::IsBankLoaded(int slot) const
{
    return m_ready && IsSlot(slot) && m_states[slot] == ESlotState_Loaded;
}

int SoundBank::GetRefCount(int slot) const
{
    return IsSlot(slot) ? m_refCounts[slot] : 0;
}

SoundBank::ESlotState SoundBank::GetState(int slot) const
{
    return IsSlot(slot) ? ESlotState(m_states[slot]) : ESlotState_Free;
}

void SoundBank::Update()
{
    if (!m_ready)
        return;
    // Releases run before requests, so banks no longer wanted are let go before new loads are
    // queued.
    ConfirmPendingUpload();
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_states[slot] == ESlotState_ToFree)
        {
            ReleaseFileBank(slot);
            m_states[slot] = ESlotState_Free;
        }
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_states[slot] == ESlotState_Requested)
            m_states[slot] = RequestFileBank(slot) ? ESlotState_Loaded : ESlotState_Failed;
}

bool SoundBank::RequestFileBank(int slot)
{
    // The slot number is also the bank's index in the file, so slots past the file's count can
    // only be filled by upload.
    if (!m_indexReady || uint32_t(slot) >= m_fileBankCount)
        return false;
    FileBank& bank = m_fileBanks[slot];
    // A bank released while loading can be asked for again before its job ends. Raising the count
    // from 0 to 1 makes the running job keep the image.
    if (bank.m_loaded || bank.m_step != 0)
    {
        ++bank.m_requestCount;
        return true;
    }
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (jobs == nullptr || !jobs->AddJob(&bank))
        return false;
    bank.m_queued = true;
    bank.m_step = 1;
    bank.m_requestCount = 1;
    return true;
}

void SoundBank::ReleaseFileBank(int slot)
{
    FileBank& bank = m_fileBanks[slot];
    if (bank.m_uploaded)
    {
        // The image is the uploader's: only the registration goes.
        if (m_system != nullptr)
            m_system->UnregisterBank(slot);
        bank = FileBank{};
        bank.m_owner = this;
        bank.m_slot = slot;
        return;
    }
    if (bank.m_step != 0)
    {
        // Still loading: the job lets the image go when it finishes.
        if (bank.m_requestCount > 0)
            --bank.m_requestCount;
        return;
    }
    if (!bank.m_loaded)
        return;
    if (bank.m_requestCount > 0 && --bank.m_requestCount > 0)
        return;
    if (m_system != nullptr)
        m_system->UnregisterBank(slot);
    // Freed only after the bank is unregistered, since the sound system was given a pointer into
    // this buffer.
    bank.m_ownedImage.reset();
    bank.m_image = nullptr;
    bank.m_loaded = false;
}

bool SoundBank::FileBank::Poll()
{
    return m_owner->RunLoad(*this);
}

// Runs one load as far as it can go without blocking. False means the file is busy and the job
// must be polled again; true means it has ended, well or badly. The cases fall through, so one
// call may take several steps.
bool SoundBank::RunLoad(FileBank& bank)
{
    const int slot = bank.m_slot;
    switch (bank.m_step)
    {
    case 1:
    {
        uint32_t start = 0;
        uint32_t end = 0;
        // A free place in the file (an empty span) loads nothing, as a damaged span does.
        if (bank.m_requestCount == 0 ||
            !BankImage::ReadFileSpan(m_header.get(), uint32_t(slot), m_fileSize, start, end) || end == start)
        {
            FinishLoad(bank);
            return true;
        }
        // Reads start at the block holding the offset: the image follows the lead-in.
        bank.m_offset = start;
        bank.m_size = end - start;
        // For start 5000 and size 3000 the lead is 904, the read begins at 4096, and the 3904
        // bytes needed round up to a capacity of 4096.
        bank.m_lead = start % kBlockBytes;
        const uint32_t capacity = (bank.m_lead + bank.m_size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        bank.m_ownedImage.reset(new (std::nothrow) uint8_t[capacity]);
        const int32_t blockStart = int32_t(start - bank.m_lead);
        if (bank.m_ownedImage == nullptr || FileSlotSeek(m_fileSlot, blockStart) != blockStart)
        {
            FinishLoad(bank);
            return true;
        }
        bank.m_step = 2;
        [[fallthrough]];
    }
    case 2:
    {
        // All loads share one file slot, so another operation on it may still be running.
        if (FileSlotIsBusy(m_fileSlot))
            return false;
        const uint32_t length = bank.m_lead + bank.m_size;
        const uint32_t capacity = (length + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        if (!FileSlotRead(m_fileSlot, bank.m_ownedImage.get(), length, capacity))
        {
            FinishLoad(bank);
            return true;
        }
        bank.m_step = 3;
        [[fallthrough]];
    }
    case 3:
        if (FileSlotIsBusy(m_fileSlot))
            return false;
        if (FileSlotHasFailed(m_fileSlot))
        {
            FinishLoad(bank);
            return true;
        }
        bank.m_step = 4;
        [[fallthrough]];
    case 4:
        bank.m_image = bank.m_ownedImage.get() + bank.m_lead;
        // The count is checked again because the bank may have been released during the read. It
        // then stays unloaded and FinishLoad frees the image.
        bank.m_loaded = bank.m_requestCount > 0 && m_system != nullptr &&
                        m_system->RegisterBank(slot, bank.m_image, bank.m_size);
        FinishLoad(bank);
        return true;
    default:
        FinishLoad(bank);
        return true;
    }
}

void SoundBank::FinishLoad(FileBank& bank)
{
    bank.m_step = 0;
    bank.m_queued = false;
    if (!bank.m_loaded)
    {
        bank.m_ownedImage.reset();
        bank.m_image = nullptr;
        bank.m_size = 0;
        bank.m_requestCount = 0;
        // Nothing registered: a slot still wanted has failed.
        if (m_states[bank.m_slot] == ESlotState_Loaded)
            m_states[bank.m_slot] = ESlotState_Failed;
    }
}

bool SoundBank::UploadBank(int unused, int slot, const uint8_t* image, uint32_t size)
{
    (void)unused;
    ConfirmPendingUpload();
    if (!m_ready || !IsSlot(slot))
        return false;
    // A slot in use just gains a reference: the image passed in is ignored, even if it differs
    // from the one held.
    if (m_refCounts[slot] > 0)
    {
        if (m_refCounts[slot] == kMaxRefCount)
            return false;
        ++m_refCounts[slot];
        return true;
    }
    // The size test must stand before ReadWord, which reads bytes 4 to 7. A slot whose file bank
    // is loading or not yet released is refused as well.
    if (image == nullptr || size < 16 || ReadWord(image + 4) == 0 || !m_indexReady || m_system == nullptr ||
        m_fileBanks[slot].m_step != 0 || m_fileBanks[slot].m_loaded)
        return false;
    // Registered before any field changes, so a refusal leaves the slot as it was.
    if (!m_system->RegisterBank(slot, image, size))
        return false;
    FileBank& bank = m_fileBanks[slot];
    bank.m_image = image;
    bank.m_size = size;
    bank.m_loaded = true;
    bank.m_uploaded = true;
    bank.m_requestCount = 1;
    m_refCounts[slot] = 1;
    m_states[slot] = ESlotState_Uploading;
    m_pendingUpload = slot;
    return true;
}

void SoundBank::ConfirmPendingUpload()
{
    // The state is tested again because the slot may have been released since the upload. Only one
    // upload is pending at a time, as UploadBank confirms the previous one first.
    if (m_pendingUpload >= 0 && m_states[m_pendingUpload] == ESlotState_Uploading)
        m_states[m_pendingUpload] = ESlotState_Loaded;
    m_pendingUpload = -1;
}

// The result only tells whether the object is ready: a slot that is out of range or not uploading
// also gives true.
bool SoundBank::MarkBankLoaded(int slot)
{
    if (!m_ready)
        return false;
    if (IsSlot(slot) && m_states[slot] == ESlotState_Uploading)
    {
        m_states[slot] = ESlotState_Loaded;
        m_pendingUpload = -1;
    }
    return true;
}

// Unlike ReleaseBankRef, this lets the bank go at once when the last reference drops, without
// waiting for Update.
void SoundBank::UnloadBank(int slot)
{
    ConfirmPendingUpload();
    if (!IsSlot(slot) || m_refCounts[slot] == 0)
        return;
    if (--m_refCounts[slot] != 0 || !m_indexReady)
        return;
    FileBank& bank = m_fileBanks[slot];
    // The record may be replaced only when no load is running, because the job's progress and read
    // buffer live in it.
    if (bank.m_uploaded || bank.m_step == 0)
    {
        if (m_system != nullptr)
            m_system->UnregisterBank(slot);
        bank = FileBank{};
        bank.m_owner = this;
        bank.m_slot = slot;
    }
    else
        bank.m_requestCount = 0;   // the load under way lets its image go
    m_states[slot] = ESlotState_Free;
}

// Sets no memory aside, since uploaded images stay with their owners. The handle is always 0, and
// the one effect is to confirm the pending upload.
int SoundBank::AllocateBankMemory(uint32_t size)
{
    (void)size;
    ConfirmPendingUpload();
    return 0;
}

void SoundBank::FreeBankMemory(int handle)
{
    (void)handle;
    ConfirmPendingUpload();
}

bool SoundBank::ApplyDeviceSettings(int device, uint32_t rate, bool eaxWanted, int channels)
{
    const int language = CurrentAudioLanguage();
    // Unchanged settings return early, which avoids stopping all sounds and reading every bank
    // again. Language counts as a setting here, since a new one also needs the file reopened.
    if (device == m_device && rate == m_rate && eaxWanted == m_eaxWanted && channels == m_channels &&
        language == m_audioLanguage)
        return true;
    if (device < -1)
        return false;
    m_device = device;
    m_rate = rate;
    m_eaxWanted = eaxWanted;
    m_channels = channels;
    m_audioLanguage = language;
    // Before Initialise the settings are only remembered; its SelectDevice call uses them.
    if (!m_ready || m_system == nullptr)
        return true;
    UnloadEverything();
    const bool selected = m_system->SelectDevice(device, rate, eaxWanted, channels);
    ReloadEverything();
    return selected;
}

void SoundBank::UnloadEverything()
{
    ConfirmPendingUpload();
    if (m_system != nullptr)
        m_system->StopAllVoices();
    // Carries out waiting releases and turns waiting requests into queued loads marked Loaded.
    // WithdrawLoads then cancels those loads but keeps the mark, so ReloadEverything asks for them
    // again.
    Update();
    WithdrawLoads();
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        FileBank& bank = m_fileBanks[slot];
        if (!bank.m_loaded)
            continue;
        if (m_system != nullptr)
            m_system->UnregisterBank(slot);
        // An uploaded bank keeps its image pointer, size and loaded flag, which ReloadEverything
        // needs to register it again.
        if (!bank.m_uploaded)
        {
            // Asked for again from the (possibly other language's) file when reloading.
            bank.m_ownedImage.reset();
            bank.m_image = nullptr;
            bank.m_loaded = false;
            bank.m_requestCount = 0;
        }
    }
    ReleaseIndex();
}

void SoundBank::ReloadEverything()
{
    (void)LoadIndex();
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        FileBank& bank = m_fileBanks[slot];
        if (bank.m_uploaded)
        {
            // An uploaded image stays its owner's: register it again with the new device.
            if (m_system == nullptr || !m_system->RegisterBank(slot, bank.m_image, bank.m_size))
                m_states[slot] = ESlotState_Failed;
            continue;
        }
        // The states kept through the unload tell which banks to fetch. If the index did not load,
        // each request fails and these slots become Failed.
        if (m_states[slot] == ESlotState_Loaded && !RequestFileBank(slot))
            m_states[slot] = ESlotState_Failed;
    }
}

void SoundBank::Reset()
{
    if (m_ready)
        Update();
    WithdrawLoads();
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        FileBank& bank = m_fileBanks[slot];
        if (bank.m_loaded && m_system != nullptr)
            m_system->UnregisterBank(slot);
        // Records may be replaced only after WithdrawLoads, as the job queue holds pointers to
        // them until then.
        bank = FileBank{};
        bank.m_owner = this;
        bank.m_slot = slot;
    }
    ReleaseIndex();
    m_platformTaken = false;
    std::memset(m_refCounts, 0, sizeof(m_refCounts));
    // Zero is ESlotState_Free, so this frees every slot.
    std::memset(m_states, 0, sizeof(m_states));
    m_pendingUpload = -1;
    m_ready = false;
}

void SoundBank::Shutdown()
{
    if (m_system == nullptr)
        return;
    // The service is stopped and destroyed only if it is still the one this object uses; otherwise
    // just the pointer is dropped.
    if (GetService<SoundSystem>(EService_SoundSystem) == m_system)
    {
        m_system->Stop();
        DestroyService<SoundSystem>(EService_SoundSystem);
    }
    m_system = nullptr;
}

// Registers the functions that create both services during static initialisation; neither object
// is built here.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SoundBank>, EService_SoundBank);
    RegisterService(&CreateOnHeap<SoundSystem>, EService_SoundSystem);
}};
