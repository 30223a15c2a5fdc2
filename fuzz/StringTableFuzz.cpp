// Fuzz target: one localised string table, parsed in place from memory. Every entry must lie inside
// the text and end before its end, the size must stay within five-digit ids, and unloading must give
// the text back so that parsing it again finds the same table.
#include "fuzz/FuzzCheck.h"
#include "core/text/StringTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kMaxCount = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<char16_t> text(size / 2 + 1, 0);
    if (size != 0)
        std::memcpy(text.data(), data, size);
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + size / 2;

    uint32_t count = 0;
    {
        StringTable table;
        const bool loaded = table.LoadFromMemory(text.data(), uint32_t(size));
        Check(loaded == (size >= 2 && text[0] == 0xFEFF));
        count = table.Count();
        Check(count <= kMaxCount);
        for (uint32_t id = 0; id < count; ++id)
        {
            const char16_t* entry = table.GetString(id);
            Check(entry != nullptr);
            if (!table.HasEntry(id))
            {
                Check(entry[0] == 0);
                continue;
            }
            Check(entry > begin && entry < end);
            while (*entry != 0)
            {
                ++entry;
                Check(entry < end);
            }
        }
        Check(table.GetString(count)[0] == 0);
        table.Unload();
        Check(table.Count() == 0);
    }

    StringTable again;
    Check(again.LoadFromMemory(text.data(), uint32_t(size)) == (size >= 2 && text[0] == 0xFEFF));
    Check(again.Count() == count);
    return 0;
}
