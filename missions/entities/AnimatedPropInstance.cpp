/*
 * Lets a mission take over a prop of the static city by name and animate, move, hide or show it.
 * Create finds the name's record, and Activate takes the prop at once if its set is there, else
 * Update does so when the set arrives. A dynamic copy or an animator's prop can stand in for the
 * static one, and CurrentProp picks between them. The set's activated bit marks a static prop that
 * is hidden or replaced. Requests are kept in m_hidden, m_moved and m_moveMatrix, so they can be
 * applied again whenever the set streams back in.
 */
#include "missions/entities/AnimatedPropInstance.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalVisibility.h"

#include <cstring>

namespace
{
WorldProps* Props()
{
    return GetService<WorldProps>(EWorldService_WorldProps);
}

PropAnimators* Animators()
{
    return GetService<PropAnimators>(EWorldService_PropAnimators);
}

// Joins the bytes lowest first, so the record needs no alignment and the machine's byte order does
// not matter: the hex bytes 34 12 00 00 give 0x1234.
uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

/// The level's named record of the key, or null.
const uint8_t* LookUpName(const uint8_t (&key)[AnimatedPropInstance::kKeyBytes])
{
    // The named record table is known by its chunk interface.
    const auto* const table =
        static_cast<const NamedRecordTable*>(GetServiceInSlot<ChunkResource>(EService_NamedRecordTable));
    return table != nullptr ? table->FindByName(key) : nullptr;
}
} // namespace

AnimatedPropInstance::~AnimatedPropInstance()
{
    Deactivate();
}

EntityInstance* AnimatedPropInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                             uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    // A key longer than the name or without its end is cut to 16 bytes; whatever follows the end of
    // a shorter one is no part of the name.
    std::memset(m_key, 0, sizeof m_key);
    block.BindName16("Key", m_key);
    bool ended = false;
    for (uint8_t& byte : m_key)
    {
        // Once a zero is met, every later byte is cleared too: 'a', 'b', 0, 'x' becomes 'a', 'b',
        // 0, 0.
        ended = ended || byte == 0;
        byte = ended ? 0 : byte;
    }
    block.BindFlags("Flags", m_flags);
    m_record = LookUpName(m_key);
    // Without a record the instance is still returned, but Activate refuses it, so it stays
    // inactive; IsFound tells the cases apart.
    if (m_record != nullptr)
    {
        m_setId = ReadU32(m_record + LevelChunkKinds::kWormSetIdAt);
        m_placement = ReadU32(m_record + LevelChunkKinds::kWormPlacementAt);
        Activate();
    }
    return this;
}

bool AnimatedPropInstance::Activate()
{
    if (m_active)
        return true;
    if (m_record == nullptr)
        return false;
    // Set before ShowBlip, which shows nothing for an inactive instance.
    m_active = true;
    if (VisibilitySet* const set = FindSet())
        TakeStreamedIn(*set);
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        m_updating = lists->AddUpdate(this);
    ShowBlip(!m_hidden);
    return true;
}

void AnimatedPropInstance::Deactivate()
{
    if (!m_active)
        return;
    ReleaseAnimator();
    ReleaseDynamic();
    if (VisibilitySet* const set = FindSet(); set != nullptr && m_streamedIn)
        set->SetActivated(m_placement, false);
    if (m_updating)
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->RemoveUpdate(this);
    m_updating = false;
    ShowBlip(false);
    m_active = false;
    m_streamedIn = false;
    // Hide and move requests end here, so a later Activate starts from the prop as the city placed
    // it.
    m_hidden = false;
    m_moved = false;
    m_pendingMove = false;
}

void* AnimatedPropInstance::QueryInterface(int32_t kind)
{
    return kind == EInterfaceKind_PhysicsBody ? GetPhysicsBody() : nullptr;
}

const void* AnimatedPropInstance::GetStaticItem() const
{
    const VisibilitySet* const set = m_streamedIn && !m_hidden && CurrentProp().IsNull() ? FindSet() : nullptr;
    return set != nullptr ? set->GetEntry(m_placement) : nullptr;
}

