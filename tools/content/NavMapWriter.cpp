/*
 * Packs a region's square grid of 3-bit cell codes into run-length coded rows behind a table of
 * 16-bit row offsets, and unpacks them again. The writer class holds the grid unpacked, one byte a
 * cell, and encodes all of it at once. The map functions keep the rows packed and change one row
 * at a time: ReadRow unpacks it, WriteCode alters cells in the unpacked copy, and WriteRow packs
 * that copy back. Both sides share EncodeRow and the little-endian put helpers. Offsets count from
 * the start of the row data, not of the payload or file.
 */
#include "tools/content/NavMapWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
/// The run-length codes of one row of codes.
void EncodeRow(const uint8_t* codes, std::vector<uint8_t>& out)
{
    // Codes must be 0 to 7, since a larger one would spill into the length bits.
    int32_t cell = 0;
    while (cell < NavMapFormat::kCells)
    {
        const uint8_t code = codes[cell];
        int32_t run = 1;
        while (cell + run < NavMapFormat::kCells && codes[cell + run] == code &&
               run < int32_t(NavMapFormat::kLongestRun))
            ++run;
        // A run byte holds the length less two above the code: five cells of code 3 give (3 << 3)
        // | 3 = 27. A byte with both top bits set is a pair of single cells instead: codes 1 and 2
        // give 0xCA.
        if (run >= 2)
        {
            out.push_back(uint8_t(((run - 2) << 3) | code));
            cell += run;
            continue;
        }
        // A lone cell goes with the next one (past the row's end: a cell the decoder cuts off).
        const uint8_t next = cell + 1 < NavMapFormat::kCells ? codes[cell + 1] : 0;
        out.push_back(uint8_t(0xC0 | (code << 3) | next));
        cell += 2;
    }
}

// Overwrites two bytes that must already exist, low byte first; bits above the sixteenth are lost.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t(value >> 8);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

NavMapWriter::NavMapWriter() : m_codes(size_t(kCells) * kCells, 0)
{
}

void NavMapWriter::SetCode(int32_t column, int32_t row, uint8_t code)
{
    // Cells outside the grid are ignored, and the mask keeps the code within the three bits
    // EncodeRow has for it.
    if (column >= 0 && column < kCells && row >= 0 && row < kCells)
        m_codes[size_t(row) * kCells + size_t(column)] = uint8_t(code & 7);
}

uint8_t NavMapWriter::GetCode(int32_t column, int32_t row) const
{
    return column >= 0 && column < kCells && row >= 0 && row < kCells ? m_codes[size_t(row) * kCells + size_t(column)]
                                                                      : 0;
}

std::vector<uint8_t> NavMapWriter::EncodePayload() const
{
    std::vector<uint8_t> payload(NavMapFormat::kOffsetTableBytes, 0);
    std::vector<uint8_t> rows;
    for (int32_t row = 0; row < kCells; ++row)
    {
        // The offset is taken before the row is appended. Each code byte covers at least two
        // cells, so a row of 320 needs at most 160 bytes and the whole grid 51200, which fits 16
        // bits.
        PutU16(payload, size_t(2 * row), uint32_t(rows.size()));
        EncodeRow(&m_codes[size_t(row) * kCells], rows);
    }
    payload.insert(payload.end(), rows.begin(), rows.end());
    return payload;
}

std::vector<uint8_t> NavMapWriter::EncodeEntry(int32_t region, float west, float south) const
{
    std::vector<uint8_t> entry;
    // The floats go out as their bit patterns, not converted to integers: 1.0 is stored as
    // 0x3F800000.
    uint32_t words[3] = {uint32_t(region), 0, 0};
    std::memcpy(&words[1], &west, sizeof(west));
    std::memcpy(&words[2], &south, sizeof(south));
    for (const uint32_t word : words)
        PutU32(entry, word);
    const std::vector<uint8_t> payload = EncodePayload();
    entry.insert(entry.end(), payload.begin(), payload.end());
    return entry;
}

bool NavMapWriter::DecodePayload(const uint8_t* payload, uint32_t size)
{
    if (payload == nullptr || size < NavMapFormat::kOffsetTableBytes)
        return false;
    bool whole = true;
    uint32_t words[NavMapFormat::kRowWords];
    for (int32_t row = 0; row < kCells; ++row)
    {
        // The &= has no short circuit, so a bad row does not stop the later ones from being
        // decoded.
        whole &= NavMapFormat::DecodeRow(payload, size, row, words);
        for (int32_t column = 0; column < kCells; ++column)
            m_codes[size_t(row) * kCells + size_t(column)] = NavMapFormat::GetCode(words, column);
    }
    return whole;
}

