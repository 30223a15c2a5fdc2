/*
 * Drives props along one-shot, swinging or looping motions read from per-model animation records.
 * Each animator sits on one of two circular lists: ActivateAnimatedInstance and AttachAnimator
 * take one from the free list and bind it to a prop, and Release puts it back. A bound animator
 * stays stopped until Start. Update walks the active list, and Advance turns elapsed ticks into a
 * translation and a rotation applied to the pose the prop had when bound. Handles carry a serial
 * that Release bumps, so calls taking a handle go through Resolve and ignore stale ones.
 */
#include "world/static/PropAnimators.h"

#include "core/maths/Quaternion.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/MainViewerArea.h"
#include "world/static/VisibilitySet.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// Byte offsets into a record: two axes of three floats, two 16-bit amounts, then one byte of modes
// and one of curves.
constexpr uint32_t kTranslationAxisAt = 0;
constexpr uint32_t kRotationAxisAt = 12;
constexpr uint32_t kTranslationAmountAt = 24;
constexpr uint32_t kRotationAmountAt = 26;
constexpr uint32_t kModesAt = 30;
constexpr uint32_t kCurvesAt = 31;
constexpr float kRotationNearlyZeroSquared = 1e-10f;

Vector4 ReadAxis(const uint8_t* record, uint32_t at)
{
    float xyz[3];
    // Copied bytewise because a record is a plain byte pointer with no promise of float alignment.
    std::memcpy(xyz, record + at, sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2], 0.0f};
}

uint32_t ReadAmount(const uint8_t* record, uint32_t at)
{
    // Low byte first: bytes 0x2C, 0x01 give 300.
    return uint32_t(record[at]) | uint32_t(record[at + 1]) << 8;
}

/// x wrapped into [0, length).
float Wrap(float x, float length)
{
    // fmod keeps the sign of x, so a negative speed needs the added length: Wrap(-0.5, 2) gives
    // 1.5.
    float wrapped = std::fmod(x, length);
    if (wrapped < 0.0f)
        wrapped += length;
    // Adding the length to a tiny negative remainder can round up to the length itself, which
    // would break the half-open range.
    return wrapped < length ? wrapped : 0.0f;
}
} // namespace

void MotionChannel::Bind(const Vector4& axis, uint32_t amount, uint8_t mode, uint8_t curve)
{
    *this = MotionChannel();
    m_mode = mode;
    m_curve = curve;
    // The reset above has already left length 0, phase 0 and speed 1, so an absent channel yields
    // no motion.
    if (amount == 0)
        return;
    m_axis = axis;
    // An amount of 300 gives about 2.99 seconds; ping-pong doubles it to about 5.99, since the
    // amount covers one way and the cycle is there and back.
    m_length = float(amount) * kSecondsPerAmount * (mode == EMode_PingPong ? 2.0f : 1.0f);
}

Vector4 MotionChannel::Advance(float ticks)
{
    // Guards the divisions by m_length below; written negated so that a NaN length is also turned
    // away.
    if (!(m_length >= kShortestCycle))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    m_phase += m_speed * ticks / kTicksPerSecond;
    float u = 0.0f;
    switch (m_mode)
    {
    case EMode_Once:
        // Clamps at both ends: the motion rests at its end, and a negative speed runs it back to
        // the start.
        m_phase = std::fmin(std::fmax(m_phase, 0.0f), m_length);
        u = m_phase / m_length;
        break;
    case EMode_PingPong:
    {
        m_phase = Wrap(m_phase, m_length);
        const float e = m_phase / m_length;
        // A triangle over the cycle: e = 0.25 and e = 0.75 both give u = 0.5, and the far end is
        // reached at e = 0.5.
        u = e < 0.5f ? 2.0f * e : 2.0f - 2.0f * e;
        break;
    }
    case EMode_Loop:
        m_phase = Wrap(m_phase, m_length);
        u = m_phase / m_length;
        break;
    // An unknown mode leaves u at 0, so the channel stays at its rest position.
    default:
        break;
    }
    // Eases in and out while keeping 0, 0.5 and 1 in place: u = 0.25 becomes about 0.146.
    if (m_curve == ECurve_Eased)
        u = 0.5f - 0.5f * std::cos(u * std::numbers::pi_v<float>);
    // The axis length is the full travel: distance for translation, radians for rotation.
    return m_axis.Scale3(u);
}

