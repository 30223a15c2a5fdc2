#include "sound/music/MusicFile.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "sound/music/ImaAdpcm.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t Word(const uint8_t* header, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, header + offset, 4);
    return value;
}

/// At most an hour of CD-rate stereo in a quarter.
constexpr uint64_t kMaxQuarterBytes = 64u << 20;
} // namespace

const char* MusicFileHeader::Read(const uint8_t* header, uint32_t headerSize, uint64_t fileSize)
{
    *this = MusicFileHeader{};
    if (header == nullptr || headerSize < kBytes || fileSize < kBytes)
        return "shorter than its 2048-byte header";
    if (Word(header, 0) != kMagic)
        return "not a music file (no \"XA30\" at its start)";
    m_seconds = Word(header, 4);
    m_rate = Word(header, 8);
    m_codec = Word(header, 12);
    m_dataStart = Word(header, 16);
    m_dataLength = Word(header, 24);
    m_bytesPerRead = Word(header, 32);
    m_blockBytes = Word(header, 36);
    if (m_seconds == 0 || m_rate == 0 || m_bytesPerRead == 0)
        return "no seconds, rate or bytes per read";
    if (uint64_t(m_seconds) * m_rate * 4 > kMaxQuarterBytes)
        return "quarters too long";
    if (uint64_t(m_dataStart) + m_dataLength > fileSize || m_dataStart < kBytes)
        return "its data lies past the file's end";
    if (IsAdpcm())
    {
        if (m_blockBytes < ImaAdpcm::kMinBlockBytes || m_blockBytes % 2 != 0)
            return "an ADPCM block size below 10 or odd";
        const uint64_t frames = uint64_t(m_bytesPerRead / m_blockBytes) * ImaAdpcm::FramesPerBlock(m_blockBytes);
        if (m_bytesPerRead % m_blockBytes != 0 || Channels() != 2 || frames != uint64_t(m_seconds) * m_rate)
            return "its reads do not decode to one quarter";
    }
    else if (m_bytesPerRead != QuarterBytes())
        return "its reads do not fill one quarter";
    return nullptr;
}

void MusicFileHeader::DecodeRead(const uint8_t* read, uint32_t bytes, int16_t* out) const
{
    const uint32_t quarter = QuarterBytes();
    if (!IsAdpcm())
    {
        const uint32_t copied = std::min(bytes, quarter);
        std::memcpy(out, read, copied);
        std::memset(reinterpret_cast<uint8_t*>(out) + copied, 0, quarter - copied);
        return;
    }
    uint32_t frames = 0;
    for (uint32_t at = 0; at + m_blockBytes <= bytes; at += m_blockBytes)
        frames += ImaAdpcm::DecodeStereoBlock(read + at, m_blockBytes, out + 2 * frames);
    std::memset(out + 2 * frames, 0, quarter - frames * 4);
}

const char* ReadMusicFileHeader(int32_t slot, MusicFileHeader& header)
{
    header = MusicFileHeader{};
    const int32_t fileSize = FileSlotFileSize(slot);
    if (fileSize <= 0)
        return "empty";
    uint8_t bytes[MusicFileHeader::kBytes] = {};
    if (fileSize < int32_t(sizeof(bytes)))
        return header.Read(bytes, uint32_t(fileSize), uint64_t(fileSize));
    if (!FileSlotRead(slot, bytes, sizeof(bytes), sizeof(bytes)) || !FileSlotWait(slot))
        return "cannot be read";
    return header.Read(bytes, sizeof(bytes), uint64_t(fileSize));
}

bool CheckMusicFile(const char* path)
{
    const int32_t slot = FileSlotOpen(path, EFileSlotMode_Read);
    if (slot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    MusicFileHeader header;
    const char* const refused = ReadMusicFileHeader(slot, header);
    FileSlotClose(slot);
    if (refused != nullptr)
        ReportDataFile(path, std::string(), refused);
    return refused == nullptr;
}