VisibilitySet* AnimatedPropInstance::FindSet() const
{
    auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    VisibilitySet* const set = portals != nullptr && m_record != nullptr ? portals->FindEntry(m_setId) : nullptr;
    // A placement beyond the set's count is treated like an absent set, so callers may use
    // m_placement as an index without checking it again.
    return set != nullptr && m_placement < set->GetInstanceCount() ? set : nullptr;
}

void AnimatedPropInstance::Update()
{
    VisibilitySet* const set = FindSet();
    // Only a change is acted on: m_streamedIn holds what the last step saw, and FindSet tells what
    // is there now.
    if (set != nullptr && !m_streamedIn)
        TakeStreamedIn(*set);
    else if (set == nullptr && m_streamedIn)
    {
        // Gone with its set: what was asked of it is applied again when the set comes back.
        m_streamedIn = false;
        ReleaseAnimator();
        m_dynamic = PropHandle::Null();
    }
    if (PropAnimators* const animators = Animators(); animators != nullptr && !animators->IsAnimatorOf(m_animator))
        m_animator = AnimatorHandle{};
}

void AnimatedPropInstance::TakeStreamedIn(VisibilitySet& set)
{
    m_streamedIn = true;
    // Read before any kept move is applied, because ApplyMove multiplies by m_matrix.
    set.GetMatrix(m_placement, m_matrix);
    // Hiding wins over a kept move: no copy is made now, and SetHidden(false) makes it later from
    // m_moveMatrix.
    if (m_hidden)
        set.SetActivated(m_placement, true);
    else if (m_moved)
    {
        MakeDynamicCopy(set);
        ApplyMove(m_moveMatrix);
    }
    m_pendingMove = false;
}

void AnimatedPropInstance::SetHidden(bool hidden)
{
    if (!m_active)
        return;
    m_hidden = hidden;
    ShowBlip(!hidden);
    // The animated prop and the moved copy are props of their own, drawn apart from the set's bits:
    // hiding lets them go (the animation stops); showing makes the moved copy again.
    if (hidden)
    {
        ReleaseAnimator();
        ReleaseDynamic();
    }
    VisibilitySet* const set = m_streamedIn ? FindSet() : nullptr;
    if (set == nullptr)
        return;
    if (!hidden && m_moved && m_dynamic.IsNull())
    {
        MakeDynamicCopy(*set);
        ApplyMove(m_moveMatrix);
    }
    set->SetActivated(m_placement, hidden || !CurrentProp().IsNull());
}

void AnimatedPropInstance::StartAnimation(float speed, bool forward)
{
    PropAnimators* const animators = Animators();
    if (!m_active || m_hidden || animators == nullptr)
        return;
    // A living animator is reused. Otherwise a moved prop gets one on its copy, and an unmoved one
    // is taken from the set, but only while its activated bit is clear; if neither applies, the
    // handle stays null and nothing starts.
    if (!animators->IsAnimatorOf(m_animator))
    {
        VisibilitySet* const set = m_streamedIn ? FindSet() : nullptr;
        if (!m_dynamic.IsNull())
            m_animator = animators->AttachAnimator(m_dynamic);
        else if (set != nullptr && !set->IsActivated(m_placement))
            m_animator = animators->ActivateAnimatedInstance(*set, m_placement, 0);
    }
    if (m_animator.IsNull())
        return;
    m_forward = forward;
    // Backward play is a negative speed: 2 with forward false is set as -2. IsAnimating reads
    // m_forward to know which end to expect.
    animators->SetSpeed(m_animator, forward ? speed : -speed);
    animators->Start(m_animator);
}

void AnimatedPropInstance::StopAnimation()
{
    if (PropAnimators* const animators = Animators())
        animators->Stop(m_animator);
}

bool AnimatedPropInstance::IsAnimating() const
{
    const PropAnimators* const animators = Animators();
    if (animators == nullptr || !animators->IsAnimatorOf(m_animator))
        return false;
    // The end is 1 going forward and 0 going backward, so a value of 0.4 counts as animating
    // either way. Only the value is compared; whether the animator is running is not asked.
    return animators->GetDominantChannelValue(m_animator) != (m_forward ? 1.0f : 0.0f);
}

