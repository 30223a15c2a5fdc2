/*
 * Keeps a node's entries in its character's controller lists and answers the character's aspect
 * queries from the node's fields. Attach records each list joined in m_attached, and Detach uses
 * that record to leave them. Anchor fixes a start tick and pose, from which GetAspectValue
 * extrapolates position and heading for the tick asked about. The start helpers share one
 * convention: clearing proceed keeps the node from staying registered, and the outcome says why.
 */
#include "missions/nodes/characters/CharacterControlNode.h"

#include "missions/actors/CharacterInstance.h"
#include "missions/entities/ActorQueries.h"
#include "missions/files/PropertyReader.h"

CharacterInstance* AsCharacter(EntityInstance* actor)
{
    // The type id is checked first because static_cast makes no check of its own at run time.
    return actor != nullptr && actor->GetTypeId() == EEntityTypeId_Character ? static_cast<CharacterInstance*>(actor)
                                                                             : nullptr;
}

CharacterControlNode::~CharacterControlNode()
{
    // The lists hold a pointer to this node, so it must leave them before its memory goes. The
    // character, if set, must still exist at this point.
    Detach();
}

void CharacterControlNode::Attach(uint32_t aspects)
{
    if (m_character == nullptr)
        return;
    for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
    {
        if ((aspects & (1u << uint32_t(aspect))) == 0)
            continue;
        m_character->AddController(aspect, this);
        // Bits accumulate over several Attach calls, so one Detach undoes them all.
        m_attached |= 1u << uint32_t(aspect);
    }
}

void CharacterControlNode::Detach()
{
    if (m_character == nullptr)
        return;
    for (int32_t aspect = 0; aspect < ECharacterAspect_Count; ++aspect)
        if ((m_attached & (1u << uint32_t(aspect))) != 0)
            m_character->RemoveController(aspect, this);
    // Clearing the record makes a second Detach do nothing, as when OnStop is followed by the
    // destructor.
    m_attached = 0;
}

void CharacterControlNode::Anchor()
{
    // One tick serves for the sampled pose and for the model's origin, so the motion starts
    // exactly where the character is. The aim point is extrapolated from this tick too but is not
    // reset here, so a node that aims must renew it when it anchors again.
    m_anchorTick = CurrentGameTick();
    if (m_character != nullptr)
    {
        m_anchorPoint = m_character->GetPositionAt(m_anchorTick);
        m_anchorHeading = m_character->GetHeadingAt(m_anchorTick);
    }
    // Callers must set a new step or turn rate after Anchor, since it clears both.
    m_step = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    m_turnRate = 0.0f;
}

bool CharacterControlNode::BeginStart(uint8_t& proceed, int32_t& outcome, bool configured) const
{
    if (IsRegistered())
    {
        // Pending with proceed untouched leaves a running node as it is, so a repeated start does
        // not run its setup again.
        outcome = EMissionNodeOutcome_Pending;
        return false;
    }
    if (!configured)
    {
        outcome = EMissionNodeOutcome_None;
        proceed = 0;
        return false;
    }
    return true;
}

bool CharacterControlNode::FailWhenDead(uint8_t& proceed, int32_t& outcome) const
{
    // A living character leaves both arguments alone, so a caller can set its own outcome first
    // and make this check last.
    if (!IsDead())
        return false;
    outcome = EMissionNodeOutcome_Failure;
    proceed = 0;
    return true;
}

bool CharacterControlNode::ReadCharacter(const PropertyReader& reader, const char* key)
{
    EntityInstance* actor = nullptr;
    if (!reader.BindActor(key, actor))
        return false;
    // True means only that the key was bound: an actor of another type leaves m_character null.
    // When the key is missing, the former character is kept.
    m_character = AsCharacter(actor);
    return true;
}

float CharacterControlNode::Health() const
{
    return m_character != nullptr ? m_character->GetHealth() : 0.0f;
}

void CharacterControlNode::GetAspectValue(int32_t aspect, int32_t tick, CharacterAspectValue& out)
{
    // Time is in ticks, so the step and rates are per tick. With the anchor at tick 1000 and a
    // step of 0.05 along x, tick 1004 answers 0.2 beyond the anchor point.
    const float dt = float(tick - m_anchorTick);
    switch (aspect)
    {
    case ECharacterAspect_MoveTarget:
        out.m_vector = Vector4{m_anchorPoint.x + m_step.x * dt, m_anchorPoint.y + m_step.y * dt,
                               m_anchorPoint.z + m_step.z * dt, 1.0f};
        break;
    case ECharacterAspect_MoveStep:
        out.m_vector = m_step;
        break;
    case ECharacterAspect_ScriptedMove:
        out.m_flag = m_scripted;
        break;
    case ECharacterAspect_MovementMode:
        out.m_first = m_mode[0];
        out.m_second = m_mode[1];
        break;
    case ECharacterAspect_Heading:
        // The sum is not folded, so a long turn can carry the heading beyond pi.
        out.m_value = m_anchorHeading + m_turnRate * dt;
        break;
    case ECharacterAspect_TurnRate:
        out.m_value = m_turnRate;
        break;
    case ECharacterAspect_Crouch:
        out.m_flag = m_crouch;
        out.m_secondFlag = m_crouchSecond;
        break;
    case ECharacterAspect_Strafe:
        out.m_flag = m_strafe;
        break;
    case ECharacterAspect_Fire:
        out.m_flag = m_fire;
        break;
    case ECharacterAspect_SteeringFlag:
        out.m_flag = m_steeringFlag;
        break;
    case ECharacterAspect_DrawWeapon:
        out.m_flag = m_drawWeapon;
        break;
    case ECharacterAspect_TargetVehicle:
        out.m_object = m_vehicle;
        break;
    case ECharacterAspect_Seat:
        out.m_first = m_seat;
        break;
    case ECharacterAspect_AimTarget:
        out.m_vector = Vector4{m_aimPoint.x + m_aimVelocity.x * dt, m_aimPoint.y + m_aimVelocity.y * dt,
                               m_aimPoint.z + m_aimVelocity.z * dt, 1.0f};
        break;
    case ECharacterAspect_AimAccuracy:
        out.m_value = m_accuracy;
        break;
    default:
        // Aspects without a case of their own are answered with a set flag.
        out.m_flag = true;
        break;
    }
}
