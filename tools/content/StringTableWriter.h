#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One entry of a localised string table: its five-digit id and its text (line feeds and the
/// "$^X" icon escapes as the table stores them).
struct StringTableEntry
{
    uint32_t m_id = 0;
    std::u16string m_text;
};

/// Writes localised string tables: UTF-16 little-endian with the byte-order mark, one entry a
/// line as <ID>nnnnn</ID><TEXT>text</TEXT>, lines ended by CR LF.
namespace StringTableWriter
{
/// Ids run from 0 to this.
inline constexpr uint32_t kMaxId = 99999;

/// The table's bytes; false with a one-line reason for an id past kMaxId or a text holding
/// "</TEXT" (which would end it early).
[[nodiscard]] bool Write(const std::vector<StringTableEntry>& entries, std::vector<uint8_t>& out, std::string& error);
}