PropAnimators::PropAnimators()
{
    // The list heads are sentinels linked to themselves, so linking and unlinking need no null
    // checks; an empty list is one whose head points to itself.
    m_freeList.m_previous = m_freeList.m_next = &m_freeList;
    m_activeList.m_previous = m_activeList.m_next = &m_activeList;
    for (PropAnimator& animator : m_animators)
        LinkAfter(animator, *m_freeList.m_previous);
}

PropAnimators::~PropAnimators()
{
    ReleaseAll();
}

void PropAnimators::Unlink(PropAnimator& animator)
{
    animator.m_previous->m_next = animator.m_next;
    animator.m_next->m_previous = animator.m_previous;
    animator.m_previous = animator.m_next = nullptr;
}

void PropAnimators::LinkAfter(PropAnimator& node, PropAnimator& after)
{
    node.m_previous = &after;
    node.m_next = after.m_next;
    after.m_next->m_previous = &node;
    after.m_next = &node;
}

void PropAnimators::Enter()
{
    ReleaseAll();
}

void PropAnimators::ReleaseAll()
{
    // Release unlinks the head animator, so each pass shortens the list.
    while (m_activeList.m_next != &m_activeList)
        Release(*m_activeList.m_next, true);
}

PropAnimator* PropAnimators::Resolve(const AnimatorHandle& handle) const
{
    const auto* const first = reinterpret_cast<const uint8_t*>(&m_animators[0]);
    const auto* const pointer = static_cast<const uint8_t*>(handle.m_animator);
    // The handle's pointer is untyped, so it is checked for range and then for alignment to an
    // element before anything is read through it.
    if (pointer == nullptr || pointer < first || pointer >= first + sizeof(m_animators))
        return nullptr;
    const auto offset = size_t(pointer - first);
    if (offset % sizeof(PropAnimator) != 0)
        return nullptr;
    PropAnimator* const animator = const_cast<PropAnimator*>(&m_animators[offset / sizeof(PropAnimator)]);
    // A reused animator has the same address but a higher serial, which tells old handles from new
    // ones.
    return animator->m_serial == handle.m_serial ? animator : nullptr;
}

bool PropAnimators::IsAnimatorOf(const AnimatorHandle& handle) const
{
    return Resolve(handle) != nullptr;
}

const uint8_t* PropAnimators::FindAnimation(uint32_t modelId)
{
    const auto* const tables = GetService<ChunkManager>(EService_AnodChunkManager);
    if (tables == nullptr)
        return nullptr;
    for (uint32_t h = 0; h < tables->HandlerCount(); ++h)
    {
        const ChunkHandler* const handler = tables->Handler(h);
        if (handler == nullptr || !handler->HasData())
            continue;
        // The first handler with a match wins. Bind copies what it needs from the record, so no
        // animator keeps this pointer.
        if (const uint8_t* record = LevelChunkLookups::FindAnodRecord(handler->Data(), modelId))
            return record;
    }
    return nullptr;
}

PropAnimator* PropAnimators::TakeAnimator()
{
    // With no free animator left, the tail of the active list is given up; Bind links at the head,
    // so the tail is the one bound longest ago.
    if (m_freeList.m_next == &m_freeList)
        Release(*m_activeList.m_previous, true);
    // The animator stays on the free list until Bind moves it, so a caller that gives up
    // afterwards has nothing to undo.
    PropAnimator* const animator = m_freeList.m_next;
    return animator != &m_freeList ? animator : nullptr;
}

AnimatorHandle PropAnimators::ActivateAnimatedInstance(VisibilitySet& set, uint32_t placement, uint32_t flags)
{
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    if (props == nullptr || placement >= set.GetInstanceCount())
        return {};
    PropAnimator* const animator = TakeAnimator();
    if (animator == nullptr)
        return {};
    const PackedPlacement& packed = set.GetBlock().GetPlacement(placement);
    const uint8_t* const record = FindAnimation(packed.GetModelId());
    if (record == nullptr)
        return {};
    PropSpawnParams params;
    params.Init();
    WorldProp::GetMatrix(packed, params.m_matrix);
    params.m_modelId = packed.GetModelId();
    params.m_source = set.GetId();
    params.m_flags = uint8_t(flags);
    params.m_owner = this;
    // The array index comes back as the context in OnReleased, which finds the animator by it.
    params.m_ownerContext = uint32_t(animator - m_animators);
    const PropHandle prop = props->CreateProp(params);
    if (prop.IsNull())
        return {};
    // Marked only once the prop exists, so a failed creation leaves the placement's state alone.
    set.SetActivated(placement, true);
    return Bind(*animator, record, prop, true);
}

