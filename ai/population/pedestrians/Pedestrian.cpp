/*
 * Sets up a pedestrian on a character and its first route node, and keeps its event word and gait.
 * Initialise must succeed before the route is used; it hands the node to the route, which is
 * released with the pedestrian. Position, speed and target queries go to the character and fall
 * back to neutral values when there is none. Gait changes read the event word and the character's
 * health, so an alarmed or hurt pedestrian runs where it would otherwise walk.
 */
#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/Pedestrian.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "ai/population/roads/RoadRecords.h"
#include "characters/Character.h"
#include "core/app/timing/GameClock.h"
#include "core/maths/FastTrig.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint16_t kLockBit = EPedestrianEvent_Locked;
bool HasHeightMode(const PedestrianRouteNode& node)
{
    const RoadSection* const section = node.GetSection();
    return section != nullptr && section->HasFlag(ERoadSectionFlag_Pedestrians);
}
} // namespace

Pedestrian::~Pedestrian()
{
    m_route.Release();
}

bool Pedestrian::Initialise(CharacterInterface* character, PathShape* shape, const RoadLinkRecord* path, float t,
                            bool forward, float lateralOffset, bool adopted, int32_t classWord, int32_t initialState)
{
    // The node is obtained before any member is written, so an exhausted supply leaves the
    // pedestrian unchanged.
    PedestrianRouteNode* const node = PedestrianRouteNode::Create();
    if (node == nullptr)
        return false;
    ArmForEra(IsEraNow());
    m_character = character;
    m_heading = character != nullptr ? character->GetHeading() : 0.0f;
    m_routeParam = t;
    m_lateralOffset = std::clamp(lateralOffset, -kMaxLateralOffset, kMaxLateralOffset);
    m_routeRequest = 0;
    m_gait = EPedestrianGait_Walk;
    // Without a character the pedestrian does not count as dead.
    m_dead = character != nullptr && character->GetHealth() <= 0.0f ? 1 : 0;
    m_events = 0;
    m_hold = 0;
    m_stepCount = 0;
    m_attack = 0;
    m_armed = 0;
    m_hornCount = 0;
    m_crossingSignal = nullptr;
    m_pushAway = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    m_pushPending = 0;
    m_state = initialState;
    m_adopted = adopted ? 1 : 0;
    m_lodGroup = kFarGroup;
    m_class = classWord != 0 ? classWord : 1;
    // A shape takes precedence over the path, which is then ignored, and never uses the section's
    // height.
    if (shape != nullptr)
    {
        node->Initialise(PedestrianRouteNode::EMode_Shape, shape, nullptr, forward, t);
        m_sectionHeight = 0;
    }
    else
    {
        node->Initialise(PedestrianRouteNode::EMode_Path, nullptr, path, forward, t);
        // The section is read through the node, so the node must be initialised first.
        m_sectionHeight = HasHeightMode(*node) ? 1 : 0;
    }
    m_route.Reset(node);
    return true;
}

void Pedestrian::SetEventWord(uint16_t events)
{
    // A word that carries the lock bit can itself be stored; after that this method changes
    // nothing, and Initialise clears the word directly.
    if ((m_events & kLockBit) == 0)
        m_events = events;
}

void Pedestrian::SetGait(int32_t gait, int32_t phase)
{
    // Phase 2 is a state's exit. Leaving a gait such as standing returns to walking, while leaving
    // walk, jog or run keeps the current gait.
    const bool walkAgain = phase == 2 && gait != EPedestrianGait_Walk && gait != EPedestrianGait_Jog &&
                           gait != EPedestrianGait_Run;
    if (phase != 0 && phase != 1 && !walkAgain)
        return;
    if (gait == EPedestrianGait_Walk || walkAgain)
    {
        // Health below 1 is enough to turn a walk into a run, even without an alarm.
        const bool hurried = (m_events & EPedestrianEvent_Alarmed) != 0 ||
                             (m_character != nullptr && m_character->GetHealth() < 1.0f);
        // Jogging is not stored here: a request for it becomes a run, and an unlisted gait on
        // entry or update becomes standing.
        m_gait = hurried ? EPedestrianGait_Run : EPedestrianGait_Walk;
    }
    else if (gait == EPedestrianGait_Jog || gait == EPedestrianGait_Run)
        m_gait = EPedestrianGait_Run;
    else
        m_gait = EPedestrianGait_Stand;
}

float Pedestrian::GaitSpeed() const
{
    return m_character != nullptr ? GetCharacterSpeed(*m_character, m_gait) : 0.0f;
}

void Pedestrian::GetPosition(float& x, float& z) const
{
    const Vector4 position = GetTargetPosition();
    x = position.x;
    z = position.z;
}

Vector4 Pedestrian::GetTargetPosition() const
{
    // Without a character the origin is returned, which callers cannot tell from a real place
    // there.
    return m_character != nullptr ? m_character->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

CharacterInterface* Pedestrian::GetTargetCharacter() const
{
    return m_character;
}

Pedestrian* Pedestrian::Create()
{
    return CreateObjectOfType<Pedestrian>(EObjectType_Pedestrian);
}

void Pedestrian::Release(Pedestrian* pedestrian)
{
    DeleteObject(pedestrian);
}

// Ties the pedestrian type id to its pool, so that Create can ask for it by that id.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<Pedestrian>(EObjectPool_Pedestrians);
    RegisterObjectType(&CreateInPool<Pedestrian, EObjectPool_Pedestrians>, EObjectType_Pedestrian);
}};
