// Fuzz target: one input read as a vehicle model resource and a definition initialised from it with
// the demo's model table. Either the resource is refused whole (the definition then has no nodes) or
// every look-up answers within its tables and every fixed map keeps to its size. A standard vehicle
// on the definition then swings every body part, poses every pose index (and some beyond), places
// every wheel node, cracks every pane for every part and lays its marks again, all with finite
// matrices.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVehicleModelInput.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "render/services/QuadBatch.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
/// One object of each kind and a few mark batches, as the vehicle system lends them.
class FuzzModelLender final : public VehicleResourceLender
{
public:
    // Only batches whose Initialise succeeds go on the free list, so TakeMarkBatch can't lend one
    // that failed to set up.
    FuzzModelLender()
    {
        for (QuadBatch& batch : m_batches)
            if (batch.Initialise(16, 0, 0, nullptr, nullptr))
                m_free.push_back(&batch);
    }
    // Parts, poses and swings are built again in the member's own storage at every take, so a
    // borrower starts with a newly constructed object. There is one object of each kind: a second
    // take before the return would overwrite the first borrower's. Returning only clears the
    // caller's pointer, since the lender keeps the storage.
    VehiclePartSet* TakeParts(VehicleBody*) override { return new (&m_parts) VehiclePartSet(); }
    void ReturnParts(VehiclePartSet*& parts) override { parts = nullptr; }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return new (&m_poses) NodePoseTable(); }
    void ReturnNodePoses(NodePoseTable*& poses) override { poses = nullptr; }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return new (&m_swings) DoorSwingList(); }
    void ReturnDoorSwings(DoorSwingList*& swings) override { swings = nullptr; }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override
    {
        // The old copy is destroyed before the new one is built over it, so that whatever it owns
        // is let go first.
        m_copy.~ShapeSetCopy();
        return new (&m_copy) ShapeSetCopy();
    }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { copy = nullptr; }
    // Unlike the other objects, the store is lent as it stands, with no reset between takes.
    MarkStore* TakeMarkStore(VehicleBody*, const Vector4&) override { return &m_store; }
    void ReturnMarkStore(MarkStore*& store) override { store = nullptr; }
    QuadBatch* TakeMarkBatch(VehicleBody*, int32_t, const Vector4&) override
    {
        // With every batch out on loan the answer is null, so a vehicle that asks for more marks
        // than the lender has batches also runs its path without one.
        if (m_free.empty())
            return nullptr;
        QuadBatch* const batch = m_free.back();
        m_free.pop_back();
        // Batches are emptied when taken, not when returned, so one that comes back full is still
        // clean for its next borrower.
        batch->Empty();
        return batch;
    }
    void ReturnMarkBatch(QuadBatch*& batch, int32_t) override
    {
        // batch refers to the caller's own pointer, so it has to be stored before it is cleared.
        m_free.push_back(batch);
        batch = nullptr;
    }

private:
    VehiclePartSet m_parts;
    NodePoseTable m_poses;
    DoorSwingList m_swings;
    ShapeSetCopy m_copy;
    MarkStore m_store;
    QuadBatch m_batches[20];
    std::vector<QuadBatch*> m_free;
};

bool IsFiniteMatrix(const Matrix44& m)
{
    for (const Vector4& row : m.m_rows)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    return true;
}

