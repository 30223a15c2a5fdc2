/*
 * Small helpers that keep no state: each works from its arguments or from what the camera, effects
 * service or action map holds at the call. CameraForward gives the look direction, which
 * TurnAlongCameraGround flattens to turn stick input into a world direction. A missing camera,
 * weapon or target gives a fixed fallback value, but missing markers come back as null and callers
 * have to test for that.
 */
#include "control/player/PlayerCommandSupport.h"

#include "control/input/InputActionMap.h"
#include "core/registry/ServiceTable.h"
#include "effects/marks/TargetMarkers.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinition.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace PlayerCommandSupport
{
namespace
{
constexpr float kLeastFlatLength = 1.0e-6f;
}

TargetMarkers* LockOnMarkers()
{
    VisualEffectsManager* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    return effects != nullptr ? effects->GetTargetMarkers() : nullptr;
}

Vector4 CameraForward()
{
    const Camera* const camera = GetCurrentCamera();
    if (camera == nullptr)
        return Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    // The camera's third axis points back from what it looks at.
    Vector4 forward = camera->GetMatrix().m_rows[2].Negate3();
    // Makes it a pure direction, whatever the matrix row held in w.
    forward.w = 0.0f;
    return forward;
}

Vector4 TurnAlongCameraGround(const Vector4& input)
{
    const Vector4 forward3 = CameraForward();
    const float length = std::hypot(forward3.x, forward3.z);
    // Rescaling to length 1 keeps the camera's pitch from shortening the input: (0, -0.8, 0.6)
    // becomes (0, 0, 1). Looking straight down leaves nothing to rescale, so +z stands in.
    const Vector4 forward = length > kLeastFlatLength ? Vector4{forward3.x / length, 0.0f, forward3.z / length, 0.0f}
                                                      : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    // For forward (0, 0, 1) this is (1, 0, 0), so an input x of -1 gives (-1, 0, 0).
    const Vector4 left{forward.z, 0.0f, -forward.x, 0.0f};
    return left.Scale3(input.x).Add3(forward.Scale3(input.z));
}

float FollowRate(float state, float wanted, float step)
{
    if (wanted == 0.0f)
        return 0.0f;
    // Reversing drops the old rate at once: state 0.5, wanted -1 and step 0.1 give -0.1, not 0.4.
    if ((state < 0.0f) != (wanted < 0.0f))
        state = 0.0f;
    // Landing exactly on the wanted value avoids stepping past it and swinging around it.
    if (std::fabs(wanted - state) <= step)
        return wanted;
    return state + (wanted > state ? step : -step);
}

float SpreadShare(const Weapon* weapon)
{
    if (weapon == nullptr)
        return 0.0f;
    const WeaponDefinition& definition = weapon->GetDefinition();
    const float range = definition.m_spreadMax - definition.m_spreadMin;
    // A weapon without a spread range (none in the hands) has no share: 0, not 0/0.
    if (!(std::fabs(range) > 0.0f))
        return 0.0f;
    // With a least of 1, a most of 5 and a spread of 2 this is 0.25.
    return (weapon->GetSpread() - definition.m_spreadMin) / range;
}

float LockProgress(const TargetRef* target)
{
    return target != nullptr ? std::clamp(target->m_spare, 0.0f, 1.0f) : 0.0f;
}

bool HasLookActionText()
{
    return GetGlobalActionMap().HasActionText("Character_Look_LeftRight");
}

Vector4 TurnAboutVertical(const Vector4& direction, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // An angle of 90 degrees turns (0, 0, 1) into (1, 0, 0); the height is kept.
    return Vector4{direction.x * c + direction.z * s, direction.y, -direction.x * s + direction.z * c, 0.0f};
}
} // namespace PlayerCommandSupport
