/*
 * Makes a mission's own prop from a model looked up by key, then animates it, moves it and records
 * what hits it. Create reads the placement and model, and Activate spawns the prop with this
 * instance as its owner, which brings OnHit and OnReleased back here. The prop and its animator
 * are held by handles that Deactivate releases, while the blip is tracked apart from them in
 * m_blipShown.
 */
#include "missions/entities/GadgetInstance.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/PresentationSeams.h"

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

BlipManagerService* Blips()
{
    return GetService<BlipManagerService>(EWorldService_BlipManager);
}

int32_t LookUpId(int32_t key)
{
    return FindInLevelLookupTable(key);
}
} // namespace

uint32_t GadgetInstance::ModelOfId(int32_t id)
{
    // Puts the quotient in the high 16 bits and the remainder in the low ones: id 2053 is 2 * 1024
    // + 5 and gives 0x00020005. A negative id means no model.
    return id < 0 ? kNoModel : uint32_t(id) / 1024u << 16 | uint32_t(id) % 1024u;
}

uint32_t GadgetInstance::ModelOfKey(int32_t key)
{
    return ModelOfId(LookUpId(key));
}

GadgetInstance::~GadgetInstance()
{
    Deactivate();
    if (PropAnimators* const animators = Animators())
        animators->ReleaseAnimator(m_animator);
}

EntityInstance* GadgetInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                       uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    int32_t key = -1;
    block.BindInteger("Gadget Type", key);
    block.BindFlags("Flags", m_flags);
    m_modelId = ModelOfKey(key);
    // Comes last, because Activate uses the placement, flags and model id read above.
    if ((m_flags & kFlagActivateOnCreate) != 0)
        Activate();
    return this;
}

bool GadgetInstance::Activate()
{
    if (m_active)
        return true;
    WorldProps* const props = Props();
    if (props != nullptr && m_modelId != kNoModel)
    {
        PropSpawnParams params;
        params.m_matrix = m_matrix;
        params.m_modelId = m_modelId;
        params.m_owner = this;
        m_prop = props->CreateProp(params);
        // Stays false when no prop was made, so a later Activate tries again.
        m_active = !m_prop.IsNull();
    }
    // The blip shows the place even when no prop could be made.
    ShowBlip(true);
    return m_active;
}

void GadgetInstance::ShowBlip(bool shown)
{
    if ((m_flags & kFlagBlip) == 0)
        return;
    BlipManagerService* const blips = Blips();
    if (blips == nullptr)
        return;
    if (shown)
        blips->AddTarget(kBlipKind, this, &m_aimTarget);
    else if (m_blipShown)
        blips->RemoveTarget(kBlipKind, this);
    m_blipShown = shown;
}

void GadgetInstance::Deactivate()
{
    // A gadget that made no prop is not active, but its blip was added all the same.
    ShowBlip(false);
    if (!m_active)
        return;
    // The animator works on the prop, so it is released before the prop is.
    if (PropAnimators* const animators = Animators())
        animators->ReleaseAnimator(m_animator);
    m_animator = AnimatorHandle{};
    if (WorldProps* const props = Props(); props != nullptr && !m_prop.IsNull())
        props->ReleaseProp(m_prop, false);
    m_prop = PropHandle::Null();
    m_active = false;
}

void GadgetInstance::StartAnimation(float speed, bool forward)
{
    PropAnimators* const animators = Animators();
    // An active gadget can be without a prop, because OnReleased clears the handle but leaves
    // m_active set.
    if (!m_active || m_prop.IsNull() || animators == nullptr)
        return;
    if (!animators->IsAnimatorOf(m_animator))
        m_animator = animators->AttachAnimator(m_prop);
    m_forward = forward;
    // The sign gives the direction: speed 2 played backward is set as -2.
    animators->SetSpeed(m_animator, forward ? speed : -speed);
    animators->Start(m_animator);
}

void GadgetInstance::StopAnimation()
{
    if (PropAnimators* const animators = Animators())
        animators->Stop(m_animator);
}

bool GadgetInstance::IsAnimating() const
{
    const PropAnimators* const animators = Animators();
    if (animators == nullptr || !animators->IsAnimatorOf(m_animator))
        return false;
    // Forward play ends at 1 and backward play at 0; any other value counts as still animating.
    return animators->GetDominantChannelValue(m_animator) != (m_forward ? 1.0f : 0.0f);
}

void GadgetInstance::Move(const Matrix44& matrix)
{
    // The matrix is passed on as it stands, not multiplied by the placement. Without a prop the
    // move is dropped, and m_matrix keeps the placement for the next Activate.
    if (WorldProps* const props = Props(); props != nullptr && !m_prop.IsNull())
        props->MoveProp(m_prop, matrix);
}

Matrix44 GadgetInstance::GetMatrix() const
{
    PropState state;
    const WorldProps* const props = Props();
    return props != nullptr && !m_prop.IsNull() && props->GetPropState(m_prop, state) ? state.m_matrix : m_matrix;
}

void GadgetInstance::OnReleased(Prop* prop, uint32_t serial, uint32_t /*context*/)
{
    // Only the handle is cleared. The gadget stays active, so Activate makes no new prop until
    // Deactivate has been called.
    if (IsOurs(prop, serial))
        m_prop = PropHandle::Null();
}

void GadgetInstance::OnHit(Prop* prop, uint32_t serial, const PropImpact& impact, uint32_t /*context*/)
{
    // A hit reported for another prop, or for an earlier one with a different serial, leaves the
    // last event as it was.
    if (!IsOurs(prop, serial))
        return;
    m_lastEvent = int32_t(impact.m_result);
    ShowBlip(true);
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<GadgetInstance, EEntityPool_Small>(); }};
