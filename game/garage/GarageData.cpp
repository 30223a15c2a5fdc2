/*
 * Reads places and names from the fixed garage table, keeps the feature mask and the teleport
 * request in two file-level variables, and searches and fills the profile's garage slots. Slot
 * operations build a new GarageSlots from the installed account on each call, so they follow
 * whichever account is installed at that moment. StoreAllVehicles instead goes out through the
 * installed GarageAccess, so storing a whole package depends on one being installed.
 */
#include "game/garage/GarageData.h"

#include "core/registry/ServiceTable.h"
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageTable.h"
#include "game/garage/VehiclePartEvent.h"
#include "world/seams/GarageAccess.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/MissionProgressTree.h"

namespace
{
uint32_t s_featureMask = GarageData::kAllFeatures;
int32_t s_teleportRequest = GarageData::kNoTeleport;

const GarageTable::Garage& GarageAt(int32_t garage)
{
    return GarageTable::kGarages[garage >= 0 && garage < GarageTable::kGarageCount ? garage : 0];
}

Vector4 PointOf(const float (&p)[4])
{
    return Vector4{p[0], p[1], p[2], p[3]};
}

// The w components count as well, so the result is the plain squared distance only when both
// points carry the same w.
float DistanceSquared(const Vector4& a, const Vector4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}
} // namespace

Vector4 GarageData::GetGaragePosition(int32_t garage)
{
    return PointOf(GarageAt(garage).m_position);
}

float GarageData::GetGarageHeading(int32_t garage)
{
    return GarageAt(garage).m_heading;
}

Vector4 GarageData::GetVehicleExitPosition(int32_t garage)
{
    return PointOf(GarageAt(garage).m_vehicleExit);
}

float GarageData::GetVehicleExitHeading(int32_t garage)
{
    return GarageAt(garage).m_vehicleExitHeading;
}

Vector4 GarageData::GetOnFootExitPosition(int32_t garage)
{
    return PointOf(GarageAt(garage).m_footExit);
}

const char* GarageData::GetGarageName(int32_t garage)
{
    return GarageAt(garage).m_name;
}

bool GarageData::IsSafehouseOpen()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    if (tree == nullptr)
        return false;
    for (const int32_t mission : kSafehouseMissions)
    {
        if (tree->GetMissionStatus(mission) != kCompleteStatus)
            return false;
    }
    return true;
}

// Works in two passes: the first measures the garages and settles `far`, the second picks the
// winner from the stored distances. A garage is returned even when `far` is true.
int32_t GarageData::FindNearestGarage(const Vector4& position, bool& far)
{
    // The safehouse has the last index, so its index is also the number of garages before it.
    // Entries of `d` from `count` on stay unset and must not be read.
    const int32_t count = IsSafehouseOpen() ? GarageTable::kGarageCount : GarageTable::kSafehouse;
    float d[GarageTable::kGarageCount];
    far = true;
    for (int32_t garage = 0; garage < count; ++garage)
    {
        d[garage] = DistanceSquared(position, GetGaragePosition(garage));
        // One garage in range is enough to clear `far`, and a squared distance of exactly 100
        // still counts as near.
        if (!(d[garage] > kNearSquared))
            far = false;
    }
    // A garage wins only when strictly nearer than every later one, so on equal distances the later
    // garage wins.
    for (int32_t garage = 0; garage < count - 1; ++garage)
    {
        // With squared distances 25, 25 and 400, garage 0 fails against garage 1, and garage 1
        // then beats garage 2 and is returned.
        bool nearest = true;
        for (int32_t later = garage + 1; later < count; ++later)
            nearest = nearest && d[garage] < d[later];
        if (nearest)
            return garage;
    }
    // The last garage has no later one to beat, so it wins when no earlier garage did.
    return count - 1;
}

void GarageData::EnableAllFeatures()
{
    s_featureMask = kAllFeatures;
}

void GarageData::SetFeatureMask(uint32_t mask)
{
    s_featureMask = mask & kAllFeatures;
}

void GarageData::SetFeature(uint32_t bits, bool on)
{
    s_featureMask = on ? s_featureMask | bits : s_featureMask & ~bits;
}

bool GarageData::HasFeature(uint32_t bits)
{
    return (s_featureMask & bits) != 0;
}

uint32_t GarageData::GetFeatureMask()
{
    return s_featureMask;
}

int32_t GarageData::GetTeleportRequest()
{
    return s_teleportRequest;
}

void GarageData::SetTeleportRequest(int32_t garage)
{
    // An index outside the table cancels a pending request, so readers get either a valid index or
    // kNoTeleport.
    s_teleportRequest = garage >= 0 && garage < GarageTable::kGarageCount ? garage : kNoTeleport;
}

GarageSlots GarageData::GetSlots()
{
    GarageAccount* const account = GarageAccount::Get();
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    // Without a model table (none attached yet) every 12-bit id may name a model.
    const uint32_t records = table != nullptr ? table->GetRecordCount() : 0;
    // A table with zero records gets the same bound as a missing one.
    const uint32_t models = records > 0 ? records : GarageSlots::kIdMask + 1;
    return GarageSlots(account != nullptr ? account->GetGarageBlock() : std::span<uint8_t>{}, models);
}

int GarageData::FindStoredVehicle(uint32_t modelWord)
{
    const GarageSlots slots = GetSlots();
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        if (slots.HoldsVehicle(slot) &&
            GarageSlots::ModelId(slots.GetModelWord(slot)) == GarageSlots::ModelId(modelWord))
            return slot;
    }
    // 0 can stand for "none" because the search starts at slot 1.
    return 0;
}

bool GarageData::StoreVehicle(uint32_t modelWord)
{
    GarageSlots slots = GetSlots();
    int empty = 0;
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        if (slots.HoldsVehicle(slot) &&
            GarageSlots::ModelId(slots.GetModelWord(slot)) == GarageSlots::ModelId(modelWord))
            return false;
        // The first free slot is only remembered, as the model may still turn up further on: with
        // slot 1 free and the model in slot 5, the call must return false and leave slot 1 alone.
        if (empty == 0 && slots.IsFree(slot))
            empty = slot;
    }
    if (empty == 0)
        return false;
    // The reset comes before the model word, so the vehicle starts from a fresh record and not
    // from what the slot held before.
    slots.ResetSlot(empty);
    slots.SetModelWord(empty, modelWord);
    return true;
}

void GarageData::StoreAllVehicles()
{
    const SpoolableResourceManager* const spooler =
        GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    GarageAccess* const garage = GarageAccess::Get();
    if (spooler == nullptr || garage == nullptr)
        return;
    // Model order decides who gets a place: once the stored slots are full, StoreVehicle turns the
    // remaining models away.
    for (uint16_t model = 0; model < kCodeModelCount; ++model)
    {
        if (spooler->IsInPackage(kVehicleKind, model))
            garage->StoreVehicle(model);
    }
}

void GarageData::SendPartEvent(VehicleBody* vehicle, uint16_t partId, float amount)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    if (definition == nullptr)
        return;
    // The index goes into the event, while the node is looked up only to test its flag. Both
    // searches use the same kind and part id, and a failure of either sends nothing.
    const int32_t part = definition->FindPartIndex(kBodyPartKind, partId);
    const VehicleModelNode* const node = definition->GetModel().GetNode(definition->FindNode(kBodyPartKind, partId));
    if (part < 0 || node == nullptr || (node->m_flags & 1u) == 0)
        return;
    VehiclePartEvent event;
    event.Init(part, amount, amount, 0, 0);
    VehicleMessage message;
    event.WriteMessage(message);
    vehicle->HandleMessage(message);
}