void AnimatedPropInstance::Move(const Matrix44& matrix)
{
    if (!m_active)
        return;
    // Replaces the earlier matrix, since each move is taken from the city's placement: a shift of
    // 3 and then one of 5 along the same axis end 5 away, not 8.
    m_moveMatrix = matrix;
    m_moved = true;
    VisibilitySet* const set = m_streamedIn ? FindSet() : nullptr;
    if (set == nullptr)
    {
        m_pendingMove = true;
        return;
    }
    // The matrix is already kept, so showing the prop again will apply it.
    if (m_hidden)
        return;
    if (m_dynamic.IsNull())
        MakeDynamicCopy(*set);
    ApplyMove(matrix);
}

void AnimatedPropInstance::MakeDynamicCopy(VisibilitySet& set)
{
    WorldProps* const props = Props();
    if (props == nullptr)
        return;
    // An animated prop stands in the static one's place: the copy takes over from it.
    ReleaseAnimator();
    PropSpawnParams params;
    params.Init();
    // Makes this instance the one told of the copy's hits and release, through OnHit and
    // OnReleased.
    params.m_owner = this;
    m_dynamic = props->ActivateInstanceAt(set, m_placement, params);
}

void AnimatedPropInstance::ApplyMove(const Matrix44& matrix)
{
    WorldProps* const props = Props();
    PropState state;
    if (props == nullptr || !props->GetPropState(m_dynamic, state))
        return;
    // Moved since the last step: carried there with the velocity that takes it; else placed.
    const Matrix44 placed = Matrix44::Multiply(matrix, m_matrix);
    if (state.m_ticksSinceMove > 0)
        props->MoveProp(m_dynamic, placed);
    else
        props->SetPropState(m_dynamic, placed, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
}

PropHandle AnimatedPropInstance::CurrentProp() const
{
    const WorldProps* const props = Props();
    if (props == nullptr)
        return PropHandle::Null();
    if (props->IsValid(m_dynamic))
        return m_dynamic;
    const PropAnimators* const animators = Animators();
    if (animators != nullptr && animators->IsAnimatorOf(m_animator))
        if (const PropHandle prop = animators->GetPropHandle(m_animator); props->IsValid(prop))
            return prop;
    return PropHandle::Null();
}

Vector4 AnimatedPropInstance::GetPosition() const
{
    PropState state;
    const WorldProps* const props = Props();
    const PropHandle prop = CurrentProp();
    return !prop.IsNull() && props->GetPropState(prop, state) ? state.m_matrix.m_rows[3] : m_matrix.m_rows[3];
}

PhysicsBody* AnimatedPropInstance::GetPhysicsBody() const
{
    const PropHandle prop = CurrentProp();
    return prop.IsNull() ? nullptr : prop.m_prop->m_body;
}

void AnimatedPropInstance::ReleaseAnimator()
{
    if (PropAnimators* const animators = Animators())
        animators->ReleaseAnimator(m_animator);
    m_animator = AnimatorHandle{};
}

void AnimatedPropInstance::ReleaseDynamic()
{
    if (WorldProps* const props = Props(); props != nullptr && props->IsValid(m_dynamic))
        props->ReleaseProp(m_dynamic, false);
    m_dynamic = PropHandle::Null();
}

void AnimatedPropInstance::ShowBlip(bool shown)
{
    if ((m_flags & kFlagBlip) == 0)
        return;
    BlipManagerService* const blips = GetService<BlipManagerService>(EWorldService_BlipManager);
    if (blips == nullptr)
        return;
    // One entry while shown, however often it is shown; removed only when it was added.
    shown = shown && m_active;
    if (shown)
        blips->AddTarget(kBlipKind, this, &m_aimTarget);
    else if (m_blipShown)
        blips->RemoveTarget(kBlipKind, this);
    m_blipShown = shown;
}

void AnimatedPropInstance::OnReleased(Prop* prop, uint32_t serial, uint32_t /*context*/)
{
    // Pointer and serial must both match, so news of an earlier copy does not clear the handle of
    // the present one.
    if (prop == m_dynamic.m_prop && serial == m_dynamic.m_serial)
        m_dynamic = PropHandle::Null();
}

void AnimatedPropInstance::OnHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t /*context*/)
{
    // Only hits on the dynamic copy are recorded; IsInState1 and IsInState2 compare the stored
    // result.
    if (prop == m_dynamic.m_prop && serial == m_dynamic.m_serial)
        m_lastEvent = int32_t(impact.m_result);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<AnimatedPropInstance, EEntityPool_Large>(); }};
