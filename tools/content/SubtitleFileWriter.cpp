/*
 * Appends each track's block to a growing buffer and records where it starts in the header's
 * offset table; values are copied in the host's byte order, and tracks past kTracks are ignored.
 */
#include "tools/content/SubtitleFileWriter.h"

#include <cstring>

namespace
{
constexpr uint32_t kMagic = 0xB308CF10u;
constexpr uint32_t kHeaderBytes = 8 + 4 * SubtitleFileWriter::kTracks;

void Put(std::vector<uint8_t>& bytes, size_t at, const void* value)
{
    std::memcpy(bytes.data() + at, value, 4);
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Put(bytes, at, &value);
}
} // namespace

std::vector<uint8_t> SubtitleFileWriter::Write(const std::vector<std::vector<Entry>>& tracks)
{
    std::vector<uint8_t> bytes(kHeaderBytes, 0);
    PutWord(bytes, 0, kMagic);
    PutWord(bytes, 4, 1);
    for (size_t track = 0; track < tracks.size() && track < kTracks; ++track)
    {
        if (tracks[track].empty())
            continue;
        const size_t at = bytes.size();
        PutWord(bytes, 8 + 4 * track, uint32_t(at));
        // Eight bytes hold the count and the zero cursor, so two entries take 56 bytes. Growing
        // may move the buffer, hence offsets rather than pointers.
        bytes.resize(at + 8 + 24 * tracks[track].size(), 0);
        PutWord(bytes, at, uint32_t(tracks[track].size()));
        size_t entry = at + 8;
        for (const Entry& source : tracks[track])
        {
            Put(bytes, entry, &source.m_start);
            Put(bytes, entry + 4, &source.m_end);
            // The string id has the top ten bits, room for 0 to 1023: id 5 with flags 0x3FFF gives
            // 0x01403FFF.
            PutWord(bytes, entry + 8, (source.m_flags & 0x3FFFFFu) | (source.m_stringId << 22));
            PutWord(bytes, entry + 12, source.m_colour);
            Put(bytes, entry + 16, &source.m_parameters[0]);
            Put(bytes, entry + 20, &source.m_parameters[1]);
            entry += 24;
        }
    }
    return bytes;
}
