// Kinds 5 and 6: flashes that last two updates, and rockets flying until they meet something.
#include "world/static/WorldInstanceKinds.h"

#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "sound/SoundHandle.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldInstanceDraw.h"
#include "world/static/WorldInstanceMaths.h"

namespace
{
constexpr uint32_t kNoModel = 0xFFFF;
constexpr Vector4 kFlashLightColour{1.0f, 1.0f, 1.0f, 1.0f};
/// Brightness, radius (metres) and seconds of the lights: a muzzle flash's brief one, and a
/// rocket's, which lasts until the rocket puts it out.
constexpr float kFlashLightValues[3] = {2.0f, 12.0f, 0.2f};
constexpr float kRocketLightValues[3] = {4.0f, 15.0f, 0.0f};
/// The bodies a rocket's cast sees.
constexpr uint32_t kRocketCastMask = 0xFFFF;
constexpr float kShortSpeed = 0.00001f;
/// Explosion values of a rocket: strength, radius, the unread word and the setting.
constexpr float kExplosionStrength = 2.0f;
constexpr float kExplosionRadius = 8.5f;
constexpr uint32_t kExplosionWord = 6;
constexpr uint32_t kExplosionSetting = 2;

Matrix44 Translated(const Vector4& position)
{
    Matrix44 m = Matrix44::Identity();
    m.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    return m;
}
} // namespace

bool FlashRecord::Initialise(const FlashSpawnRecord& record, const WorldInstanceServices& services)
{
    *this = FlashRecord();
    m_matrix = record.m_matrix;
    // A key without a model is no failure: the flash still gives its light, and Draw leaves the
    // model out.
    m_modelId = services.LookUp(record.m_modelKey + kKeyOffset);
    m_faceCamera = record.m_faceCamera;
    m_intensity = 1.0f;
    // Both values start equal, so a draw before the first update shows full brightness.
    m_previousIntensity = 1.0f;
    if (services.m_lights != nullptr)
        services.m_lights->AddTransientLight(m_matrix.m_rows[3], kFlashLightColour, kFlashLightValues[0],
                                             kFlashLightValues[1], kFlashLightValues[2]);
    return true;
}

bool FlashRecord::Update()
{
    // Tested before the fade, so the last step down to zero is still drawn. With a fade of 0.5 the
    // intensity goes 1, 0.5, 0 and the third call returns true.
    if (m_intensity <= 0.0f)
        return true;
    m_previousIntensity = m_intensity;
    m_intensity -= kFadePerUpdate;
    return false;
}

