#include "tools/StringsCommand.h"

#include "core/text/StringTable.h"
#include "tools/CommandFiles.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

const char* const kStringsUsage =
    "  strings FILE           print what the game holds of a localised string table, one \"id<TAB>text\"\n"
    "                         line per entry (control characters as \\xNN)\n";

namespace fs = std::filesystem;

namespace
{
int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data strings: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}
} // namespace

int RunStringsCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::string refusal;
    if (!IsReadableRegularFile(file, refusal))
        return Refuse(file, refusal);
    std::error_code code;

    // The table is read as the game reads it, through the file system: the command holds and
    // refuses exactly what the game does.
    HostFileScope files;
    std::string gamePath;
    if (!files.IsReady() || !HostFileScope::GamePath(file, gamePath))
        return Refuse(file, "the file system cannot be set up");
    StringTable table;
    if (!table.LoadFile(gamePath.c_str()))
    {
        // An empty file gives the reader nothing to hold, not even the byte-order mark.
        const bool empty = fs::file_size(file, code) == 0 && !code;
        return Refuse(file, empty ? StringTableFaultText(EStringTableFault_NoByteOrderMark) : "cannot be read");
    }
    if (table.Fault() == EStringTableFault_NoByteOrderMark)
        return Refuse(file, StringTableFaultText(EStringTableFault_NoByteOrderMark));

    // Each entry as the game's GetString answers it: icon escapes converted, up to its first zero.
    std::string lines;
    for (uint32_t id = 0; id < table.Count(); ++id)
    {
        if (!table.HasEntry(id))
            continue;
        char number[16];
        std::snprintf(number, sizeof(number), "%05u\t", id);
        lines += number + OneLineText(std::u16string_view(table.GetString(id))) + "\n";
    }
    const EStringTableFault fault = table.Fault();
    table.Unload();
    std::fputs(lines.c_str(), stdout);
    if (std::fflush(stdout) != 0)
        return Refuse(file, "cannot write the listing");
    // A damaged table lists what the game keeps of it, and says what the damage is.
    return fault == EStringTableFault_None ? 0 : Refuse(file, StringTableFaultText(fault));
}