AnimatorHandle PropAnimators::AttachAnimator(const PropHandle& prop)
{
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    PropState state;
    if (props == nullptr || !props->GetPropState(prop, state))
        return {};
    const uint8_t* const record = FindAnimation(state.m_modelId);
    if (record == nullptr)
        return {};
    PropAnimator* const animator = TakeAnimator();
    // TakeAnimator may have released another animator's prop, possibly this very one, so the state
    // is read again before binding.
    if (animator == nullptr || !props->GetPropState(prop, state))
        return {};
    return Bind(*animator, record, prop, false);
}

AnimatorHandle PropAnimators::Bind(PropAnimator& animator, const uint8_t* record, const PropHandle& prop, bool owns)
{
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    PropState state;
    if (props != nullptr)
        props->GetPropState(prop, state);
    Unlink(animator);
    LinkAfter(animator, m_activeList);
    animator.m_active = true;
    // The pose at binding time is the fixed reference that Advance applies each motion to.
    animator.m_base = state.m_matrix;
    const uint8_t modes = record[kModesAt];
    const uint8_t curves = record[kCurvesAt];
    // The high four bits belong to translation and the low four to rotation: modes 0x21 means a
    // looping translation and a ping-pong rotation.
    animator.m_translation.Bind(ReadAxis(record, kTranslationAxisAt), ReadAmount(record, kTranslationAmountAt),
                                uint8_t(modes >> 4), uint8_t(curves >> 4));
    animator.m_rotation.Bind(ReadAxis(record, kRotationAxisAt), ReadAmount(record, kRotationAmountAt),
                             uint8_t(modes & 0xF), uint8_t(curves & 0xF));
    animator.m_runState = PropAnimator::ERunState_Stopped;
    animator.m_motion = Matrix44::Identity();
    animator.m_prop = prop;
    animator.m_ownsProp = owns;
    if (props != nullptr)
        props->MoveProp(prop, animator.m_base);
    return {&animator, animator.m_serial};
}

void PropAnimators::Release(PropAnimator& animator, bool releaseProp)
{
    if (!animator.m_active)
        return;
    const PropHandle prop = animator.m_prop;
    // Cleared before ReleaseProp, so that a call back into OnReleased finds no matching prop and
    // does not release the animator a second time.
    animator.m_prop = {};
    if (releaseProp && animator.m_ownsProp && !prop.IsNull())
    {
        if (auto* props = GetService<WorldProps>(EWorldService_WorldProps))
            props->ReleaseProp(prop, false);
    }
    animator.m_ownsProp = false;
    animator.m_active = false;
    // Makes the handles given out for this binding stale.
    ++animator.m_serial;
    Unlink(animator);
    // Goes to the tail while TakeAnimator takes from the head, so the animator free the longest is
    // reused first.
    LinkAfter(animator, *m_freeList.m_previous);
}

void PropAnimators::ReleaseAnimator(const AnimatorHandle& handle)
{
    if (PropAnimator* animator = Resolve(handle))
        Release(*animator, true);
}

void PropAnimators::OnReleased(Prop* prop, uint32_t serial, uint32_t context)
{
    if (context >= kAnimatorCount)
        return;
    // The slot may since have been bound to another prop, so both pointer and serial must match.
    // The prop is already being released, hence false.
    PropAnimator& animator = m_animators[context];
    if (animator.m_active && animator.m_prop.m_prop == prop && animator.m_prop.m_serial == serial)
        Release(animator, false);
}

void PropAnimators::Start(const AnimatorHandle& handle)
{
    // The phase is not reset, so a stopped motion resumes where it was.
    if (PropAnimator* animator = Resolve(handle))
        animator->m_runState = PropAnimator::ERunState_Running;
}

void PropAnimators::Stop(const AnimatorHandle& handle)
{
    if (PropAnimator* animator = Resolve(handle))
        animator->m_runState = PropAnimator::ERunState_Stopped;
}

