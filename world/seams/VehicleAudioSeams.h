#pragma once

#include "core/maths/Vector4.h"
#include "sound/ImpactSounds.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/Spooling/SpoolKindOwners.h"

#include <cstdint>

class VehicleDefinition;
struct ContactReport;
struct PhysicsBody;

// The vehicle data and audio services the world frame reaches, with their least behaviour until
// their own code lands.

/// The loaded vehicle definitions. Service 195.
class VehicleDefinitionCache
{
public:
    static constexpr int32_t kMaxModels = 16;

    virtual ~VehicleDefinitionCache() = default;
    /// Fills up to kMaxModels ids of models whose definitions are loaded; the count.
    virtual int32_t GetLoadedModels(uint32_t* /*outIds*/) const { return 0; }
    virtual const VehicleDefinition* GetDefinition(uint32_t /*modelId*/) const { return nullptr; }
};

/// The vehicle model table. Service 197.
class VehicleModelTable
{
public:
    /// Bits of a model record's flags.
    static constexpr uint32_t kFlagAmbient = 0x02;   ///< may be drawn for traffic without a weight
    static constexpr uint32_t kFlagSpecial = 0x10;   ///< not a plain model
    static constexpr uint32_t kFlagRare = 0x20;      ///< drawn with weight 0

    virtual ~VehicleModelTable() = default;
    /// True with the record's flags when the table has a record for the model.
    virtual bool FindFlags(uint32_t /*modelId*/, uint32_t& /*outFlags*/) const { return false; }
};

/// The vehicles' part of the contact decision: 9 (ignore) or 10 (respond).
using VehicleContactFilterFn = int32_t (*)(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);
/// Null: the least filter, which lets every contact through (10).
void SetVehicleContactFilter(VehicleContactFilterFn filter);
int32_t VehicleContactFilter(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact);

/// Chooses and plays an impact sound.
using ImpactSoundFn = void (*)(const ImpactRecord& impact);
/// Null: the level's impact sounds (service 99) hear them.
void SetImpactSoundPlayer(ImpactSoundFn player);
void PlayImpactSound(const ImpactRecord& impact);

/// The owner of the Animation kind. Service 25, made by the animation system.
class AnimationClipSetManager : public SpoolKindOwner
{
};

TAMSOL_SERVICE_TYPE(EWorldService_AnimationClipSetManager, AnimationClipSetManager);
TAMSOL_SERVICE_TYPE(EWorldService_VehicleDefinitionCache, VehicleDefinitionCache);
TAMSOL_SERVICE_TYPE(EWorldService_VehicleModelTable, VehicleModelTable);
