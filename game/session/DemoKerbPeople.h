#pragma once

#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

class Character;

/// Until missions place people, the demo's two people standing on the kerb beside the start, ahead
/// of the player's car, facing the road: two characters of the era's second type on foot in the
/// ambient list. They are spawned on the first world step the character manager
/// and the roster are there, and given back before the manager goes.
class DemoKerbPeople
{
public:
    static constexpr size_t kCount = 2;
    /// The ambient characters' list.
    static constexpr int32_t kList = 5;
    /// Their places from the level's start: west along the road, on the inner kerb (the kerb runs
    /// from 6 to 8 m north of the road's centre line).
    static constexpr float kOffsetsX[kCount] = {-12.0f, -14.0f};
    static constexpr float kOffsetZ = 6.6f;
    /// They turn their heads after the player while it is this near.
    static constexpr float kLookReach = 6.0f;
    /// Facing south, towards the road.
    static constexpr float kHeading = 3.14159265f;

    DemoKerbPeople() = default;
    ~DemoKerbPeople() { Release(); }
    DemoKerbPeople(const DemoKerbPeople&) = delete;
    DemoKerbPeople& operator=(const DemoKerbPeople&) = delete;

    /// One world step: spawns the people once, then stands each on the ground once the ground
    /// under it is there, and has each look at the player while it is near.
    void Update();
    void Release();

    Character* GetPerson(size_t n) const { return n < kCount ? m_people[n] : nullptr; }
    /// Person n's place (its height is the level start's; the ground's comes once it is there).
    static Vector4 Place(size_t n);
    /// The era's second character type (56 Then, 88 Now).
    static int32_t PersonType();

private:
    void StandOnGround();
    void LookAtPlayer();

    Character* m_people[kCount] = {};
    bool m_grounded[kCount] = {};
    bool m_spawned = false;
};
