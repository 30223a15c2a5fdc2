// Fuzz target: one binding file read into each action domain of a fresh table. Parsing one domain
// must leave the others' bytes alone, keep the domain's record count, and write only records the
// domains can read as they stand; every written action's display texts must then be found or be
// entry 0.
#include "fuzz/FuzzCheck.h"
#include "control/input/InputActionMap.h"
#include "control/input/InputBindingTable.h"
#include "core/files/MemoryConfigFiles.h"
#include "core/input/InputActions.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kBindingFuzzPath = "Input\\Fuzz.txt";

/// Answers its id's text for every id.
class BindingFuzzTexts final : public ControlsTextSource
{
public:
    const char16_t* GetControlsText(uint32_t id) const override { return id == 0 ? u"unbound" : u"text"; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add(kBindingFuzzPath, std::string(reinterpret_cast<const char*>(data), size));
    static BindingFuzzTexts texts;
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
    {
        InputBindingTable table{};
        InputActionMap map(&table);
        map.SetTextSource(&texts);
        for (int other = 0; other < EInputDomain_Count; ++other)
            map.ResetDomain(other);
        InputBindingTable before;
        std::memcpy(&before, &table, sizeof table);
        (void)map.ParseBindingFile(domain, kBindingFuzzPath);

        const InputDomainRange& range = kInputDomainRanges[domain];
        Check(*table.DomainBlock(domain) == range.RecordCount());
        for (int other = 0; other < EInputDomain_Count; ++other)
        {
            const size_t bytes = sizeof(uint32_t) + kInputDomainRanges[other].RecordCount() * sizeof(InputBindingRecord);
            if (other != domain)
                Check(std::memcmp(table.DomainBlock(other), before.DomainBlock(other), bytes) == 0);
        }
        for (uint32_t index = 0; index < range.RecordCount(); ++index)
            Check(IsValidBindingRecord(table.DomainRecords(domain)[index]));
        for (int action = range.m_firstId; action < range.m_endId; ++action)
        {
            // A record the file left as the reset wrote it gives the same texts for every input:
            // only the domain's first one of those is looked up.
            const uint32_t index = uint32_t(action - range.m_firstId);
            const bool written = std::memcmp(&table.DomainRecords(domain)[index], &before.DomainRecords(domain)[index],
                                             sizeof(InputBindingRecord)) != 0;
            if (!written && action != range.m_firstId)
                continue;
            const char* const name = GetInputActionName(action);
            for (int slot = 1; slot <= 2; ++slot)
            {
                const InputBindingText text = map.GetBindingText(domain, name, slot);
                Check(text.m_text != nullptr);
                Check(text.m_found || std::u16string(text.m_text) == u"unbound");
            }
            const char16_t* second = nullptr;
            Check(map.GetActionButtonText(name, &second) != nullptr);
        }
    }
    return 0;
}
