#pragma once

#include <cstdint>

/// A region's navigation map: 320 × 320 cells of 2.4 m over the region's 768 m, each a 3-bit code,
/// stored as 320 row offsets (16-bit, counted from the start of the row data) and then the rows'
/// run-length codes. A byte of 192 or more codes two single cells ((b >> 3) & 7, then b & 7); a
/// smaller byte a run of (b >> 3) + 2 cells of b & 7.
namespace NavMapFormat
{
inline constexpr int32_t kCells = 320;
inline constexpr float kCellSize = 2.4f;
inline constexpr float kInverseCellSize = 0.41666666f;
inline constexpr float kRegionSize = 768.0f;
inline constexpr uint32_t kOffsetTableBytes = 2 * kCells;
/// The chunk entry's header: the region id and the region's west and south edges.
inline constexpr uint32_t kHeaderBytes = 12;
/// A decoded row: 3 bits a cell in consecutive 32-bit words.
inline constexpr uint32_t kRowWords = 30;
inline constexpr uint32_t kRowBytes = 4 * kRowWords;
inline constexpr uint32_t kLongestRun = (191 >> 3) + 2;

/// Cell codes as the builder writes them.
enum ENavCode : uint8_t
{
    ENavCode_Blocked = 0,
    ENavCode_Road = 1,
    ENavCode_Kerb = 2,
    ENavCode_Open = 4,
};

/// Decodes row `row` of the payload (`size` bytes: the offset table and the row data) into
/// `out`. A row whose offset lies outside the data, or whose codes end early, reads on as code 0;
/// a run passing cell 320 is cut there. False when the row's offset lies outside the data.
bool DecodeRow(const uint8_t* payload, uint32_t size, int32_t row, uint32_t out[kRowWords]);

/// The code of a cell of a decoded row.
inline uint8_t GetCode(const uint32_t row[kRowWords], int32_t column)
{
    const uint32_t bit = uint32_t(column) * 3;
    const uint32_t word = bit >> 5;
    const uint32_t shift = bit & 31;
    uint32_t value = row[word] >> shift;
    if (shift > 29 && word + 1 < kRowWords)
        value |= row[word + 1] << (32 - shift);
    return uint8_t(value & 7);
}

/// Writes the code of a cell into a decoded row.
inline void SetCode(uint32_t row[kRowWords], int32_t column, uint8_t code)
{
    const uint32_t bit = uint32_t(column) * 3;
    const uint32_t word = bit >> 5;
    const uint32_t shift = bit & 31;
    row[word] = (row[word] & ~(7u << shift)) | (uint32_t(code & 7) << shift);
    if (shift > 29 && word + 1 < kRowWords)
    {
        const uint32_t high = shift - 29; // bits that fall into the next word
        const uint32_t mask = (1u << high) - 1;
        row[word + 1] = (row[word + 1] & ~mask) | (uint32_t(code & 7) >> (32 - shift));
    }
}
} // namespace NavMapFormat
