/*
 * Finds where a ray or segment first meets a character. TestCharacterHit picks one upright volume
 * from the character's state and checks the ray against it at a single point, where the ray passes
 * nearest the body. FindCharacterOnRay and NearestCharacterOnSegment run that test over the
 * character lists and keep the closest answer. Directions must be unit vectors, because the
 * projection onto them is read as a distance. Walls and vehicle bodies play no part here, so a
 * caller must cast against the world itself.
 */
#include "vehicle_use/weapons/fire/WeaponFireService.h"

#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Heights above the feet of one row of the hit volumes.
struct HitVolume
{
    // Height of the point that is projected onto the ray; the ray is judged only where it passes
    // nearest to that point.
    float m_projection;
    bool m_hasHead;
    float m_headLow;
    float m_headHigh;
    float m_bodyLow;
    float m_bodyHigh;
    float m_radius;
};

constexpr HitVolume kRidingVolume{0.55f, true, 0.8f, 1.05f, -0.3f, 1.1f, 0.3f};
// There is no head in this row, so its zero head heights are never compared.
constexpr HitVolume kDeadVolume{0.125f, false, 0.0f, 0.0f, 0.0f, 0.25f, 0.4f};
constexpr HitVolume kCrouchedVolume{0.4f, true, 0.65f, 0.9f, 0.0f, 0.8f, 0.4f};
constexpr HitVolume kTakenDownVolume{0.75f, true, 1.45f, 1.7f, 0.0f, 1.5f, 1.0f};
constexpr HitVolume kStandingVolume{0.75f, true, 1.45f, 1.7f, 0.0f, 1.5f, 0.3f};
constexpr float kHeadRadiusSquared = 0.0225f;
constexpr int32_t kLowCrouchKind = 3;
constexpr int32_t kSeatedState = 4;

/// The first row of the table that applies to the character.
const HitVolume& VolumeOf(const CharacterInterface& character)
{
    // The order decides between states that overlap: a dead character still in a vehicle gets the
    // riding row, not the dead one.
    if (character.GetCurrentVehicle() != nullptr)
        return kRidingVolume;
    if (character.IsDead())
        return kDeadVolume;
    if (character.GetCrouchKind() == kLowCrouchKind)
        return kCrouchedVolume;
    if (character.IsTakenDown())
        return kTakenDownVolume;
    return kStandingVolume;
}

Vector4 PositionOf(const CharacterInterface& character)
{
    Vector4 position;
    character.GetPosition(position);
    return position;
}

/// Calls the visitor with every character of the six lists (or only of `onlyList`), in list order.
template <typename Visitor>
void ForEachCharacter(int32_t onlyList, Visitor&& visit)
{
    const CharacterManager* const manager = CharacterManager::Get();
    if (manager == nullptr)
        return;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        if (onlyList >= 0 && list != onlyList)
            continue;
        const CharacterManager::List& characters = manager->GetList(list);
        for (int32_t i = 0; i < characters.m_count; ++i)
        {
            if (characters.m_characters[i] != nullptr)
                visit(*characters.m_characters[i]);
        }
    }
}
} // namespace

VehicleBody* ShooterVehicle(const CharacterInterface* shooter)
{
    if (shooter == nullptr)
        return nullptr;
    if (VehicleBody* const riding = shooter->GetCurrentVehicle())
        return riding;
    if (!shooter->IsOnSeatPoint())
        return nullptr;
    const PositionedObject* support = nullptr;
    shooter->GetSupportVehicle(support);
    return const_cast<VehicleBody*>(dynamic_cast<const VehicleBody*>(support));
}

CharacterHitTest WeaponFireService::TestCharacterHit(const Vector4& origin, const Vector4& direction,
                                                     const CharacterInterface& character)
{
    CharacterHitTest miss;
    if (character.IsDead() && character.IsFadingOut())
        return miss;
    const HitVolume& volume = VolumeOf(character);
    const Vector4 position = PositionOf(character);
    Vector4 raised = position;
    raised.y += volume.m_projection;
    // Distance along the unit direction to the ray's point nearest the raised one. The negated
    // test below turns away characters behind the origin and a NaN distance alike.
    const float t = direction.Dot4(raised.Subtract(origin));
    if (!(t > 0.0f))
        return miss;
    const Vector4 x = origin.Add(direction.Scale(t));
    const float h = x.y - position.y;
    const float dx = x.x - position.x;
    const float dz = x.z - position.z;
    const float r2 = dx * dx + dz * dz;
    // Take a standing character and a level ray 1.6 above the feet. At distance 10, h lies between
    // 1.45 and 1.7, so it is a head hit if r2 is below 0.0225. At distance 40 the head is not
    // tested and 1.6 is above the body's 1.5, so the same ray misses.
    if (t < kHeadHitRange && volume.m_hasHead && h > volume.m_headLow && h < volume.m_headHigh &&
        r2 < kHeadRadiusSquared)
        return {t, true};
    if (h < volume.m_bodyLow || h > volume.m_bodyHigh)
        return miss;
    if (r2 <= volume.m_radius * volume.m_radius)
        return {t, false};
    return miss;
}

