/*
 * Unpacks one run-length coded map row into packed 3-bit codes, clearing the output first so that
 * cells never reached stay 0.
 */
#include "ai/pursuit/navigation/NavMapFormat.h"

#include <cstring>

namespace NavMapFormat
{
bool DecodeRow(const uint8_t* payload, uint32_t size, int32_t row, uint32_t out[kRowWords])
{
    std::memset(out, 0, kRowBytes);
    if (payload == nullptr || size < kOffsetTableBytes || row < 0 || row >= kCells)
        return false;
    const uint8_t* const offsetBytes = payload + 2 * row;
    const uint32_t offset = uint32_t(offsetBytes[0]) | uint32_t(offsetBytes[1]) << 8;
    const uint32_t dataSize = size - kOffsetTableBytes;
    if (offset >= dataSize)
        return false;
    const uint8_t* data = payload + kOffsetTableBytes + offset;
    const uint8_t* const end = payload + size;
    int32_t cell = 0;
    while (cell < kCells && data < end)
    {
        const uint8_t b = *data++;
        // Byte 209 gives two cells, codes 2 and 1; byte 33 gives a run of (33 >> 3) + 2 = 6 cells
        // of code 1. Both forms stop at cell 320, so a long row cannot write past the output.
        if (b >= 192)
        {
            SetCode(out, cell++, uint8_t((b >> 3) & 7));
            if (cell < kCells)
                SetCode(out, cell++, uint8_t(b & 7));
            continue;
        }
        const int32_t run = (b >> 3) + 2;
        for (int32_t i = 0; i < run && cell < kCells; ++i)
            SetCode(out, cell++, uint8_t(b & 7));
    }
    return true;
}
} // namespace NavMapFormat
