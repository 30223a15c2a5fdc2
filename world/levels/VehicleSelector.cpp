/*
 * Steps a choice through the vehicle name table and turns it into the model number a level starts
 * with. Previous and Next move the shared index and then call Apply, which derives the shared
 * model from it. StartingModel reads only the model, so a change of index has no effect there
 * until Apply has run.
 */
#include "world/levels/VehicleSelector.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/VehicleNameTable.h"

namespace
{
int32_t s_index = VehicleSelector::kDefault;
int32_t s_model = VehicleSelector::kNoModel;
constexpr const char* kError = "error";
} // namespace

const char* VehicleSelector::GetName()
{
    if (VehicleNameTable::Get() == nullptr)
        return kError;
    return s_index == kDefault ? "Default" : GetNameAt(s_index);
}

const char* VehicleSelector::GetNameAt(int32_t index)
{
    const VehicleNameTable* const table = VehicleNameTable::Get();
    const VehicleNameTable::Entry* const entry = table != nullptr ? table->GetEntry(index) : nullptr;
    return entry != nullptr ? entry->m_name : kError;
}

void VehicleSelector::Apply()
{
    if (s_index == kDefault)
    {
        s_model = kNoModel;
        return;
    }
    const VehicleNameTable* const table = VehicleNameTable::Get();
    // An index without an entry leaves the model from the previous choice in place.
    if (const VehicleNameTable::Entry* entry = table != nullptr ? table->GetEntry(s_index) : nullptr)
        s_model = entry->m_index;
}

void VehicleSelector::Previous()
{
    const VehicleNameTable* const table = VehicleNameTable::Get();
    const int32_t count = table != nullptr ? table->GetCount() : 0;
    // The default choice sits before the first name in the cycle: with three names, stepping back
    // from it gives index 2, and Next from 2 returns to it.
    if (--s_index < kDefault)
        s_index = count - 1;
    Apply();
}

void VehicleSelector::Next()
{
    const VehicleNameTable* const table = VehicleNameTable::Get();
    const int32_t count = table != nullptr ? table->GetCount() : 0;
    if (++s_index >= count)
        s_index = kDefault;
    Apply();
}

int32_t VehicleSelector::GetSelectedModel()
{
    return s_model;
}

int32_t VehicleSelector::GetSelectedIndex()
{
    return s_index;
}

void VehicleSelector::Reset()
{
    s_index = kDefault;
    s_model = kNoModel;
}

uint16_t VehicleSelector::StartingModel(bool now)
{
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    // The range is checked before the cast, since 65536 would otherwise wrap to model 0. A model
    // that is not in the package gives way to the era's own.
    if (s_model >= 0 && s_model <= 0xFFFF && spooler != nullptr &&
        spooler->IsInPackage(EResourceKind_Vehicle, uint16_t(s_model)))
        return uint16_t(s_model);
    return now ? kEraModelNow : kEraModelThen;
}
