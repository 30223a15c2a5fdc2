#pragma once

// The vertical capsules of the mission characters in play this step: each living mission character
// adds its own, and the character actors keep clear of the others. The game world empties the
// table at the start of every step.
#include "core/maths/Vector4.h"

#include <cstdint>

struct MissionCharacterCapsule
{
    /// The bottom of the capsule: the character's position.
    Vector4 m_base{0.0f, 0.0f, 0.0f, 1.0f};
    float m_height = 0.0f;
    float m_radius = 0.0f;
};

class MissionCharacterCapsules
{
public:
    static constexpr int32_t kCapacity = 64;
    static constexpr float kHeight = 1.8f;
    static constexpr float kRadius = 0.35f;

    /// The one table.
    static MissionCharacterCapsules& Get();

    void Clear() { m_count = 0; }
    /// A capsule standing on the position; false (none added) when the table is full.
    bool Add(const Vector4& position);
    int32_t GetCount() const { return m_count; }
    const MissionCharacterCapsule* GetCapsules() const { return m_capsules; }

private:
    MissionCharacterCapsule m_capsules[kCapacity];
    int32_t m_count = 0;
};
