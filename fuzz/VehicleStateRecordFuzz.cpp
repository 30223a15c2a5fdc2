// Fuzz target: one input read as a stored vehicle state record (a profile's or a garage slot's) and
// applied to the demo car. Every read stays within the record; what is read writes back to a block
// that reads the same again; the car the state is applied to keeps finite part damages within
// [0, 1] and a damage within [0, 1], and writes a body block of one of the four sizes.
#include "fuzz/FuzzCheck.h"
#include "core/registry/ServiceTable.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "tools/content/VehicleModelWriter.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/bodies/VehicleStateRecord.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
/// The part records, poses and mark store of one vehicle; no door swings, shape copies or batches.
class FuzzStateLender final : public VehicleResourceLender
{
public:
    VehiclePartSet* TakeParts(VehicleBody*) override { return new (&m_parts) VehiclePartSet(); }
    void ReturnParts(VehiclePartSet*& parts) override { parts = nullptr; }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return new (&m_poses) NodePoseTable(); }
    void ReturnNodePoses(NodePoseTable*& poses) override { poses = nullptr; }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return nullptr; }
    void ReturnDoorSwings(DoorSwingList*& swings) override { swings = nullptr; }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return nullptr; }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { copy = nullptr; }
    MarkStore* TakeMarkStore(VehicleBody*, const Vector4&) override { return &m_store; }
    void ReturnMarkStore(MarkStore*& store) override { store = nullptr; }

private:
    VehiclePartSet m_parts;
    NodePoseTable m_poses;
    MarkStore m_store;
};

bool SameBlock(const VehicleBodyState& a, const VehicleBodyState& b)
{
    std::vector<uint8_t> first(a.GetSize());
    std::vector<uint8_t> second(b.GetSize());
    WriteVehicleBodyState(a, first);
    WriteVehicleBodyState(b, second);
    return first == second;
}

void CheckVehicle(StandardVehicle& vehicle)
{
    const float damage = vehicle.GetDamage();
    Check(std::isfinite(damage) && damage >= 0.0f && damage <= 1.0f);
    for (int32_t slot = 0; slot < VehiclePartSet::kPartCount; ++slot)
    {
        const VehiclePartRecord* const part = vehicle.FindPart(slot);
        if (part == nullptr)
            continue;
        Check(part->m_sideDamageA >= 0.0f && part->m_sideDamageA <= 1.0f && part->m_sideDamageB >= 0.0f &&
              part->m_sideDamageB <= 1.0f &&
              std::isfinite(part->m_impactSum));
        Check(part->m_state <= EPartState_Detached);
    }
    std::vector<uint8_t> written(128);
    const size_t size = vehicle.WriteState(written);
    Check(size == 28 || size == 52 || size == 68 || size == 92);
    const VehicleBodyState again = ReadVehicleBodyState(std::span<const uint8_t>(written.data(), size));
    Check(std::isfinite(again.m_summary.m_frontA) && std::isfinite(again.m_summary.m_impactSum));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<uint8_t> record(data, data + size);
    VehicleStateRecord view;
    if (!ReadVehicleStateRecord(record, view))
    {
        Check(view.m_body.empty() && view.m_dynamics.empty());
        return 0;
    }
    Check(view.m_body.data() >= record.data() && view.m_body.data() + view.m_body.size() == record.data() + size);
    const VehicleBodyState state = ReadVehicleBodyState(view.m_body);
    std::vector<uint8_t> block(state.GetSize());
    Check(WriteVehicleBodyState(state, block) == block.size());
    Check(SameBlock(ReadVehicleBodyState(block), state));

    const std::vector<uint8_t> table = DemoVehicleData::BuildModelTable();
    auto models = std::make_unique<VehicleModelTable>();
    models->SetTable(table.data(), table.size());
    ServiceTable[EVehicleService_ModelTable] = models.get();
    const std::vector<uint8_t> model = WriteVehicleModel(DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow));
    auto definition = std::make_unique<VehicleDefinition>();
    Check(definition->Initialise(model.data(), model.size()));

    FuzzStateLender lender;
    SetVehicleResourceLender(&lender);
    {
        StandardVehicleTestDynamics dynamics;
        StandardVehicle vehicle;
        Check(vehicle.Initialise(view.m_body, &dynamics, definition.get()));
        CheckVehicle(vehicle);
        vehicle.ApplyState(view.m_body);
        vehicle.ApplyDamageSummary(state.m_summary);
        CheckVehicle(vehicle);
        vehicle.ReleaseEffectState();
    }
    SetVehicleResourceLender(nullptr);
    ServiceTable[EVehicleService_ModelTable] = nullptr;
    return 0;
}
