#include "tools/StringsCommand.h"

#include "core/files/SaveStorageText.h"
#include "core/text/StringTable.h"
#include "tools/CommandFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const char* const kStringsUsage =
    "  strings FILE           print a localised string table, one \"id<TAB>text\" line per entry\n";

namespace
{
/// Larger tables than this are not string tables.
constexpr uint64_t kMaxTableBytes = 64ull << 20;
constexpr char16_t kTextClose[] = u"</TEXT";

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data strings: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}
}  // namespace

int RunStringsCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, kMaxTableBytes, bytes, error))
        return Refuse(file, error);
    if (bytes.size() % sizeof(char16_t) != 0)
        return Refuse(file, StringTableFaultText(EStringTableFault_OddByteLength));

    // The reader works in place: one copy for it, one as the file has it.
    std::u16string original(bytes.size() / sizeof(char16_t), u'\0');
    for (size_t unit = 0; unit < original.size(); ++unit)
        original[unit] = char16_t(bytes[2 * unit] | (bytes[2 * unit + 1] << 8));
    std::u16string text = original;
    StringTable table;
    if (!table.LoadFromMemory(text.data(), uint32_t(bytes.size())))
        return Refuse(file, StringTableFaultText(table.Fault()));
    if (table.Fault() != EStringTableFault_None)
        return Refuse(file, StringTableFaultText(table.Fault()));

    for (uint32_t id = 0; id < table.Count(); ++id)
    {
        if (!table.HasEntry(id))
            continue;
        const size_t start = size_t(table.GetString(id) - text.data());
        const size_t end = original.find(kTextClose, start);
        const std::string utf8 = SaveTextToUtf8(std::u16string_view(original).substr(start, end - start));
        std::printf("%05u\t%s\n", id, utf8.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : Refuse(file, "cannot write the listing");
}
