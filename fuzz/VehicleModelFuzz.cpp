// Fuzz target: one input read as a vehicle model resource and a definition initialised from it with
// the demo's model table. Either the resource is refused whole (the definition then has no nodes) or
// every look-up answers within its tables and every fixed map keeps to its size.
#include "fuzz/FuzzCheck.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
void QuietVehicleModel(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&QuietVehicleModel);
    const std::vector<uint8_t> table = DemoVehicleData::BuildModelTable();
    auto models = std::make_unique<VehicleModelTable>();
    models->SetTable(table.data(), table.size());
    ServiceTable[EVehicleService_ModelTable] = models.get();
    // Loaded entries are aligned; the input is copied to memory of its own size.
    std::vector<uint32_t> words((size + 3) / 4 + 1, 0);
    std::memcpy(words.data(), data, size);
    const auto* const bytes = reinterpret_cast<const uint8_t*>(words.data());
    auto definition = std::make_unique<VehicleDefinition>();
    const bool sound = definition->Initialise(bytes, size);
    const VehicleModelResource& model = definition->GetModel();
    Check(sound || !model.HasNodes());
    const int32_t nodes = int32_t(model.GetNodeCount());
    for (const uint16_t kind : {1, 2, 3, 8})
    {
        for (const uint16_t id : {4, 27, 29, 30, 38, 44, 50, 72})
        {
            const int32_t node = definition->FindNode(kind, id);
            Check(node >= -1 && node < nodes);
            Check(definition->FindPartIndex(kind, id) < VehicleDefinition::kMaxParts);
            ModelLocatorQuery query;
            if (definition->GetNthNodeFrame(kind, id, query, 0))
                Check(query.m_nodeIndex >= 0 && query.m_nodeIndex < nodes);
        }
    }
    Check(definition->GetLightCount() <= VehicleDefinition::kMaxLights);
    Check(definition->GetHingeFrameCount() <= VehicleDefinition::kMaxHingeFrames);
    for (int32_t list = 0; list < VehicleDefinition::ENodeList_Count; ++list)
    {
        const VehicleDefinition::NodeList& entries = definition->GetNodeList(VehicleDefinition::ENodeList(list));
        Check(entries.m_count <= VehicleDefinition::kMaxListEntries);
        for (int32_t i = 0; i < entries.m_count; ++i)
            Check(entries.m_entries[i].m_node >= 0 && entries.m_entries[i].m_node < nodes);
    }
    Check(model.GetPaneCount() <= VehicleModelResource::kMaxPanes);
    for (uint32_t slot = 0; slot < model.GetPaneSlotCount() && slot < 64; ++slot)
        Check(model.GetFirstPane(slot) < VehicleModelResource::kMaxPanes || model.GetPaneCount() == 0);
    (void)definition->GetRestHeight(true);
    (void)definition->GetCrossSize();
    definition.reset();
    ServiceTable[EVehicleService_ModelTable] = nullptr;
    SetDataReportHook(nullptr);
    return 0;
}
