#pragma once

// The demo's two people standing on the kerb beside the start, as the free-roam mission places them
// (its kerbPerson actors): characters of the era's second type on foot among the scripted
// characters, on the inner kerb west of the start, facing the road.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterTypeTable.h"
#include "missions/actors/CharacterActor.h"
#include "tools/content/DemoRing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace KerbPeople
{
inline constexpr size_t kCount = 2;
/// The list the missions' characters join.
inline constexpr int32_t kList = CharacterActor::kScriptedList;
/// Their places from the level's start: west along the road, on the inner kerb (the kerb runs from
/// 6 to 8 m north of the road's centre line).
inline constexpr float kOffsetsX[kCount] = {-12.0f, -14.0f};
inline constexpr float kOffsetZ = 6.6f;

/// Person n's place, on the ground.
inline Vector4 Place(size_t n)
{
    const float* const start = DemoRing::kStartPosition;
    return Vector4{start[0] + kOffsetsX[n < kCount ? n : 0], 0.0f, start[2] + kOffsetZ, 1.0f};
}

/// The era's second character type (56 Then, 88 Now).
inline int32_t PersonType()
{
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const bool now = roster != nullptr && roster->GetEra() == 1;
    return now ? CharacterTypeTable::kSecondNow : CharacterTypeTable::kSecondThen;
}

/// The scripted character nearest person n's place across the ground; null without one.
inline Character* Person(const CharacterManager& manager, size_t n)
{
    const CharacterManager::List& people = manager.GetList(kList);
    const Vector4 place = Place(n);
    Character* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; i < people.m_count; ++i)
    {
        Character* const person = people.m_characters[i];
        if (person == nullptr)
            continue;
        Vector4 at;
        person->GetPosition(at);
        const float distance = std::hypot(at.x - place.x, at.z - place.z);
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = person;
            nearestDistance = distance;
        }
    }
    return nearest;
}
} // namespace KerbPeople