namespace NavMapFile
{
std::vector<uint8_t> Map::Payload() const
{
    std::vector<uint8_t> payload(NavMapFormat::kOffsetTableBytes, 0);
    for (int32_t row = 0; row < NavMapFormat::kCells; ++row)
        PutU16(payload, size_t(2 * row), m_offsets[row]);
    payload.insert(payload.end(), m_rows.begin(), m_rows.end());
    return payload;
}

std::vector<uint8_t> Write(const Map& map)
{
    std::vector<uint8_t> bytes(NavMapFormat::kOffsetTableBytes, 0);
    for (int32_t row = 0; row < NavMapFormat::kCells; ++row)
        PutU16(bytes, size_t(2 * row), map.m_offsets[row]);
    bytes.insert(bytes.end(), map.m_slots, map.m_slots + NavMapFormat::kCells);
    bytes.insert(bytes.end(), map.m_rows.begin(), map.m_rows.end());
    return bytes;
}

bool Read(const uint8_t* bytes, uint64_t size, Map& map, std::string& error)
{
    constexpr uint64_t kHead = NavMapFormat::kOffsetTableBytes + NavMapFormat::kCells;
    if (bytes == nullptr || size < kHead)
    {
        error = "a map file holds at least " + std::to_string(kHead) + " bytes";
        return false;
    }
    // Filled apart from the caller's map, which therefore stays as it was when an offset is
    // refused.
    Map read;
    for (int32_t row = 0; row < NavMapFormat::kCells; ++row)
        read.m_offsets[row] = uint16_t(bytes[2 * row] | bytes[2 * row + 1] << 8);
    std::memcpy(read.m_slots, bytes + NavMapFormat::kOffsetTableBytes, NavMapFormat::kCells);
    read.m_rows.assign(bytes + kHead, bytes + size);
    // An offset equal to the data size is refused too, so a file with no row data fails at row 0.
    for (int32_t row = 0; row < NavMapFormat::kCells; ++row)
        if (read.m_offsets[row] >= read.m_rows.size())
        {
            error = "row " + std::to_string(row) + " starts beyond the map's row data";
            return false;
        }
    map = std::move(read);
    return true;
}

bool FromPayload(const uint8_t* payload, uint32_t size, Map& map)
{
    if (payload == nullptr || size < NavMapFormat::kOffsetTableBytes)
        return false;
    // A payload carries no slot bytes, so they are left at zero. Offsets are not checked here;
    // ReadRow reports a bad one.
    map = Map{};
    for (int32_t row = 0; row < NavMapFormat::kCells; ++row)
        map.m_offsets[row] = uint16_t(payload[2 * row] | payload[2 * row + 1] << 8);
    map.m_rows.assign(payload + NavMapFormat::kOffsetTableBytes, payload + size);
    return true;
}

bool ReadRow(const Map& map, int32_t row, uint8_t out[NavMapFormat::kRowBytes])
{
    // The decoder wants table and rows in one block, so the whole payload is rebuilt for each row
    // read.
    const std::vector<uint8_t> payload = map.Payload();
    uint32_t words[NavMapFormat::kRowWords];
    const bool read = NavMapFormat::DecodeRow(payload.data(), uint32_t(payload.size()), row, words);
    std::memcpy(out, words, NavMapFormat::kRowBytes);
    return read;
}

void WriteRow(Map& map, int32_t row, const uint8_t decoded[NavMapFormat::kRowBytes])
{
    // The new row starts at the present end of the data, which must fit a 16-bit offset.
    if (row < 0 || row >= NavMapFormat::kCells || map.m_rows.size() > 0xFFFFu)
        return;
    uint32_t words[NavMapFormat::kRowWords];
    std::memcpy(words, decoded, NavMapFormat::kRowBytes);
    uint8_t codes[NavMapFormat::kCells];
    for (int32_t column = 0; column < NavMapFormat::kCells; ++column)
        codes[column] = NavMapFormat::GetCode(words, column);
    // The row's old bytes stay in the data, so other rows that share them are unharmed, but every
    // call makes the data longer.
    map.m_offsets[row] = uint16_t(map.m_rows.size());
    EncodeRow(codes, map.m_rows);
}

bool RowsEqual(const uint8_t a[NavMapFormat::kRowBytes], const uint8_t b[NavMapFormat::kRowBytes])
{
    return std::memcmp(a, b, NavMapFormat::kRowBytes) == 0;
}

void WriteCode(uint8_t decoded[NavMapFormat::kRowBytes], int32_t column, uint8_t code)
{
    if (column < 0 || column >= NavMapFormat::kCells)
        return;
    // Copied through a word array because the caller's bytes need not be aligned for 32-bit
    // access.
    uint32_t words[NavMapFormat::kRowWords];
    std::memcpy(words, decoded, NavMapFormat::kRowBytes);
    NavMapFormat::SetCode(words, column, code);
    std::memcpy(decoded, words, NavMapFormat::kRowBytes);
}

void CopyBody(const Map& from, Map& to)
{
    std::memcpy(to.m_offsets, from.m_offsets, sizeof(to.m_offsets));
    // Data past the limit is dropped while the offsets are copied unchanged, so only rows lying
    // within the first 20000 bytes survive. The target keeps its own slot bytes.
    const size_t bytes = std::min<size_t>(from.m_rows.size(), NavMapWriter::kBodyDataBytes);
    to.m_rows.assign(from.m_rows.begin(), from.m_rows.begin() + std::ptrdiff_t(bytes));
}
} // namespace NavMapFile
