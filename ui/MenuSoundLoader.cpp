/*
 * Loads the menu sound header through a queued read and plays its sounds on whatever output is
 * set. LoadFile opens the slot, starts the read and queues this object as a job; PollJob waits for
 * the read, passes the bytes to TakeFile and frees the buffer. A non-null m_buffer marks a read in
 * progress. The bank reference needs both an output and a parsed header, so SetOutput and TakeFile
 * each release the old hold and try a new one, in whichever order they come.
 */
#include "ui/MenuSoundLoader.h"

#include "core/app/application/DevReport.h"
#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/files/HostFileDevice.h"
#include "core/registry/ServiceTable.h"
#include "core/time/JobQueue.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <new>

bool ParseMenuSoundHeader(const uint8_t* data, size_t size, MenuSoundHeader& out)
{
    // Resetting first leaves every early return with a silent header: slot and sounds all -1.
    out = MenuSoundHeader{};
    if (data == nullptr || size < MenuSoundHeader::kBytes)
        return false;
    uint32_t magic = 0;
    std::memcpy(&magic, data, 4);
    if (magic != MenuSoundHeader::kMagic)
        return false;
    // The slot is bytes 4 and 5, the sounds bytes 6 to 8; bytes 9 to 11 must be present but are
    // not read.
    std::memcpy(&out.m_bankSlot, data + 4, 2);
    std::memcpy(out.m_sounds, data + 6, 3);
    return true;
}

MenuSoundLoader::~MenuSoundLoader()
{
    if (m_output != nullptr)
    {
        for (int i = 0; i < kVoices; ++i)
        {
            if (m_oneShots[i] >= 0)
                m_output->Stop(m_oneShots[i]);
            if (m_loops[i] >= 0)
                m_output->Stop(m_loops[i]);
        }
    }
    ReleaseBank();
    if (m_buffer != nullptr)
    {
        FileSlotClose(m_fileSlot);
        std::free(m_buffer);
    }
}

void MenuSoundLoader::SetOutput(MenuSoundOutput* output)
{
    // The reference must go back to the output that gave it, so this comes before m_output
    // changes.
    ReleaseBank();
    m_output = output;
    HoldBank();
}

void MenuSoundLoader::HoldBank()
{
    if (m_output == nullptr || m_header.m_bankSlot < 0)
        return;
    m_holdsBank = m_output->AddBankRef(m_header.m_bankSlot);
    if (!m_holdsBank)
    {
        TAMSOL_DEV_REPORT("the menu sound bank slot %d holds no bank; the menus are silent\n", m_header.m_bankSlot);
        // A refused slot is forgotten, which makes PlaySound return early; a later SetOutput will
        // not retry it until a file is taken again.
        m_header.m_bankSlot = -1;
    }
}

void MenuSoundLoader::ReleaseBank()
{
    if (m_holdsBank && m_output != nullptr)
        m_output->ReleaseBankRef(m_header.m_bankSlot);
    m_holdsBank = false;
}

int MenuSoundLoader::LoadFile(const char* path)
{
    // ReleaseBank needs the old slot number, so it runs before the header is reset.
    ReleaseBank();
    m_header = MenuSoundHeader{};
    if (m_buffer != nullptr)
        return 0;    // a read is still under way
    std::snprintf(m_path, sizeof(m_path), "%s", path);
    const int slot = FileSlotOpen(path, 0);
    if (slot < 0)
    {
        ReportUnopenedDataFile(path);
        return -1;
    }
    const int32_t blocks = FileSlotSize(slot);
    HostFileDevice* const device = FileSlotTable::Instance().Device(slot);
    m_fileBytes = device != nullptr ? device->FileSize() : 0;
    if (blocks <= 0 || m_fileBytes == 0)
    {
        ReportDataFile(path, std::string(), "empty: the menus are silent");
        FileSlotClose(slot);
        return 0;
    }
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 rounds up to 128.
    m_buffer = static_cast<uint8_t*>(std::aligned_alloc(64, (uint32_t(blocks) + 63) & ~63u));
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    if (m_buffer == nullptr || !FileSlotRead(slot, m_buffer, uint32_t(blocks), uint32_t(blocks)) || jobs == nullptr ||
        !jobs->AddCallJob(this, 0))
    {
        // The read may already be writing into the buffer when queuing the job fails, so it must
        // end before the buffer is freed.
        if (m_buffer != nullptr)
            FileSlotWait(slot);
        std::free(m_buffer);
        m_buffer = nullptr;
        FileSlotClose(slot);
        return 0;
    }
    m_fileSlot = slot;
    return slot;
}

bool MenuSoundLoader::PollJob(uint32_t /*argument*/)
{
    if (m_buffer == nullptr)
        return true;
    if (FileSlotIsBusy(m_fileSlot))
        return false;
    // Null data fails the parse, so a failed read ends with a silent header and a report.
    if (FileSlotHasFailed(m_fileSlot))
        TakeFile(nullptr, 0);
    else
        TakeFile(m_buffer, m_fileBytes);
    FileSlotClose(m_fileSlot);
    m_fileSlot = -1;
    std::free(m_buffer);
    m_buffer = nullptr;
    return true;
}

void MenuSoundLoader::TakeFile(const uint8_t* data, size_t size)
{
    ReleaseBank();
    if (!ParseMenuSoundHeader(data, size, m_header))
    {
        const char* const reason = "not an \"MS30\" file of 12 bytes or more: the menus are silent";
        if (m_path[0] != '\0')
            ReportDataFile(m_path, std::string(), reason);
        else
            TAMSOL_DEV_REPORT("the menu sound file is %s\n", reason);
    }
    HoldBank();
}

void MenuSoundLoader::PlaySound(int index, bool loop)
{
    if (index < 0 || index > 2 || m_output == nullptr || m_header.m_bankSlot < 0 || m_header.m_sounds[index] < 0)
        return;
    int* const voices = loop ? m_loops : m_oneShots;
    for (int i = 0; i < kVoices; ++i)
    {
        // A voice is reusable when it was never started, got -1 from Play, or has finished. With
        // all five still playing, the request is dropped.
        if (voices[i] < 0 || !m_output->IsPlaying(voices[i]))
        {
            voices[i] = m_output->Play(m_header.m_bankSlot, m_header.m_sounds[index], loop);
            return;
        }
    }
}
