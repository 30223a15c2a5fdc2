/*
 * Builds the table in memory, the byte-order mark first and then a line for each entry in the
 * order given, and stops at the first entry that fails a check, so that on false the output holds
 * only what came before it.
 */
#include "tools/content/StringTableWriter.h"

#include <cstdio>

namespace
{
constexpr char16_t kByteOrderMark = 0xFEFF;

void AppendUnits(std::vector<uint8_t>& out, std::u16string_view text)
{
    for (const char16_t unit : text)
    {
        // The low byte goes first whatever the host's byte order: the mark 0xFEFF becomes FF FE.
        out.push_back(uint8_t(unit & 0xFF));
        out.push_back(uint8_t(unit >> 8));
    }
}
}  // namespace

namespace StringTableWriter
{
bool Write(const std::vector<StringTableEntry>& entries, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    AppendUnits(out, std::u16string(1, kByteOrderMark));
    for (const StringTableEntry& entry : entries)
    {
        if (entry.m_id > kMaxId)
        {
            error = "string id " + std::to_string(entry.m_id) + " has more than five digits";
            return false;
        }
        if (entry.m_text.find(u"</TEXT") != std::u16string::npos)
        {
            error = "the text of id " + std::to_string(entry.m_id) + " holds \"</TEXT\"";
            return false;
        }
        char digits[8];
        // Zeros pad short ids, 42 giving 00042; the kMaxId check above keeps the length at the
        // five characters copied next.
        std::snprintf(digits, sizeof(digits), "%05u", entry.m_id);
        const std::u16string id(digits, digits + 5);
        AppendUnits(out, u"<ID>" + id + u"</ID><TEXT>");
        AppendUnits(out, entry.m_text);
        AppendUnits(out, u"</TEXT>\r\n");
    }
    return true;
}
}  // namespace StringTableWriter
