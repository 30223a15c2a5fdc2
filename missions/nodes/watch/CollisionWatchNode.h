#pragma once

// The watch of collisions and weapon hits on an actor (a character seated in a vehicle by its
// vehicle): while it runs it listens at the impact listener list. A counting report ("Collision
// Type" 2: any weapon hit; otherwise an impulse above "Impact Threshold" from the "Second Actor", or
// with "Flags" bit 4 from the player's vehicle, or from anything) is kept, because reports come
// inside the physics step and weapon fire, where the wires it fires could delete or move bodies; the
// node fires its success wires for it on its next update and, with "Flags" bit 0, stops.
#include "missions/graph/MissionNode.h"
#include "world/ImpactListenerList.h"

#include <cstdint>

class EntityInstance;

class CollisionWatchNode final : public MissionNode, private ImpactListener
{
public:
    static constexpr int32_t kObjectType = 244;
    static constexpr uint32_t kStopOnChange = 1u << 0;
    static constexpr uint32_t kPlayerVehicleFlag = 1u << 4;
    static constexpr int32_t kWeaponHitType = 2;

    ~CollisionWatchNode() override;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnTrigger() override;
    void OnStop() override;
    int32_t Poll() override;

    bool IsListening() const { return m_listening; }
    /// Counting reports not yet fired.
    int32_t GetPendingCount() const { return m_pending; }
    /// Whether a report counts: a weapon hit for "Collision Type" 2, else an impulse above the
    /// threshold from the expected other object (any when `expected` is null and `anyOther` is set).
    static bool Counts(int32_t collisionType, float threshold, bool weaponHit, float magnitude,
                       const PhysicsBody* other, const PhysicsBody* expected, bool anyOther);

private:
    // ImpactListener.
    PhysicsBody* GetWatchedObject() const override;
    void OnImpact(PhysicsBody* other, const Vector4& impulse, float magnitude, bool weaponHit) override;

    void StopListening();

    EntityInstance* m_actor = nullptr;
    EntityInstance* m_secondActor = nullptr;
    int32_t m_collisionType = 0;
    float m_threshold = 0.0f;
    uint32_t m_flags = 0;
    int32_t m_pending = 0;
    bool m_listening = false;
};