/// Poses, swings, wheels and cracks of a vehicle on the definition.
void ExercisePartsOf(VehicleDefinition& definition)
{
    // The lender is declared outside the inner block, so the vehicle is destroyed while the lender
    // is still registered and alive.
    FuzzModelLender lender;
    SetVehicleResourceLender(&lender);
    {
        StandardVehicleTestDynamics dynamics;
        StandardVehicle vehicle;
        // This runs for refused resources too, so a definition without nodes must still be enough
        // for a bare vehicle.
        Check(vehicle.InitialiseBare(&dynamics, &definition));
        vehicle.AcquireParts();
        const VehicleModelResource& model = definition.GetModel();
        const int32_t nodes = int32_t(model.GetNodeCount());
        // The cap of 256 nodes bounds the work one input can cause.
        for (int32_t n = 0; n < nodes && n < 256; ++n)
        {
            const VehicleModelNode& node = *model.GetNode(n);
            if (node.m_kind != 1)
                continue;
            VehicleMessage swing;
            swing.m_kind = 6;
            // Word 1 names the part by the node's own id, so each message is aimed at a node the
            // model really has.
            swing.SetWord(1, node.m_id);
            swing.SetFloat(3, 0.05f);
            swing.SetFloat(5, 1.0f);
            vehicle.HandleMessage(swing);
        }
        for (int32_t pose = -1; pose < 24; ++pose)
            vehicle.SetPartDeformation(pose, Matrix44::Identity(), 0, 0);
        // The damage is written straight into the record, before UpdateCornerDamage, so that call
        // has a damaged part to work from. FindPart may answer null, and the step is then skipped.
        if (VehiclePartRecord* const part = vehicle.FindPart(0))
            part->m_sideDamageA = 0.6f;
        vehicle.UpdateCornerDamage(true);
        for (int32_t step = 0; step < 8; ++step)
        {
            vehicle.Update(0);
            vehicle.RefreshAfterPhysics();
        }
        // The array is sized by kDriveValueCount: a smaller constant would not compile with these
        // eleven values, and a larger one would leave the rest zero.
        float drive[StandardVehicle::kDriveValueCount] = {0.3f, 1.0f, 2.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
        // Runs from one below the first node to one past the last: a model of 10 nodes is asked
        // for -1 to 10. The finite checks hold for those two as well, so an index outside the
        // table must still leave a finite matrix in out.
        for (int32_t n = -1; n <= nodes && n < 256; ++n)
        {
            Matrix44 out;
            vehicle.GetNodeDeformation(n, out);
            Check(IsFiniteMatrix(out));
            vehicle.ComputeWheelTransform(drive, n, out, Matrix44::Identity(), Matrix44::Identity());
            Check(IsFiniteMatrix(out));
        }
        const int32_t panes = int32_t(model.GetPaneCount());
        // Both ranges overstep at each end: with 3 panes, every part is tried with panes -1, 0, 1,
        // 2 and 3. The lender has at most 20 batches for all of these cracks.
        for (int32_t part = -1; part <= VehiclePartSet::kPartCount; ++part)
            for (int32_t pane = -1; pane <= panes; ++pane)
                vehicle.CrackPane(pane, part, true, Matrix44::Identity());
        // A second part is damaged on its other side before the rebuild, so the marks are laid
        // again over a state that differs from the one they were first made in.
        if (VehiclePartRecord* const part = vehicle.FindPart(1))
            part->m_sideDamageB = 0.9f;
        vehicle.RebuildAllCracks(Matrix44::Identity());
        Check(vehicle.GetMarkCount() >= 0);
        // Every lamp broken, then one frame drawn into a view without a renderer.
        for (int32_t light = 0; light < StandardVehicle::kLightCount; ++light)
            vehicle.SetLightBroken(light, true);
        {
            RenderView view(0);
            vehicle.Draw(view);
        }
        // Called while the lender is still registered, so anything handed back here has somewhere
        // to go.
        vehicle.ReleaseEffectState();
    }
    // The registered pointer is to a local, so it must be cleared before this function returns.
    SetVehicleResourceLender(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the definition, so the input outlives it.
    const FuzzVehicleModelInput input(data, size);
    const uint8_t* const bytes = input.Bytes();
    auto definition = std::make_unique<VehicleDefinition>();
    const bool sound = definition->Initialise(bytes, size);
    const VehicleModelResource& model = definition->GetModel();
    // A refused resource doesn't end the run. Its node count should then be 0, and the range
    // checks below become strict: FindNode can only pass with -1, and any entry in a node list
    // fails.
    Check(sound || !model.HasNodes());
    const int32_t nodes = int32_t(model.GetNodeCount());
    for (const uint16_t kind : {1, 2, 3, 8})
    {
        for (const uint16_t id : {4, 27, 29, 30, 38, 44, 50, 72})
        {
            const int32_t node = definition->FindNode(kind, id);
            Check(node >= -1 && node < nodes);
            // Only the upper bound is checked, so a negative answer for a part that isn't found
            // passes.
            Check(definition->FindPartIndex(kind, id) < VehicleDefinition::kMaxParts);
            ModelLocatorQuery query;
            // The query's node index is looked at only when the call reports a frame.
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
    // At most 64 slots are tried. In a model without panes no first pane can be valid, so any
    // value is accepted there.
    for (uint32_t slot = 0; slot < model.GetPaneSlotCount() && slot < 64; ++slot)
        Check(model.GetFirstPane(slot) < VehicleModelResource::kMaxPanes || model.GetPaneCount() == 0);
    (void)definition->GetRestHeight(true);
    (void)definition->GetCrossSize();
    ExercisePartsOf(*definition);
    // Drawn once as a model-only car at each detail mode with every lamp lit, into a view
    // without a renderer: every node's model index is packed and submitted, none read outside
    // its tables.
    {
        RenderView view(0);
        RenderViewDrawTarget target(view);
        VehicleLodSelect select;
        // The camera is set before the first Draw, and Finish follows the last one while the view
        // and target still exist.
        select.SetCamera(target);
        // No count is passed with the list, so kEndOfLitIds must stay its last element.
        static const uint16_t kEveryLamp[] = {12, 13, 17, 20, 21, 46, 47, 48, 49, 50, 51, 70, 71, 78, 79,
                                              80, 81, 82, 83, VehicleLodSelect::kEndOfLitIds};
        for (const float distance : {5.0f, 60.0f, 120.0f, 400.0f})
        {
            Matrix44 world = Matrix44::Identity();
            // Row 3 holds the translation, so the car stands at z = -5, -60, -120 and -400 in
            // turn.
            world.m_rows[3] = {0.0f, 0.0f, -distance, 1.0f};
            const int32_t mode = select.Draw(world, 3, target, *definition, kEveryLamp, nullptr);
            // The mode is zero or a single bit up to 8; a combination such as 3 fails.
            Check(mode == 0 || mode == 1 || mode == 2 || mode == 4 || mode == 8);
        }
        select.Finish();
    }
    definition.reset();
    return 0;
}
