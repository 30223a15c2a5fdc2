// Fuzz target: one key-mapping definitions file. However its sections and records run, each
// section keeps at most its 64 records and every kept action name ends inside its buffer.
#include "fuzz/FuzzCheck.h"
#include "control/input/UiActionDefinitions.h"
#include "core/files/MemoryConfigFiles.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add(UiActionDefinitions::kFileName, std::string(reinterpret_cast<const char*>(data), size));
    // Four sections of 64 records: too large for the stack of a fuzzing thread.
    const auto definitions = std::make_unique<UiActionDefinitions>();
    Check(definitions->LoadFrom(UiActionDefinitions::kFileName));
    for (int section = 0; section < UiActionDefinitions::ESection_Count; ++section)
    {
        const UiActionDefinitions::Section& records = definitions->GetSection(section);
        Check(records.m_count <= UiActionDefinitions::kRecordsPerSection);
        for (uint32_t i = 0; i < records.m_count; ++i)
            Check(std::memchr(records.m_records[i].m_actionName, 0, UiActionDefinitions::kActionNameBytes) != nullptr);
    }
    return 0;
}
