#pragma once

// The nodes that set what a character does with its weapon and body without moving it: draw the
// weapon, shoot, aim at a target, face a target, crouch, and face, draw and aim (and shoot) at once.
#include "core/maths/RandomGenerator.h"
#include "missions/nodes/characters/CharacterControlNode.h"
#include "missions/nodes/characters/CharacterMotion.h"
#include "missions/nodes/characters/MissionTarget.h"

#include <cstdint>

/// While this answers true the game world has suspended mission characters: the nodes hold.
bool IsMissionCharacterWorldHalted();

/// The sine of an accuracy in degrees.
float AccuracySine(float degrees);

class CharacterDrawWeaponNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 149;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
};

class CharacterCrouchNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 155;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
};

/// Shoots on the fire cadence: one character, or every member of a set, one of which fires at each
/// shot (the one asked at the drawn position of each round of questions).
class CharacterShootNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 150;
    static constexpr uint32_t kMaxMembers = 32;
    ~CharacterShootNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;
    void GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out) override;

    const FireCadence& GetCadence() const { return m_cadence; }
    /// The set member that fires at this shot, or -1 (no set, or an empty one).
    int32_t GetFiringMember() const { return m_firingMember; }

private:
    void DetachMembers();

    FireCadence m_cadence;
    RandomGenerator m_random;
    CharacterInstance* m_members[kMaxMembers] = {};
    uint32_t m_memberCount = 0;
    bool m_isSet = false;
    bool m_membersAttached = false;
    int32_t m_firingMember = -1;
    uint32_t m_questions = 0;
};

/// Aims the character at a target, tracking it until it is destroyed (a point never is).
class CharacterTargetNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 153;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    const MissionTarget& GetTarget() const { return m_target; }

private:
    MissionTarget m_target;
};

/// Turns the character toward a target by the turn rule.
class CharacterFaceNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 154;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;

private:
    MissionTarget m_target;
    bool m_configured = false;
};

/// Faces, draws and aims at a target; the shooting kind also fires on the cadence.
class CharacterFaceDrawTargetNode : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 160;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    const MissionTarget& GetTarget() const { return m_target; }

protected:
    explicit CharacterFaceDrawTargetNode(bool shoots);

    MissionTarget m_target;
    FireCadence m_cadence;
    RandomGenerator m_random;
    bool m_shoots = false;
    bool m_configured = false;

public:
    CharacterFaceDrawTargetNode() : CharacterFaceDrawTargetNode(false) {}
};

class CharacterFaceDrawTargetShootNode final : public CharacterFaceDrawTargetNode
{
public:
    static constexpr int32_t kObjectType = 161;
    CharacterFaceDrawTargetShootNode() : CharacterFaceDrawTargetNode(true) {}
    const FireCadence& GetCadence() const { return m_cadence; }
};
