/*
 * Loads an emitter file in the background and keeps its two sounds looping. Load opens a file
 * slot, starts the read and queues the object; Poll finishes the read, checks the header and takes
 * a bank reference for each named sound. Update, called per frame, then starts the voices. A new
 * Load or the destructor stops the voices first and then gives the references back.
 */
#include "world/resident/SoundEmitterResource.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/JobQueue.h"
#include "sound/SoundBank.h"

#include <cstring>
#include <new>

namespace
{
constexpr float kLoopVolume = 1.0f;
constexpr float kLoopPitch = 1.0f;
} // namespace

SoundEmitterResource::~SoundEmitterResource()
{
    // The job leaves the queue and the slot is closed before FreeData, because a read still
    // running writes into m_data.
    if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
        jobs->Withdraw(this);
    if (m_fileSlot != -1)
        FileSlotClose(m_fileSlot);
    StopVoices();
    FreeData();
}

bool SoundEmitterResource::Load(const char* path)
{
    // A read under way still writes into m_data, so the buffer cannot be replaced until Poll has
    // ended it.
    if (m_reading)
        return false;
    StopVoices();
    FreeData();
    // A file that cannot be opened leaves the emitter without data; no slot is used.
    const int slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    // The slot's size is whole blocks: the buffer takes every byte the read writes, and the bytes
    // past a short file's end read as 0.
    const int32_t size = FileSlotSize(slot);
    m_data.reset(size > 0 ? new (std::nothrow) uint8_t[size] : nullptr);
    m_size = size > 0 ? uint32_t(size) : 0;
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (m_data == nullptr || jobs == nullptr || !FileSlotRead(slot, m_data.get(), uint32_t(size), uint32_t(size)))
    {
        FileSlotClose(slot);
        m_data.reset();
        return false;
    }
    // Both are set before AddJob because Poll reads them: with m_reading false it would answer
    // that the job is done.
    m_fileSlot = slot;
    m_reading = true;
    if (!jobs->AddJob(this))
    {
        Poll();
        return HasData();
    }
    return true;
}

bool SoundEmitterResource::Poll()
{
    if (!m_reading)
        return true;
    const EFileSlotRead read = FinishFileSlotRead(m_fileSlot);
    if (read == EFileSlotRead_Busy)
        return false;
    m_reading = false;
    Header header;
    // Bad data still ends the job with true; with m_data gone, HasData is false and Update does
    // nothing.
    if (read == EFileSlotRead_Failed || !ParseHeader(m_data.get(), m_size, header))
    {
        m_data.reset();
        return true;
    }
    for (int n = 0; n < 2; ++n)
    {
        m_soundIds[n] = header.m_soundIds[n];
        m_groups[n] = header.m_groups[n];
    }
    if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
    {
        // Two equal ids take two references, and FreeData gives two back.
        for (int id : m_soundIds)
            if (id != kNoSound)
                banks->AddBankRef(id);
        banks->Update();
    }
    m_referenced = true;
    return true;
}

// Bytes 0-3 hold the magic, 4-7 two 16-bit ids, 8 and 9 the groups. On a little-endian machine, 05
// 00 FF FF at byte 4 gives the ids 5 and kNoSound. On false, `out` is untouched.
bool SoundEmitterResource::ParseHeader(const uint8_t* data, size_t size, Header& out)
{
    uint32_t magic = 0;
    if (data == nullptr || size < kHeaderBytes)
        return false;
    std::memcpy(&magic, data, sizeof(magic));
    if (magic != kMagic)
        return false;
    int16_t ids[2];
    std::memcpy(ids, data + 4, sizeof(ids));
    for (int n = 0; n < 2; ++n)
    {
        out.m_soundIds[n] = ids[n] < 0 ? kNoSound : ids[n];
        out.m_groups[n] = int8_t(data[8 + n]);
    }
    return true;
}

bool SoundEmitterResource::StartLoop(SoundHandle& handle, int soundId, int group)
{
    // The emitter's sounds are the first sound of the bank its id names; the group byte belongs
    // to the sound layer's own data and does not choose the voice.
    (void)group;
    if (!handle.IsPlaying() && soundId >= 0)
        handle.Play(soundId, 0, kLoopPitch, kLoopVolume);
    return handle.IsPlaying();
}

void SoundEmitterResource::Update()
{
    if (!HasData() || m_soundIds[0] == kNoSound || m_soundIds[1] == kNoSound)
        return;
    if (m_voices[0].IsPlaying() && m_voices[1].IsPlaying())
        return;
    // StartLoop leaves a playing handle alone, so a voice that is still running is stopped too and
    // both loops start together.
    StopVoices();
    for (int n = 0; n < 2; ++n)
        StartLoop(m_voices[n], m_soundIds[n], m_groups[n]);
}

void SoundEmitterResource::StopVoices()
{
    for (SoundHandle& voice : m_voices)
        voice.Stop();
}

void SoundEmitterResource::FreeData()
{
    if (m_referenced)
    {
        if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
        {
            for (int id : m_soundIds)
                if (id != kNoSound)
                    banks->ReleaseBankRef(id);
            banks->Update();
        }
    }
    m_referenced = false;
    m_soundIds[0] = m_soundIds[1] = kNoSound;
    m_data.reset();
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SoundEmitterResource>, EService_SoundEmitterResource);
}};
