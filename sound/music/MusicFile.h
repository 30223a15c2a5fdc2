#pragma once

#include <cstdint>

/// The header of a music file ("XA30", 2048 bytes) as checked before it streams: each read of
/// `m_bytesPerRead` bytes must decode to exactly one quarter of the buffer, so that nothing is
/// written past it.
struct MusicFileHeader
{
    static constexpr uint32_t kMagic = 0x30334158;   // "XA30"
    static constexpr uint32_t kBytes = 2048;
    static constexpr uint32_t kAdpcm = 1;

    uint32_t m_seconds = 0;
    uint32_t m_rate = 0;
    uint32_t m_codec = 0;
    uint32_t m_dataStart = 0;
    uint32_t m_dataLength = 0;
    uint32_t m_bytesPerRead = 0;
    uint32_t m_blockBytes = 0;

    /// Reads the header of a file of `fileSize` bytes; null when it may play, else why not.
    const char* Read(const uint8_t* header, uint32_t headerSize, uint64_t fileSize);

    bool IsAdpcm() const { return m_codec == kAdpcm; }
    int Channels() const { return uint64_t(m_bytesPerRead) == uint64_t(m_seconds) * m_rate * 2 ? 1 : 2; }
    /// Bytes of 16-bit PCM one quarter holds.
    uint32_t QuarterBytes() const { return m_seconds * m_rate * uint32_t(Channels()) * 2; }
    /// Whole quarters of audio data, and the seconds they last.
    uint32_t Reads() const { return m_bytesPerRead != 0 ? (m_dataLength + m_bytesPerRead - 1) / m_bytesPerRead : 0; }
    double Duration() const { return m_rate != 0 ? double(m_dataLength) / m_bytesPerRead * m_seconds : 0.0; }

    /// Decodes one read (`m_bytesPerRead` bytes, fewer at the end) into a quarter of PCM, padding
    /// with silence; `out` holds QuarterBytes().
    void DecodeRead(const uint8_t* read, uint32_t bytes, int16_t* out) const;
};

/// Reads the header of the music file open on `slot` into `header`: null when it may play, else
/// why not (empty, unreadable, or refused by its header).
const char* ReadMusicFileHeader(int32_t slot, MusicFileHeader& header);

/// Whether a music file can be streamed: it opens and its header holds. A file that cannot is
/// named on the data report with why.
bool CheckMusicFile(const char* path);
