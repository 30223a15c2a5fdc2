/*
 * Keeps a borrowed view of one attached table and finds model records in it by id. The listener
 * passes attached data to the table service and withdraws it on detach, doing nothing when the
 * service is not there. Records are read in place, so a returned pointer holds only while the
 * entry stays attached.
 */
#include "vehicles/VehicleModelTable.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kTableTag = fourCC("VSCT");
constexpr size_t kCountOffset = 6;
} // namespace

VehicleModelTable::VehicleModelTable()
    : VehicleDataManager(kTableTag, EVehicleObjectType_ModelTableListener, kHandlerCapacity)
{
}

VehicleModelTable::~VehicleModelTable() = default;

void VehicleModelTable::SetTable(const uint8_t* table, size_t size)
{
    // The minimum size also keeps the subtraction in GetRecordCount from wrapping below zero.
    if (m_table != nullptr || table == nullptr || size < kHeaderBytes)
        return;
    m_table = table;
    m_size = size;
}

void VehicleModelTable::ClearTable(const uint8_t* table)
{
    // A table that SetTable ignored can still be detached later; the pointer comparison keeps that
    // from clearing the one in use.
    if (table != nullptr && table == m_table)
    {
        m_table = nullptr;
        m_size = 0;
    }
}

uint32_t VehicleModelTable::GetRecordCount() const
{
    if (m_table == nullptr)
        return 0;
    // An entry of 74 bytes holds (74 - 8) / 22 = 3 records, so a stored count of 5 becomes 3.
    uint16_t count = 0;
    std::memcpy(&count, m_table + kCountOffset, sizeof count);
    // A count past the entry's end is cut to the records it holds.
    return uint32_t(std::min<size_t>(count, (m_size - kHeaderBytes) / sizeof(VehicleModelRecord)));
}

const VehicleModelRecord* VehicleModelTable::FindModel(uint32_t modelId) const
{
    // The variant bits are dropped: ids 0x0005 and 0x2005 both give record 5, at byte 8 + 5 * 22 =
    // 118.
    const uint32_t index = modelId & kIndexMask;
    if (index >= GetRecordCount())
        return nullptr;
    return reinterpret_cast<const VehicleModelRecord*>(m_table + kHeaderBytes + index * sizeof(VehicleModelRecord));
}

ModelTableListener::ModelTableListener() : VehicleDataListener(kTableTag)
{
}

void ModelTableListener::OnAttach(const uint8_t* data, size_t size)
{
    if (VehicleModelTable* registry = GetService<VehicleModelTable>(EVehicleService_ModelTable))
        registry->SetTable(data, size);
}

void ModelTableListener::OnDetach(const uint8_t* data)
{
    if (VehicleModelTable* registry = GetService<VehicleModelTable>(EVehicleService_ModelTable))
        registry->ClearTable(data);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<VehicleModelTable>, EVehicleService_ModelTable);
    RegisterObjectType(&CreateOnHeap<ModelTableListener, ChunkInterface>, EVehicleObjectType_ModelTableListener);
}};
