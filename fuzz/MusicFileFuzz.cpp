// Fuzz target: bytes as a music file ("XA30"). A header that is taken has its data inside the
// bytes and reads that decode to exactly one quarter; every read decodes (the last one short)
// without writing past the quarter, which the guard after it shows.
#include "fuzz/FuzzCheck.h"
#include "sound/music/MusicFile.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    bytes.resize(std::max<size_t>(size, MusicFileHeader::kBytes), 0);
    MusicFileHeader header;
    if (header.Read(bytes.data(), uint32_t(bytes.size()), size) != nullptr)
        return 0;
    Check(uint64_t(header.m_dataStart) + header.m_dataLength <= size);
    Check(header.QuarterBytes() % 2 == 0);
    constexpr int16_t kGuard = 0x5A5A;
    std::vector<int16_t> quarter(header.QuarterBytes() / 2 + 8, kGuard);
    for (uint32_t read = 0; read < header.Reads() && read < 4; ++read)
    {
        const uint32_t at = read * header.m_bytesPerRead;
        header.DecodeRead(bytes.data() + header.m_dataStart + at,
                          std::min(header.m_bytesPerRead, header.m_dataLength - at), quarter.data());
        for (size_t n = header.QuarterBytes() / 2; n < quarter.size(); ++n)
            Check(quarter[n] == kGuard);
    }
    return 0;
}
