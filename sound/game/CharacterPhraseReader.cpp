/*
 * Reads phrase images from disk through one file slot and one buffer, so a single phrase is in
 * flight at a time. Open loads the tables with blocking reads. After that StartRead issues a seek,
 * repeated Poll calls move on to the read and its end, and the caller takes the bytes from
 * GetPhrase and calls Release, without which no further read can start. Seeks go to multiples of
 * 2048 bytes, and m_lead remembers how far into the first block the phrase begins.
 */
#include "sound/game/CharacterPhraseReader.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kBlock = 2048;

uint32_t RoundUp(uint64_t bytes)
{
    return uint32_t((bytes + kBlock - 1) / kBlock * kBlock);
}
} // namespace

CharacterPhraseReader::~CharacterPhraseReader()
{
    Close();
}

void CharacterPhraseReader::Open(const char* path)
{
    Close();
    if (!LoadTables(path))
    {
        // Drops whatever the failed load left behind, an open slot included; the state stays not
        // loaded.
        Close();
        return;
    }
    m_state = EState_Idle;
}

bool CharacterPhraseReader::LoadTables(const char* path)
{
    if (path == nullptr)
        return false;
    m_fileSlot = FileSlotOpen(path, EFileSlotMode_Read);
    if (m_fileSlot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    const auto fileSize = uint32_t(FileSlotFileSize(m_fileSlot));
    const auto report = [path](const char* reason) {
        ReportDataFile(path, std::string(), reason);
        return false;
    };
    uint8_t header[CharacterPhraseTable::kHeaderBytes] = {};
    if (fileSize < CharacterPhraseTable::kHeaderBytes || !ReadNow(0, header, sizeof(header)))
        return report("not a phrase file (no CS12 header)");
    if (const char* reason = m_table.ReadHeader(header, fileSize))
        return report(reason);
    std::vector<uint8_t> index(m_table.GetIndexBytes());
    if (!ReadNow(m_table.GetIndexOffset(), index.data(), uint32_t(index.size())))
        return report("its index block cannot be read");
    if (const char* reason = m_table.ReadIndex(index.data(), uint32_t(index.size())))
        return report(reason);
    uint8_t page[CharacterPhraseTable::kPageBytes];
    for (uint32_t n = 0; n < m_table.GetPageCount(); ++n)
    {
        const uint32_t offset = m_table.GetPageOffset(n);
        if (uint64_t(offset) + sizeof(page) > fileSize || !ReadNow(offset, page, sizeof(page)))
            return report("a page of phrase offsets lies past its end");
        m_table.SetPage(n, page);
    }
    if (const char* reason = m_table.CheckPhrases(fileSize))
        return report(reason);
    // Room for a phrase starting anywhere in its first block.
    m_capacity = RoundUp(uint64_t(kBlock) + m_table.GetPhraseBytes());
    m_buffer.reset(new (std::nothrow) uint8_t[m_capacity]);
    return m_buffer != nullptr;
}

bool CharacterPhraseReader::ReadNow(uint32_t offset, uint8_t* out, uint32_t length)
{
    // Offset 5000 lies 904 bytes into the block at 4096: for 100 bytes the seek goes to 4096, 1004
    // bytes are asked for, and the buffer is rounded up to 2048.
    const uint32_t lead = offset % kBlock;
    const uint32_t capacity = RoundUp(uint64_t(lead) + length);
    std::vector<uint8_t> blocks(capacity);
    if (FileSlotSeek(m_fileSlot, int32_t(offset - lead)) < 0 ||
        !FileSlotRead(m_fileSlot, blocks.data(), lead + length, capacity) || !FileSlotWait(m_fileSlot))
        return false;
    std::memcpy(out, blocks.data() + lead, length);
    return true;
}

void CharacterPhraseReader::Close()
{
    // The slot is closed before the buffer is freed, since a read under way still writes into that
    // buffer.
    if (m_fileSlot != kNoFileSlot)
        FileSlotClose(m_fileSlot);
    m_fileSlot = kNoFileSlot;
    m_buffer.reset();
    m_capacity = 0;
    m_state = EState_NotLoaded;
}

bool CharacterPhraseReader::StartRead(int32_t voiceType, int32_t category, int32_t phrase)
{
    uint32_t offset = 0;
    if (m_state != EState_Idle || !m_table.FindPhrase(voiceType, category, phrase, offset))
        return false;
    m_lead = offset % kBlock;
    m_failed = false;
    // A refused seek leaves the state idle, so the caller may simply try again.
    if (FileSlotSeek(m_fileSlot, int32_t(offset - m_lead)) < 0)
        return false;
    m_state = EState_SeekIssued;
    return true;
}

bool CharacterPhraseReader::Poll()
{
    switch (m_state)
    {
    case EState_SeekIssued:
        if (FileSlotIsBusy(m_fileSlot))
            return false;
        // A refused read also ends in the done state, so the caller meets one kind of ending: Poll
        // returns true and HasFailed tells the rest.
        if (!FileSlotRead(m_fileSlot, m_buffer.get(), m_lead + m_table.GetPhraseBytes(), m_capacity))
        {
            m_failed = true;
            m_state = EState_ReadDone;
            return true;
        }
        m_state = EState_ReadIssued;
        return false;
    case EState_ReadIssued:
        if (FileSlotIsBusy(m_fileSlot))
            return false;
        m_failed = FileSlotHasFailed(m_fileSlot);
        m_state = EState_ReadDone;
        return true;
    case EState_ReadDone:
        return true;
    default:
        return false;
    }
}

void CharacterPhraseReader::Release()
{
    // Does nothing while a seek or read is under way, because the buffer is still to be filled.
    if (m_state == EState_ReadDone)
        m_state = EState_Idle;
}
