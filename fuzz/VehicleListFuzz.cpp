// Fuzz target: one text read as the vehicle list. The table stays within its 200 names, each
// terminated, indices in list order, and a look-up answers a listed index.
#include "fuzz/FuzzCheck.h"
#include "core/files/DataFileReport.h"
#include "core/files/MemoryConfigFiles.h"
#include "world/levels/VehicleNameTable.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
void Quiet(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&Quiet);
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add(VehicleNameTable::kVehicleFilePath, std::string(reinterpret_cast<const char*>(data), size));
    auto table = std::make_unique<VehicleNameTable>();
    Check(table->Read());
    Check(table->GetCount() >= 0 && table->GetCount() <= int32_t(VehicleNameTable::kMaxNames));
    for (int32_t i = 0; i < table->GetCount(); ++i)
    {
        const VehicleNameTable::Entry* entry = table->GetEntry(i);
        Check(entry->m_index == i);
        Check(std::memchr(entry->m_name, 0, sizeof(entry->m_name)) != nullptr);
        Check(table->FindIndexIn(entry->m_name) <= i);
    }
    // A name one character longer than any the table can store: no input can list it.
    const std::string unlisted(VehicleNameTable::kNameBytes, 'v');
    Check(table->FindIndexIn(unlisted.c_str()) == 0);
    SetDataReportHook(nullptr);
    return 0;
}