void FlashRecord::Draw(RenderView& view, const Matrix44& camera, float factor) const
{
    if (m_modelId == kNoModel)
        return;
    WorldInstanceModelDraw draw;
    draw.m_matrix = m_matrix;
    if (m_faceCamera != 0)
    {
        // Turned to face the camera, and drawn just in front of it along the line of sight so that
        // nearby geometry does not cut it.
        const Vector4 eye = camera.m_rows[3];
        const Vector4 toFlash = m_matrix.m_rows[3].Subtract(eye);
        const float distance = toFlash.Length3();
        Vector4 at = m_matrix.m_rows[3];
        // With a depth of 2 and a distance of 10 the offset is scaled by 0.2, which leaves the
        // flash 2 units from the eye. A nearer flash stays where it is, which also keeps a zero
        // distance out of the division.
        if (distance > kCameraFacingDepth)
            at = eye.Add3(toFlash.Scale3(kCameraFacingDepth / distance));
        at.w = 1.0f;
        draw.m_matrix.MakeLookAt(at, {eye.x, eye.y, eye.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    }
    draw.m_modelId = m_modelId;
    draw.m_flags = kDrawFlags;
    // Blended between the last two updates, so the fade looks smooth at frame rates above the
    // update rate.
    draw.m_alpha = IntensityAt(factor);
    draw.m_lit = false;
    DrawWorldInstanceModel(view, WorldInstanceServices{}, draw);
}

// The sound is borrowed: the caller owns the handle, and it has to outlive the rocket or its
// Release. A null sound makes a silent rocket.
bool RocketRecord::Initialise(const RocketSpawnRecord& record, const WorldInstanceServices& services, SoundHandle* sound)
{
    *this = RocketRecord();
    m_modelId = services.LookUp(kModelKey);
    if (m_modelId == kNoModel)
        m_modelId = services.LookUp(kFallbackKey);
    // Given up before any effect, light or sound has started, so a failed record leaves nothing
    // running.
    if (m_modelId == kNoModel)
        return false;
    m_speed = record.m_velocity.Length3();
    // A rocket without a usable speed points along -z, the axis its model flies along, so the
    // rotation below becomes the identity.
    m_direction = m_speed > kShortSpeed ? record.m_velocity.Scale3(1.0f / m_speed) : Vector4{0.0f, 0.0f, -1.0f, 0.0f};
    // The direction stays fixed for the whole flight, so the rotation is built once and Update
    // moves only the position row.
    m_matrix = RotationBetween({0.0f, 0.0f, -1.0f, 0.0f}, m_direction);
    m_matrix.m_rows[3] = {record.m_position.x, record.m_position.y, record.m_position.z, 1.0f};
    // The launcher settles how fast and how far it flies.
    m_targetSpeed = record.m_targetSpeed;
    m_acceleration = record.m_mode == RocketSpawnRecord::kAcceleratingMode ? kSlowAcceleration : 0.0f;
    // The count becomes the distance left to fly, in the same units as the step.
    m_range = static_cast<float>(record.m_count);
    m_shooter = record.m_shooter;
    m_owner = record.m_owner;
    m_ownerBody = record.m_ownerBody;
    // The effect and the light sit behind the rocket by kTrailOffset along its flight.
    const Vector4 trail = GetPosition().Subtract(m_direction.Scale3(kTrailOffset));
    if (services.m_effects != nullptr)
        m_effect = services.m_effects->StartLoopingEffect(kTrailEffect, Translated(trail));
    if (services.m_lights != nullptr)
        m_light = services.m_lights->AddTransientLight(trail, kLightColour, kRocketLightValues[0],
                                                       kRocketLightValues[1], kRocketLightValues[2]);
    m_sound = sound;
    if (m_sound != nullptr)
        m_sound->PlayAt(kSoundBank, kSound, 1.0f, 1.0f, GetPosition());
    return true;
}

// Moves the rocket by one step, or explodes it where it met something or ran out of range. True
// means it is finished, and the caller must release it.
bool RocketRecord::Update(const WorldInstanceServices& services)
{
    // Speed times the time of one update plus half the acceleration times that time squared. At 30
    // updates a second, a speed of 60 and an acceleration of 180 give 2 + 0.1 = 2.1 units.
    const float step = m_speed / kUpdatesPerSecond + m_acceleration / (2.0f * kUpdatesPerSecond * kUpdatesPerSecond);
    const Vector4 start = GetPosition();
    // Negative stands for nothing met so far.
    float hitDistance = -1.0f;
    if (services.m_physics != nullptr && step > 0.0f)
    {
        const RayDescriptor ray{m_ownerBody, {start.x, start.y, start.z, 0.0f}, m_direction, step, kRocketCastMask};
        RayCastResult result{};
        services.m_physics->RayCast(ray, result, 0, 0.0f, nullptr, nullptr, 0);
        // Only a hit nearer than this step's distance counts.
        if (result.m_distance < step)
            hitDistance = result.m_distance;
    }
    // Characters are looked for only when the cast found no body within the step.
    if (hitDistance < 0.0f && services.m_weapons != nullptr)
    {
        const float distance =
            services.m_weapons->NearestCharacterOnSegment(start, start.Add3(m_direction.Scale3(step)), m_shooter);
        if (distance != WeaponFire::kNoHit)
            hitDistance = distance;
    }
    float reach = 0.0f;
    if (hitDistance >= 0.0f)
    {
        m_range = -hitDistance;
        reach = hitDistance;
    }
    else
    {
        // Without a hit the range shrinks by the step. With 3 units left and a step of 5, reach is
        // 3 and the range becomes -2, so the rocket explodes 3 units on, where its range ended,
        // and not at the end of the step.
        reach = m_range;
        m_range -= step;
    }
    if (m_range < 0.0f)
    {
        if (services.m_weapons != nullptr)
        {
            Vector4 at = start.Add3(m_direction.Scale3(reach));
            at.w = 1.0f;
            services.m_weapons->Explode(at, kExplosionStrength, kExplosionRadius, kExplosionWord, kExplosionSetting,
                                        m_owner);
        }
        return true;
    }

    m_matrix.m_rows[3] = start.Add3(m_direction.Scale3(step));
    m_matrix.m_rows[3].w = 1.0f;
    Vector4 trail = GetPosition().Subtract(m_direction.Scale3(kTrailOffset));
    trail.w = 1.0f;
    if (services.m_effects != nullptr)
        services.m_effects->SetEffectTransform(m_effect, Translated(trail));
    if (services.m_lights != nullptr)
        services.m_lights->MoveTransientLight(m_light, trail);
    // Checked after the move, so a change of speed counts from the next step. The test is strict:
    // at exactly the target speed the rocket still gains one more increment.
    if (m_speed > m_targetSpeed)
        m_acceleration = 0.0f;
    else
        m_speed += m_acceleration / kUpdatesPerSecond;
    // The handle plays from its own position, so it has to be moved along on every update.
    if (m_sound != nullptr)
        m_sound->Position() = GetPosition();
    return false;
}

void RocketRecord::Draw(RenderView& view, float factor) const
{
    const float seconds = factor / kUpdatesPerSecond;
    // The same formula as the step in Update, run for part of it. At factor 1 it gives the place
    // the next update moves the rocket to, so there is no jump between the two.
    const float along = m_speed * seconds + 0.5f * m_acceleration * seconds * seconds;
    WorldInstanceModelDraw draw;
    draw.m_matrix = m_matrix;
    draw.m_matrix.m_rows[3] = GetPosition().Add3(m_direction.Scale3(along));
    draw.m_matrix.m_rows[3].w = 1.0f;
    draw.m_modelId = m_modelId;
    draw.m_flags = kDrawFlags;
    draw.m_lit = false;
    DrawWorldInstanceModel(view, WorldInstanceServices{}, draw);
}

// Must run once for every rocket that was initialised, since the looping effect, the light and the
// sound do not end by themselves. The sound is stopped, but its handle stays with its owner.
void RocketRecord::Release(const WorldInstanceServices& services)
{
    if (services.m_lights != nullptr)
        services.m_lights->ReleaseLight(m_light);
    m_light = {};
    if (services.m_effects != nullptr)
        services.m_effects->StopEffect(m_effect);
    m_effect = {};
    if (m_sound != nullptr)
        m_sound->Stop();
    m_sound = nullptr;
}