float WeaponFireService::NearestCharacterOnSegment(const Vector4& start, const Vector4& end, const void* ignored)
{
    Vector4 d = end.Subtract(start);
    const float length = d.Length4();
    // A segment of no length has no direction: nothing lies on it.
    if (!(length > 0.0f) || !std::isfinite(length))
        return kNoHit;
    d = d.Scale(1.0f / length);
    // A cheap box test on the feet position, ahead of the full test. The box reaches 1.7 further
    // down because a segment at head height passes that far above the feet.
    const Vector4 low{std::min(start.x, end.x) - 0.3f, std::min(start.y, end.y) - 1.7f, std::min(start.z, end.z) - 0.3f,
                      0.0f};
    const Vector4 high{std::max(start.x, end.x) + 0.3f, std::max(start.y, end.y), std::max(start.z, end.z) + 0.3f,
                       0.0f};
    float nearest = kNoHit;
    ForEachCharacter(-1, [&](const Character& character) {
        // The cast to CharacterInterface comes first because a base subobject may sit at another
        // address than the Character; ignored must hold that interface address to match.
        if (static_cast<const void*>(static_cast<const CharacterInterface*>(&character)) == ignored)
            return;
        const Vector4 p = PositionOf(character);
        if (p.x < low.x || p.x > high.x || p.y < low.y || p.y > high.y || p.z < low.z || p.z > high.z)
            return;
        const CharacterHitTest hit = TestCharacterHit(start, d, character);
        if (hit.m_distance != kNoHitDistance)
            nearest = std::min(nearest, hit.m_distance);
    });
    return nearest;
}

WeaponFireService::CharacterPass WeaponFireService::FindCharacterOnRay(const Vector4& origin, const Vector4& direction,
                                                                       float range, const CharacterInterface* shooter,
                                                                       const VehicleBody* shooterVehicle,
                                                                       int32_t onlyList) const
{
    CharacterPass pass;
    // Starts beyond the range, so m_rayLength is the limit for the first hit; after a hit both are
    // equal. With no hit m_rayLength stays the full range for the caller's world cast.
    pass.m_bestDistance = range + 1.0f;
    pass.m_rayLength = range;
    ForEachCharacter(onlyList, [&](Character& c) {
        CharacterInterface* const candidate = &c;
        if (candidate == shooter)
            return;
        if (shooterVehicle != nullptr && candidate->GetCurrentVehicle() == shooterVehicle)
            return;
        const CharacterHitTest hit = TestCharacterHit(origin, direction, *candidate);
        if (hit.m_distance == kNoHitDistance)
            return;
        const float t = hit.m_distance;
        bool take = false;
        CharacterInterface* const best = pass.m_best;
        // Say the best so far has seat type 1 at 6.0. A living occupant of the same vehicle with
        // seat type 0 at 5.5 replaces it; one with seat type 2 at 5.5 does so only if the best is
        // dead. Equal distances can win here, unlike in the other branch.
        if (best != nullptr && candidate->GetCurrentVehicle() != nullptr && candidate->GetState() == kSeatedState &&
            best->GetCurrentVehicle() == candidate->GetCurrentVehicle())
        {
            // Two occupants of one vehicle on the line: the lower seat type is hit, unless dead.
            take = pass.m_rayLength >= t && pass.m_bestDistance >= t && !candidate->IsDead() &&
                   (candidate->GetSeatType() < best->GetSeatType() || best->IsDead());
        }
        else
        {
            take = pass.m_rayLength > t && pass.m_bestDistance > t;
        }
        if (!take)
            return;
        pass.m_best = candidate;
        pass.m_head = hit.m_head;
        pass.m_bestDistance = t;
        pass.m_rayLength = t;
    });
    return pass;
}
