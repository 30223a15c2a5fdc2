#pragma once

#include <cstdint>

class CityStreamer;

/// A point of view for which the city streams: a ground position, a radius within which everything
/// is needed at once, and a speed that turns distances into arrival times. Positions and radii
/// asked for are taken over at the viewer's next update, which the streamer runs every step.
/// Object type 59.
class StreamViewer
{
public:
    static constexpr float kAttachedRadius = 210.0f;
    /// A move farther than this between updates is a jump.
    static constexpr float kJumpDistance = 543.0f;
    /// The least speed a viewer keeps: a speed of 0 would make every arrival time 0/0.
    static constexpr float kMinSpeed = 0.001f;

    virtual ~StreamViewer();

    /// Attaches to the streamer (service 76) at (x, z) with the speed; with `main` it becomes the
    /// main viewer. The two values between are not used.
    void Attach(float x, float z, float unused0, float unused1, float speed, bool main);
    /// As Attach, to a given streamer.
    void AttachTo(CityStreamer* streamer, float x, float z, float speed, bool main);
    void Detach();
    void SetPosition(float x, float z);
    void SetRadius(float radius);
    void GetPosition(float& x, float& z) const;
    float GetRadius() const { return m_radius; }
    float GetSpeed() const { return m_speed; }
    /// Position and target at the origin, inactive.
    void Clear();
    /// Takes over the target position and radius; a jump first frees the urgency of the old
    /// surroundings in the streamer.
    void Update();
    bool IsActive() const { return m_active; }
    CityStreamer* GetStreamer() const { return m_streamer; }

private:
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_targetX = 0.0f;
    float m_targetZ = 0.0f;
    float m_speed = 0.0f;
    float m_radius = kAttachedRadius;
    float m_requestedRadius = kAttachedRadius;
    CityStreamer* m_streamer = nullptr;
    bool m_active = false;
};
