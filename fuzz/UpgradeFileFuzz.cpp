// Fuzz target: one text read as the upgrade file "Vehicles\vvars.txt". The reader always ends, and
// the factors the file has no key for (columns 4, 5 and 9, and the unnamed row 5) keep their
// built-in values.
#include "fuzz/FuzzCheck.h"
#include "core/files/DataFileReport.h"
#include "core/files/MemoryConfigFiles.h"
#include "vehicles/VehicleTuning.h"

#include <cstring>
#include <string>

namespace
{
void QuietUpgradeFile(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&QuietUpgradeFile);
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    files.Add("Vehicles\\vvars.txt", std::string(reinterpret_cast<const char*>(data), size));
    const UpgradeHandlingTable builtIn = UpgradeHandlingTable::BuiltIn();
    UpgradeHandlingTable table = builtIn;
    table.ReadFile("Vehicles\\vvars.txt");
    for (int32_t row = 0; row < UpgradeHandlingTable::kRows; ++row)
    {
        for (const int32_t column : {4, 5, 9})
            Check(std::memcmp(&table.m_factors[row][column], &builtIn.m_factors[row][column], sizeof(float)) == 0);
    }
    Check(std::memcmp(table.m_factors[5], builtIn.m_factors[5], sizeof table.m_factors[5]) == 0);
    SetDataReportHook(nullptr);
    return 0;
}
