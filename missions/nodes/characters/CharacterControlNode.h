#pragma once

// The base of the nodes that steer a mission character: it holds the character, the aspects it
// answers for and the linear motion model the character samples (anchor tick, point, step, heading,
// turn rate, aim point and its velocity), and answers every aspect from those fields. Starting
// attaches the node to the character's controller lists; stopping, and destroying the node (a
// mission's deactivation deletes its nodes without stopping them), detaches it again.
#include "core/maths/Vector4.h"
#include "missions/actors/CharacterAspects.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class CharacterInstance;
class EntityInstance;

/// The character instance an actor is, or null.
CharacterInstance* AsCharacter(EntityInstance* actor);

class CharacterControlNode : public MissionNode, public CharacterAspectController
{
public:
    static constexpr uint32_t AspectBit(ECharacterAspect aspect) { return 1u << uint32_t(aspect); }

    ~CharacterControlNode() override;

    void GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out) override;
    void OnStop() override { Detach(); }

    CharacterInstance* GetCharacter() const { return m_character; }
    uint32_t GetAttached() const { return m_attached; }

protected:
    /// Adds the node to the lists of the aspects in `aspects` (AspectBit ...), on top of each.
    void Attach(uint32_t aspects);
    /// Leaves every list it joined.
    void Detach();
    /// Takes the character's position and heading now as the anchor; step and turn rate zero.
    void Anchor();
    /// The character's health (0 without a character).
    float Health() const;
    bool IsDead() const { return Health() <= 0.0f; }
    /// Whether a start goes on: not while the node is registered (no outcome, it stays), nor when it
    /// is unconfigured (no outcome, not registered).
    bool BeginStart(uint8_t& proceed, int32_t& outcome, bool configured = true) const;
    /// A dead character: failure, and the node does not stay registered. Answers whether it was.
    bool FailWhenDead(uint8_t& proceed, int32_t& outcome) const;
    /// Reads "Character" (or `key`) as the node's character; false when it is missing.
    bool ReadCharacter(const PropertyReader& reader, const char* key = "Character");

    CharacterInstance* m_character = nullptr;
    uint32_t m_attached = 0;
    // The motion model: p0 + v (t - t0), h0 + w (t - t0), a0 + u (t - t0).
    int32_t m_anchorTick = 0;
    Vector4 m_anchorPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_step{0.0f, 0.0f, 0.0f, 0.0f};
    float m_anchorHeading = 0.0f;
    float m_turnRate = 0.0f;
    Vector4 m_aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_aimVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // The plain answers.
    bool m_scripted = true;
    int32_t m_mode[2] = {4, 2};
    bool m_crouch = true;
    bool m_crouchSecond = false;
    bool m_strafe = true;
    bool m_fire = false;
    bool m_steeringFlag = false;
    bool m_drawWeapon = true;
    void* m_vehicle = nullptr;
    int32_t m_seat = 0;
    float m_accuracy = 0.0f;
};
