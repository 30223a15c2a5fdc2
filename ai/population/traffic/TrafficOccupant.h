#pragma once

#include "core/app/seams/TargetableObject.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <cfloat>
#include <cstdint>

class Character;
class TrafficAgent;
class VehicleDefinition;

/// The character group of the drivers of a model: from the driver kind of its model record, 2048
/// when it has none.
uint32_t DriverGroupOfModel(uint32_t modelId);

/// The driver of a moving traffic car. While the car is virtual it only remembers which character
/// type to seat; when the car goes live a character is spawned at the wheel and handed to the
/// pedestrians, and it is put back when the car goes virtual again. It also holds the patience
/// after which its character leaves a stopped car.
class TrafficOccupant final : public TrackedArea, public TargetableObject
{
public:
    /// The list of the character manager that holds traffic drivers.
    static constexpr int32_t kCharacterList = 3;
    /// Spawns tried while the pedestrians still free someone.
    static constexpr int32_t kMaxSpawnTries = 32;

    TrafficOccupant();
    ~TrafficOccupant() override;
    TrafficOccupant(const TrafficOccupant&) = delete;
    TrafficOccupant& operator=(const TrafficOccupant&) = delete;

    /// Keeps the agent, kind, countdown and type. For a live agent a character is seated at once
    /// (false when none resulted).
    bool Initialise(TrafficAgent* agent, const VehicleDefinition* definition, uint8_t kind, float countdown,
                    int32_t characterType);
    /// A character at the wheel of the live agent: the stored type while it is available, else a
    /// new pick of the vehicle's group; while none can be spawned the pedestrians free one (at most
    /// 32 tries). False when no character resulted.
    bool MakeCharacter();
    /// The character goes back to the character manager.
    void ReleaseCharacter();
    /// The character leaves the world: its hazard entry, the pedestrians and the character manager.
    void Release();

    Character* GetCharacter() const { return m_character; }
    int32_t GetCharacterType() const { return m_characterType; }
    TrafficAgent* GetAgent() const { return m_agent; }
    void SetAgent(TrafficAgent* agent) { m_agent = agent; }
    uint8_t GetKind() const { return m_kind; }
    float GetCountdown() const { return m_countdown; }
    void LowerCountdown(float amount) { m_countdown -= amount; }

    // TrackedArea: the character's place, or the agent's while it has none.
    void GetPosition(float& x, float& z) const override;
    float GetMargin() const override;
    // TargetableObject.
    Vector4 GetTargetPosition() const override;
    CharacterInterface* GetTargetCharacter() const override;

private:
    bool SpawnAtWheel(int32_t weaponAmount);

    Character* m_character = nullptr;
    int32_t m_characterType = 0;
    TrafficAgent* m_agent = nullptr;
    uint8_t m_kind = 0;
    float m_countdown = FLT_MAX;
};
