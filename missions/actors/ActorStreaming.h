#pragma once

// A mission actor's membership of the mission streaming: in the world from joining until it leaves,
// through a streaming area of its own or the area of the vehicle it belongs to.
#include "world/StreamingArea.h"

class ActorStreamingMembership
{
public:
    /// Once: joins `other`'s area when given and it has one, else a new area at (x, z). False when
    /// it was in the world already.
    bool Join(MissionEntityStreamingOps* entity, float x, float z, StreamingAreaLink* other = nullptr)
    {
        if (m_inWorld)
            return false;
        m_inWorld = true;
        if (other != nullptr && other->GetArea() != nullptr && m_link.JoinArea(entity, 0, *other, nullptr, false))
            return true;
        m_link.CreateArea(entity, true, StreamingPlace{x, 0, z, 0}, 0.0f);
        return true;
    }
    /// Leaves its area; false when it was not in the world.
    bool Leave()
    {
        if (!m_inWorld)
            return false;
        m_inWorld = false;
        if (m_link.GetArea() != nullptr)
            m_link.Leave(false);
        return true;
    }
    bool IsInWorld() const { return m_inWorld; }
    StreamingAreaLink& GetLink() { return m_link; }
    const StreamingAreaLink& GetLink() const { return m_link; }

private:
    StreamingAreaLink m_link;
    bool m_inWorld = false;
};

/// Where a thing kept at `position` and moving at `velocity` is `seconds` later.
inline Vector4 Extrapolate(const Vector4& position, const Vector4& velocity, float seconds)
{
    return Vector4{position.x + velocity.x * seconds, position.y + velocity.y * seconds,
                   position.z + velocity.z * seconds, position.w};
}

/// Writes the position's three coordinates; true.
inline bool WritePosition(const Vector4& position, float& x, float& y, float& z)
{
    x = position.x;
    y = position.y;
    z = position.z;
    return true;
}
