#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>

class VehicleBody;
class VehicleDefinition;

/// The visual effects manager the dynamics borrow from: the service in its table slot, or null.
VisualEffectsManager* GetWheelEffectsManager();

/// The ground height under a point (the physics world's ground hook); false when there is none.
bool QueryWheelEffectGround(const Vector4& point, float& outHeight);

/// One wheel's borrowed effects.
struct WheelEffectSet
{
    TyreSmokeEffect* m_smoke = nullptr;
    LooseSurfaceEffect* m_dust = nullptr;
    SkidMarkStrip* m_strip = nullptr;
    WheelSprayEffect* m_spray = nullptr;
    /// The strip is laying a run of marks that has not been stopped yet.
    bool m_marking = false;

    /// Starts (or goes on with) a run of marks on the held strip.
    void StartMarks();
    /// Ends the run the strip is laying, fading it out. Only the first call after a run ends the
    /// fade: a strip told to stop again while fading is cut off at once.
    void EndMarks();
    /// Clears every visible flag.
    void Hide();
    /// Gives every effect back (none without a manager).
    void Release(VisualEffectsManager* manager);
    bool HoldsAny() const { return m_smoke != nullptr || m_dust != nullptr || m_strip != nullptr || m_spray != nullptr; }
};

/// Up to four exhausts of a vehicle, one per exhaust record of its definition.
struct ExhaustSet
{
    static constexpr int32_t kCount = 4;
    /// The value every vehicle gives an exhaust when it takes it: 1 leaves the puffs at the
    /// effect's own starting alpha.
    static constexpr float kExhaustValue = 1.0f;
    static constexpr float kMphPerMetrePerSecond = 2.23704f;
    static constexpr float kTopMph = 15.0f;
    static constexpr float kFadePerMph = 0.06666667f;
    /// Part states from this one on are no longer on the vehicle.
    static constexpr int32_t kPartGoneState = 4;
    /// The body's condition once it is wrecked. No definition lets a destroyed body puff: it is
    /// wrecked, and a wrecked body never puffs.
    static constexpr int32_t kDestroyedCondition = 3;

    ExhaustEffect* m_effects[kCount] = {};

    /// The puffs' intensity at a body speed (m/s): 1 - mph / 15; false above 15 mph.
    static bool IntensityAt(float bodySpeed, float& outIntensity);
    /// Places and shows the exhausts of the definition that are on the body: `allowed` says the
    /// vehicle may puff at all (engine started, slow, not wrecked ...), `running` that it puffs now.
    void Update(const Matrix44& transform, const VehicleDefinition& definition, VehicleBody& body, bool allowed,
                bool running, float intensity, VisualEffectsManager* manager, EffectOwner* owner);
    void Hide();
    void Release(VisualEffectsManager* manager);
    bool HoldsAny() const;
};