void PropAnimators::SetSpeed(const AnimatorHandle& handle, float speed)
{
    // Affects both channels until the next Bind, which puts the speed back to 1; a negative speed
    // runs them backwards.
    if (PropAnimator* animator = Resolve(handle))
        animator->m_translation.m_speed = animator->m_rotation.m_speed = speed;
}

PropHandle PropAnimators::GetPropHandle(const AnimatorHandle& handle) const
{
    const PropAnimator* const animator = Resolve(handle);
    return animator != nullptr ? animator->m_prop : PropHandle{};
}

float PropAnimators::GetDominantChannelValue(const AnimatorHandle& handle) const
{
    const PropAnimator* const animator = Resolve(handle);
    if (animator == nullptr)
        return 0.0f;
    // On equal lengths the rotation is chosen. The result is the raw phase, before mode and curve
    // shape it, so a ping-pong channel is at its far end at 0.5.
    const MotionChannel& channel = animator->m_translation.m_length > animator->m_rotation.m_length
                                       ? animator->m_translation
                                       : animator->m_rotation;
    return channel.m_length > 0.0f ? channel.m_phase / channel.m_length : 0.0f;
}

uint32_t PropAnimators::GetActiveCount() const
{
    uint32_t count = 0;
    for (const PropAnimator* a = m_activeList.m_next; a != &m_activeList; a = a->m_next)
        ++count;
    return count;
}

void PropAnimators::Update()
{
    const MainViewerArea area = MainViewerArea::Get();
    Update(area.m_x, area.m_z, area.m_radiusSquared);
}

void PropAnimators::Update(float viewerX, float viewerZ, float radiusSquared)
{
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    if (props == nullptr)
        return;
    for (PropAnimator* animator = m_activeList.m_next; animator != &m_activeList;)
    {
        // Read before the step, so the walk does not depend on this animator's links afterwards.
        PropAnimator* const next = animator->m_next;
        Advance(*animator, *props, viewerX, viewerZ, radiusSquared);
        animator = next;
    }
}

void PropAnimators::Advance(PropAnimator& animator, WorldProps& props, float viewerX, float viewerZ,
                            float radiusSquared)
{
    PropState state;
    if (!props.GetPropState(animator.m_prop, state))
        return;
    const float dx = state.m_matrix.m_rows[3].x - viewerX;
    const float dz = state.m_matrix.m_rows[3].z - viewerZ;
    const float d2 = dx * dx + dz * dz;
    const uint32_t ticks = state.m_ticksSinceMove;
    // Distance ignores height. A far prop skips until 20 ticks have built up, then advances by all
    // of them at once (20 ticks are 1/6 second), so its motion keeps pace in coarser steps.
    if (!(d2 < radiusSquared) && ticks < kFarTicks)
        return;
    if (animator.m_runState == PropAnimator::ERunState_Running)
    {
        const Vector4 t = animator.m_translation.Advance(float(ticks));
        const Vector4 r = animator.m_rotation.Advance(float(ticks));
        // The rotation vector's direction is the axis and its length the angle. Below about 1e-5
        // radians the direction means little, so no rotation is used.
        const float angleSquared = r.Dot3(r);
        if (angleSquared < kRotationNearlyZeroSquared)
            animator.m_motion = Matrix44::Identity();
        else
            animator.m_motion = Matrix44::FromQuaternionAndPosition(
                Quaternion::FromAxisAngle(r, std::sqrt(angleSquared)), {0.0f, 0.0f, 0.0f, 1.0f});
        // Set after the rotation, whose matrix would otherwise overwrite the translation.
        animator.m_motion.m_rows[3] = {t.x, t.y, t.z, 1.0f};
    }
    // Applied left to right: into the body's frame, the motion, back out, then the base pose.
    // Starting from the base each time keeps rounding errors from piling up.
    const Matrix44 inModel = Matrix44::Multiply(state.m_inverseBodyRelative, animator.m_motion);
    const Matrix44 placed =
        Matrix44::Multiply(Matrix44::Multiply(inModel, state.m_bodyRelative), animator.m_base);
    // Also reached when stopped, placing the prop by its last motion.
    props.MoveProp(animator.m_prop, placed);
}

static const StaticRegistration s_propAnimatorsRegistration{
    [] { RegisterService(&CreateOnHeap<PropAnimators>, EWorldService_PropAnimators); }};
