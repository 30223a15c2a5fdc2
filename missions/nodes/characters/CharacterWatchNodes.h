#pragma once

// The watches of what a mission character does: crouched, weapon drawn, reloading, shooting, targeted
// or faced by another character, in sight of a target, alerted, in a vehicle. Each turns its
// condition into wire firings by the watch cycle and owns no controllers.
#include "core/maths/RandomGenerator.h"
#include "missions/entities/ActorQueries.h"
#include "missions/graph/WatchNode.h"
#include "missions/nodes/characters/MissionTarget.h"

#include <cstdint>

class CharacterInstance;

/// A watch of one character's own query ("Character" or "First Actor", required).
class CharacterStateWatchNode : public WatchNode
{
public:
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    CharacterInstance* GetCharacter() const { return m_character; }

protected:
    virtual const char* GetCharacterKey() const { return "Character"; }

    CharacterInstance* m_character = nullptr;
    bool m_configured = false;
};

class CharacterWatchCrouchedNode final : public CharacterStateWatchNode
{
public:
    static constexpr int32_t kObjectType = 202;

protected:
    bool Evaluate() override;
};

class CharacterWatchWeaponDrawnNode final : public CharacterStateWatchNode
{
public:
    static constexpr int32_t kObjectType = 204;

protected:
    bool Evaluate() override;
};

class CharacterWatchReloadingNode final : public CharacterStateWatchNode
{
public:
    static constexpr int32_t kObjectType = 208;

protected:
    bool Evaluate() override;
    const char* GetCharacterKey() const override { return "First Actor"; }
};

class CharacterWatchShootingNode final : public CharacterStateWatchNode
{
public:
    static constexpr int32_t kObjectType = 210;

protected:
    bool Evaluate() override;
};

/// True while the targeter's aim, as a 100 m segment in the ground plane, crosses a circle round the
/// targeted actor (0.325 m, 2 m for a vehicle).
class CharacterWatchTargetedByPlayerNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 203;
    static constexpr uint32_t kLatchFlag = 1u << 16;
    static constexpr int32_t kLatchTicks = 120;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;

protected:
    bool Evaluate() override;

private:
    CharacterInstance* m_targeter = nullptr;
    MissionTarget m_targeted;
    int32_t m_aimType = 0;
    bool m_latch = false;
    int32_t m_latchedUntil = -1;
};

/// True while the targeted actor lies within a quarter of "ViewAngle" of the targeter's heading.
class CharacterWatchFacedByPlayerNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 205;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    float GetViewAngle() const { return m_viewAngle; }

protected:
    bool Evaluate() override;

private:
    EntityInstance* m_targeted = nullptr;
    CharacterInstance* m_targeter = nullptr;
    float m_viewAngle = 90.0f;
    bool m_configured = false;
};

/// True while nothing of flag 128 lies between the first actor's eye and the target (every 30 ticks).
class CharacterWatchLineOfSightNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 207;
    static constexpr uint32_t kSightMask = 128;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return 30; }

private:
    CharacterInstance* m_first = nullptr;
    EntityInstance* m_target = nullptr;
    bool m_configured = false;
};

/// True for "TimeUntilReset" seconds after a guard notices the target, or is hurt.
class CharacterWatchAlertedNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 209;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    float GetTimer() const { return m_timer; }

protected:
    bool Evaluate() override;

private:
    /// The guard of this update: the single guard, or the set's next member.
    EntityInstance* NextGuard();

    EntityInstance* m_guard = nullptr;
    ActorSet m_guards;
    bool m_useSet = false;
    uint32_t m_nextMember = 0;
    EntityInstance* m_target = nullptr;
    float m_distance = 0.0f;
    float m_resetTime = 20.0f;
    float m_timer = -0.1f;
    float m_guardHealth = 1.0f;
};

/// True while the character sits in the asked seat of the asked vehicle (or is getting in, or stands
/// on one); compared every 120 ticks and reported as the node's outcome.
class CharacterWatchInVehicleNode final : public WatchNode
{
public:
    static constexpr int32_t kObjectType = 206;
    static constexpr int32_t kInterval = 120;
    /// The vehicle classes "Vehicle Class" 1-7 select.
    static constexpr int32_t kClasses[7] = {1, 4, 6, 10, 11, 12, 13};

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    int32_t Poll() override { return kInterval; }

    /// Whether a seat (0 at the wheel) matches "Position" 1-6.
    static bool SeatMatches(int32_t position, int32_t seat);
    /// Whether a vehicle class matches "Vehicle Class" (0 or other values: any).
    static bool ClassMatches(int32_t wanted, int32_t vehicleClass);

protected:
    bool Evaluate() override;
    int32_t GetInterval() const override { return kInterval; }

private:
    bool VehicleMatches(const class VehicleBody* vehicle) const;

    CharacterInstance* m_character = nullptr;
    EntityInstance* m_vehicle = nullptr;
    int32_t m_class = 0;
    int32_t m_position = 0;
    int32_t m_enteringOrExiting = 0;
    int32_t m_onTopOf = 0;
};
