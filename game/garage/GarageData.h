#pragma once

#include "core/maths/Vector4.h"
#include "game/garage/GarageSlots.h"

#include <cstdint>

class VehicleBody;

/// What the rest of the game knows about the garages: where they are, which is nearest, where a
/// player leaves them, which garage functions the missions allow, the teleport to a garage asked
/// for, and the vehicles stored in the profile's garage slots. The feature mask and the teleport
/// request are process-wide and live for the whole run.
class GarageData
{
public:
    /// Feature bits: what the missions allow in the garage.
    static constexpr uint32_t kFeatureRepair = 1;
    static constexpr uint32_t kFeatureMaskId = 2;
    static constexpr uint32_t kFeatureSelection = 4;
    static constexpr uint32_t kFeatureBodywork = 8;
    static constexpr uint32_t kFeaturePerformance = 16;
    static constexpr uint32_t kFeatureAccessories = 32;
    static constexpr uint32_t kFeaturePaint = 64;
    static constexpr uint32_t kFeatureTeleport = 128;
    static constexpr uint32_t kFeatureSafehouseTeleport = 256;
    static constexpr uint32_t kFeatureTestRun = 512;
    static constexpr uint32_t kAllFeatures = 1023;
    static constexpr int32_t kNoTeleport = -1;
    /// More than this squared distance from every garage is far (10 m).
    static constexpr float kNearSquared = 100.0f;
    /// The missions whose completion (status 3) opens the safehouse.
    static constexpr int32_t kSafehouseMissions[3] = {25, 27, 29};
    static constexpr int32_t kCompleteStatus = 3;
    /// The vehicle model ids a code may store.
    static constexpr uint16_t kCodeModelCount = 200;
    /// The spool kind of vehicles.
    static constexpr int kVehicleKind = 0;
    /// The part ids the missions send part events to.
    static constexpr uint16_t kBodyPartKind = 1;

    /// A garage index outside 0-3 answers garage 0.
    static Vector4 GetGaragePosition(int32_t garage);
    static float GetGarageHeading(int32_t garage);
    static Vector4 GetVehicleExitPosition(int32_t garage);
    static float GetVehicleExitHeading(int32_t garage);
    static Vector4 GetOnFootExitPosition(int32_t garage);
    static const char* GetGarageName(int32_t garage);

    /// Missions 25, 27 and 29 all have status 3 in the mission progress tree.
    static bool IsSafehouseOpen();
    /// The nearest garage considered (0-2, and 3 once the safehouse is open; on equal distances the
    /// later garage); `far` when the position is more than 10 m from every one considered.
    static int32_t FindNearestGarage(const Vector4& position, bool& far);

    static void EnableAllFeatures();
    static void SetFeature(uint32_t bits, bool on);
    /// Any of the bits allowed.
    static bool HasFeature(uint32_t bits);
    static uint32_t GetFeatureMask();

    /// The garage index a teleport page asked for, -1 when none.
    static int32_t GetTeleportRequest();
    static void SetTeleportRequest(int32_t garage);

    /// The profile's garage slots (no slots without an installed account); model ids are bounded by
    /// the model table when one with records is attached.
    static GarageSlots GetSlots();
    /// The stored slot 1-127 holding the model (low 12 bits compared; any body variant), 0 when none.
    static int FindStoredVehicle(uint32_t modelWord);
    /// Stores the model in the first empty slot unless it is already stored; with every slot in use
    /// nothing is stored.
    static void StoreVehicle(uint32_t modelWord);
    /// Stores every vehicle model of the vehicle spool package, in model order, through the
    /// installed garage.
    static void StoreAllVehicles();
    /// Tells the vehicle's part (a node of kind 1 with the part id) of damage by the amount, when
    /// the model has that part and its node is flagged; otherwise nothing.
    static void SendPartEvent(VehicleBody* vehicle, uint16_t partId, float amount);
};
