/*
 * Gives mission characters a pose or an aim: weapon drawn, crouched, firing, aiming at a target,
 * turned towards it, or several of these together. OnStart sets the fields that answer the
 * characters' aspect questions and attaches the node; OnUpdate keeps those fields current and
 * watches for death. The draw, crouch, face and single-character shoot nodes report success at the
 * start and go on holding their pose, while the aiming nodes stay unfinished until their target is
 * destroyed. The shoot node can also serve an actor set, whose members it attaches and detaches
 * itself.
 */
#include "missions/nodes/characters/CharacterPoseNodes.h"

#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"

#include <cmath>

namespace
{
constexpr uint32_t kFaceAspects = CharacterControlNode::AspectBit(ECharacterAspect_Heading) |
                                  CharacterControlNode::AspectBit(ECharacterAspect_TurnRate);
constexpr uint32_t kAimAspects = CharacterControlNode::AspectBit(ECharacterAspect_AimTarget) |
                                 CharacterControlNode::AspectBit(ECharacterAspect_AimAccuracy);
// Equals 3.1415 / 180, not the full pi / 180; a more exact constant would shift the sines
// slightly.
constexpr float kDegreesToRadians = 0.017452778f;

const MissionActorTable* ActorsOf(MissionInstance* mission)
{
    return mission != nullptr ? &mission->Actors() : nullptr;
}

/// A character target already dead when the node starts.
bool IsDeadCharacterTarget(const MissionTarget& target)
{
    // Only a single character counts here. Other kinds of target are left to the IsDestroyed test
    // in the updates.
    return target.GetMode() == EMissionTargetMode_Character && !IsInstanceAlive(target.GetActor());
}
} // namespace

bool IsMissionCharacterWorldHalted()
{
    return CharacterInstance::IsWorldHalted();
}

// The default accuracy of 0.5 degrees gives an angle of about 0.0087 radians and practically the
// same sine.
float AccuracySine(float degrees)
{
    return std::sin(degrees * kDegreesToRadians);
}

// Draw weapon.

void CharacterDrawWeaponNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    ReadCharacter(reader);
}

void CharacterDrawWeaponNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    m_drawWeapon = true;
    Attach(AspectBit(ECharacterAspect_DrawWeapon));
    // Success is reported while proceed is left alone; the node stays attached, so the weapon
    // remains drawn.
    outcome = EMissionNodeOutcome_Success;
}

int32_t CharacterDrawWeaponNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // FailWhenDead writes both results itself, so its return value is not needed. In a halted
    // world the check waits for a later update.
    if (!IsMissionCharacterWorldHalted())
        FailWhenDead(proceed, outcome);
    return 1;
}

// Crouch.

void CharacterCrouchNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    ReadCharacter(reader);
}

void CharacterCrouchNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    m_crouch = true;
    m_crouchSecond = false;
    Attach(AspectBit(ECharacterAspect_Crouch));
    outcome = EMissionNodeOutcome_Success;
}

int32_t CharacterCrouchNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // Unlike in the draw node, death is noticed here even while the world is halted.
    FailWhenDead(proceed, outcome);
    return 1;
}

// Shoot.

CharacterShootNode::~CharacterShootNode()
{
    // The members hold a pointer to this node as their fire controller, so it has to be withdrawn
    // before the node goes away.
    DetachMembers();
}

void CharacterShootNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    ActorSetView view;
    if (reader.BindActorSet("Character Actor Set Index", view))
    {
        const ActorSet set(view, ActorsOf(mission));
        m_isSet = true;
        m_memberCount = 0;
        // Members beyond kMaxMembers are left out. A slot may be null and still counts, which is
        // why the loops over m_members test each one.
        for (uint32_t i = 0; i < set.GetCount() && m_memberCount < kMaxMembers; ++i)
            m_members[m_memberCount++] = AsCharacter(set.GetMember(i));
    }
    else
        ReadCharacter(reader);
    float speed = 1.0f;
    if (!reader.BindScalar("Shoot Speed", speed))
        speed = 1.0f;
    m_cadence.SetSpeed(speed);
    m_random.Seed(PlayClockSeed());
}

void CharacterShootNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome))
        return;
    m_cadence.Reset();
    // The first shot is due at once, before the cadence has stepped.
    m_fire = true;
    // For a set m_character is not read, so this node is added to each member by hand and the
    // death check is passed over.
    if (m_isSet)
    {
        for (uint32_t i = 0; i < m_memberCount; ++i)
            if (m_members[i] != nullptr)
                m_members[i]->AddController(ECharacterAspect_Fire, this);
        m_membersAttached = true;
        // A random number of 17 with five members draws position 2. An empty set gives -1, which
        // also avoids a division by zero.
        m_firingMember = m_memberCount > 0 ? int32_t(m_random.Next() % m_memberCount) : -1;
        m_questions = 0;
        outcome = EMissionNodeOutcome_None;
        return;
    }
    if (FailWhenDead(proceed, outcome))
        return;
    Attach(AspectBit(ECharacterAspect_Fire));
    outcome = EMissionNodeOutcome_Success;
}

int32_t CharacterShootNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (!IsMissionCharacterWorldHalted())
    {
        m_fire = m_cadence.Step(m_random);
        if (m_fire && m_isSet)
        {
            // An empty set has no member to fire.
            m_firingMember = m_memberCount > 0 ? int32_t(m_random.Next() % m_memberCount) : -1;
            // Each draw starts a new round, so the next question is matched with position 0.
            m_questions = 0;
        }
    }
    if (!m_isSet)
        FailWhenDead(proceed, outcome);
    return 1;
}

void CharacterShootNode::OnStop()
{
    DetachMembers();
    CharacterControlNode::OnStop();
}

void CharacterShootNode::DetachMembers()
{
    // OnStop and the destructor both come through here; the flag makes the second call do nothing.
    if (!m_membersAttached)
        return;
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (m_members[i] != nullptr)
            m_members[i]->RemoveController(ECharacterAspect_Fire, this);
    m_membersAttached = false;
}

// Members are told apart by the order of their calls alone, as the question does not say who is
// asking. With three members and position 1 drawn, the answers are false, true, false, and a
// fourth call wraps to position 0. Each call moves the counter, so an extra question from
// elsewhere would shift the shot to another member.
void CharacterShootNode::GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out)
{
    if (aspect != ECharacterAspect_Fire || !m_isSet)
    {
        CharacterControlNode::GetAspectValue(aspect, tick, out);
        return;
    }
    // Each round of questions asks every member once: the one at the drawn position fires.
    const uint32_t position = m_memberCount > 0 ? m_questions % m_memberCount : 0;
    ++m_questions;
    // The -1 must be ruled out before the cast, which would turn it into a huge position.
    out.m_flag = m_fire && m_firingMember >= 0 && position == uint32_t(m_firingMember);
}

// Target.

void CharacterTargetNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    ReadCharacter(reader);
    m_target.Read(reader, ActorsOf(mission), "Target", "Target Actor Set Index");
    float accuracy = 0.5f;
    if (!reader.BindScalar("Accuracy", accuracy))
        accuracy = 0.5f;
    m_accuracy = AccuracySine(accuracy);
}

void CharacterTargetNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    // With the target dead from the outset the node finishes at once and does not attach.
    if (IsDeadCharacterTarget(m_target))
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return;
    }
    Anchor();
    // Set before attaching, so that the first question already finds this target's position.
    if (m_target.HasTarget())
        m_aimPoint = m_target.Position(m_anchorTick);
    Attach(kAimAspects);
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterTargetNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // A halted world skips even the death check. Without a target the node stays attached and its
    // aim point is left unchanged.
    if (IsMissionCharacterWorldHalted() || FailWhenDead(proceed, outcome) || !m_target.HasTarget())
        return 1;
    // Only the tick is renewed, not the whole anchor, as this node attaches no heading or turn
    // rate.
    m_anchorTick = CurrentGameTick();
    if (m_target.IsDestroyed(m_anchorTick))
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    m_aimPoint = m_target.Position(m_anchorTick);
    const Vector4 velocity = m_target.Velocity();
    m_aimVelocity =
        Vector4{velocity.x / kTicksPerSecond, velocity.y / kTicksPerSecond, velocity.z / kTicksPerSecond, 0.0f};
    return 1;
}

// Face.

void CharacterFaceNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    m_configured = ReadCharacter(reader);
    if (!m_configured)
        return;
    // The null name stands in the place of the actor set property, which this node does not have.
    m_target.Read(reader, ActorsOf(mission), "Face Target", nullptr);
}

void CharacterFaceNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    Anchor();
    Attach(kFaceAspects);
    outcome = EMissionNodeOutcome_Success;
}

int32_t CharacterFaceNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // Death is tested first, so it ends the node even in a halted world.
    if (FailWhenDead(proceed, outcome) || IsMissionCharacterWorldHalted())
        return 1;
    Anchor();
    // Without a target the character holds its heading.
    if (m_target.HasTarget())
    {
        const Vector4 to = m_target.Position(m_anchorTick).Subtract(m_anchorPoint);
        // With the target straight above or below, the ground offset is zero and gives no heading
        // to turn to.
        if (to.x != 0.0f || to.z != 0.0f)
            m_turnRate = TurnRateTowards(HeadingOf(to), m_anchorHeading);
    }
    return 1;
}

// Face, draw and aim (and shoot).

CharacterFaceDrawTargetNode::CharacterFaceDrawTargetNode(bool shoots)
    : m_random(shoots ? 12345u : RandomGenerator::kDefaultSeed), m_shoots(shoots)
{
}

void CharacterFaceDrawTargetNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    m_configured = ReadCharacter(reader);
    if (!m_configured)
        return;
    m_target.Read(reader, ActorsOf(mission), "Target", "Target Actor Set Index");
    float accuracy = 0.5f;
    if (!reader.BindScalar("Accuracy", accuracy))
        accuracy = 0.5f;
    m_accuracy = AccuracySine(accuracy);
    if (m_shoots)
    {
        float speed = 1.0f;
        if (!reader.BindScalar("Shoot Speed", speed))
            speed = 1.0f;
        m_cadence.SetSpeed(speed);
    }
}

void CharacterFaceDrawTargetNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    if (!BeginStart(proceed, outcome) || FailWhenDead(proceed, outcome))
        return;
    Anchor();
    if (IsDeadCharacterTarget(m_target))
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return;
    }
    if (m_target.HasTarget())
        m_aimPoint = m_target.Position(m_anchorTick);
    m_drawWeapon = true;
    uint32_t aspects = kFaceAspects | kAimAspects | AspectBit(ECharacterAspect_DrawWeapon);
    // Only the shooting variant takes the fire aspect; the plain one leaves firing alone.
    if (m_shoots)
    {
        m_cadence.Reset();
        m_fire = true;
        aspects |= AspectBit(ECharacterAspect_Fire);
    }
    Attach(aspects);
    outcome = EMissionNodeOutcome_None;
}

int32_t CharacterFaceDrawTargetNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (FailWhenDead(proceed, outcome) || IsMissionCharacterWorldHalted())
        return 1;
    Anchor();
    if (!m_target.HasTarget())
        return 1;
    // Tested before the position is read, so a destroyed target is not asked where it is.
    if (m_target.IsDestroyed(m_anchorTick))
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
        return 1;
    }
    m_aimPoint = m_target.Position(m_anchorTick);
    const Vector4 velocity = m_target.Velocity();
    m_aimVelocity =
        Vector4{velocity.x / kTicksPerSecond, velocity.y / kTicksPerSecond, velocity.z / kTicksPerSecond, 0.0f};
    const Vector4 to = m_aimPoint.Subtract(m_anchorPoint);
    if (to.x != 0.0f || to.z != 0.0f)
        m_turnRate = TurnRateTowards(HeadingOf(to), m_anchorHeading);
    // The returns above leave the cadence where it was, so it does not advance in a halted world
    // or without a target.
    if (m_shoots)
        m_fire = m_cadence.Step(m_random);
    return 1;
}

// The second argument names the object pool: draw, face and crouch use A, the others B. A new node
// class needs its own line here.
static const StaticRegistration s_registration{[] {
    RegisterNodeClass<CharacterDrawWeaponNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterShootNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterTargetNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterFaceNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterCrouchNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<CharacterFaceDrawTargetNode, EObjectPool_MissionNodesB>();
    RegisterNodeClass<CharacterFaceDrawTargetShootNode, EObjectPool_MissionNodesB>();
}};
