#pragma once

#include "ai/pursuit/navigation/NavMapFormat.h"

#include <cstdint>
#include <string>
#include <vector>

/// A region's navigation map as the builder edits it: 320 × 320 cell codes (row by row, z from the
/// region's south edge; column x from its west edge), encoded into the "GEBR" payload, and the
/// plain map file of the map editor.
class NavMapWriter
{
public:
    static constexpr int32_t kCells = NavMapFormat::kCells;
    /// The largest row data a map body holds.
    static constexpr uint32_t kBodyDataBytes = 20000;

    NavMapWriter();

    void SetCode(int32_t column, int32_t row, uint8_t code);
    uint8_t GetCode(int32_t column, int32_t row) const;

    /// The payload: the 320 row offsets, then the rows' run-length codes.
    std::vector<uint8_t> EncodePayload() const;
    /// The chunk entry: the region id, the west and south edges, then the payload.
    std::vector<uint8_t> EncodeEntry(int32_t region, float west, float south) const;
    /// The codes of a payload (rows that do not decode read as code 0); false when the offset
    /// table is short or an offset lies outside the row data.
    bool DecodePayload(const uint8_t* payload, uint32_t size);

private:
    std::vector<uint8_t> m_codes;
};

/// The map editor's plain map file: the 320 row offsets, the 320 row → cache slot bytes, then the
/// row data (the rest of the file).
namespace NavMapFile
{
struct Map
{
    uint16_t m_offsets[NavMapFormat::kCells] = {};
    uint8_t m_slots[NavMapFormat::kCells] = {};
    std::vector<uint8_t> m_rows;

    /// The payload the map's offsets and rows make.
    std::vector<uint8_t> Payload() const;
};

std::vector<uint8_t> Write(const Map& map);
/// False with a reason when the file is short or an offset lies outside its row data.
bool Read(const uint8_t* bytes, uint64_t size, Map& map, std::string& error);
/// A map from a payload; false when the payload has no offset table.
bool FromPayload(const uint8_t* payload, uint32_t size, Map& map);

/// Row `row` decoded as its 120 bytes; false when the row's offset lies outside the data.
bool ReadRow(const Map& map, int32_t row, uint8_t out[NavMapFormat::kRowBytes]);
/// Replaces row `row` with the run-length codes of a decoded row (appended, its offset set).
void WriteRow(Map& map, int32_t row, const uint8_t decoded[NavMapFormat::kRowBytes]);
/// Whether two decoded rows are alike byte for byte.
bool RowsEqual(const uint8_t a[NavMapFormat::kRowBytes], const uint8_t b[NavMapFormat::kRowBytes]);
/// Writes one 3-bit code back into a decoded row.
void WriteCode(uint8_t decoded[NavMapFormat::kRowBytes], int32_t column, uint8_t code);
/// Copies a map's body (its 320 offsets and up to 20000 data bytes) into another.
void CopyBody(const Map& from, Map& to);
} // namespace NavMapFile
