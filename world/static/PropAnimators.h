#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/static/WorldProps.h"

#include <cstdint>

class VisibilitySet;

/// A reference to a prop animator: (animator, serial); the null handle is {null, 0}.
struct AnimatorHandle
{
    void* m_animator = nullptr;
    uint32_t m_serial = 0;

    bool IsNull() const { return m_animator == nullptr; }
};

/// One motion channel of an animator: a value that runs once, back and forth or in a loop over its
/// cycle and scales the channel's axis.
struct MotionChannel
{
    enum EMode : uint8_t
    {
        EMode_Once = 0,
        EMode_PingPong = 1,
        EMode_Loop = 2,
    };
    enum ECurve : uint8_t
    {
        ECurve_Linear = 1,
        ECurve_Eased = 2,
    };
    /// Ticks per second of the world clock.
    static constexpr float kTicksPerSecond = 120.0f;
    /// Seconds of a cycle per unit of the stored amount.
    static constexpr float kSecondsPerAmount = 327.0f / 32767.0f;
    static constexpr float kShortestCycle = 0.00001f;

    Vector4 m_axis{0.0f, 0.0f, 0.0f, 0.0f};
    /// Seconds; 0 for no channel.
    float m_length = 0.0f;
    float m_phase = 0.0f;
    float m_speed = 1.0f;
    uint8_t m_mode = EMode_Once;
    uint8_t m_curve = ECurve_Linear;

    /// Sets the channel from a record's axis, amount (0: no channel), mode and curve.
    void Bind(const Vector4& axis, uint32_t amount, uint8_t mode, uint8_t curve);
    /// Advances by `ticks` and gives the channel's vector (zero for no channel).
    Vector4 Advance(float ticks);
};

/// One of the 30 animators: drives one prop with a translation channel and a rotation channel.
struct PropAnimator
{
    enum ERunState : uint8_t
    {
        ERunState_Running = 1,
        ERunState_Stopped = 2,
    };

    PropAnimator* m_previous = nullptr;
    PropAnimator* m_next = nullptr;
    Matrix44 m_base = Matrix44::Identity();
    Matrix44 m_motion = Matrix44::Identity();
    MotionChannel m_translation;
    MotionChannel m_rotation;
    uint8_t m_runState = ERunState_Stopped;
    bool m_active = false;
    bool m_ownsProp = false;
    PropHandle m_prop;
    uint32_t m_serial = 0;
};

/// Moves props along simple repeating motions described per model by the level's animation
/// records. Animators near the main stream viewer advance every world step; the others catch up
/// in steps of 20 ticks. The service owns the props it makes and lets its animator go when one of
/// them is released.
class PropAnimators : public PropOwner
{
public:
    static constexpr uint32_t kAnimatorCount = 30;
    /// A far animator waits until its prop has not moved for this many ticks.
    static constexpr uint32_t kFarTicks = 20;
    static constexpr uint32_t kRecordBytes = 32;

    PropAnimators();
    ~PropAnimators() override;
    PropAnimators(const PropAnimators&) = delete;
    PropAnimators& operator=(const PropAnimators&) = delete;

    /// Releases every animator.
    virtual void Enter();
    /// One world step, around the main stream viewer.
    virtual void Update();
    /// One world step around a viewer at ground position (x, z) with the squared radius.
    void Update(float viewerX, float viewerZ, float radiusSquared);

    /// Makes the placement an animated prop driven by an animator (the null handle when it cannot).
    virtual AnimatorHandle ActivateAnimatedInstance(VisibilitySet& set, uint32_t placement, uint32_t flags);
    /// Drives an existing prop (which the animator does not own).
    AnimatorHandle AttachAnimator(const PropHandle& prop);
    virtual void Start(const AnimatorHandle& handle);
    void Stop(const AnimatorHandle& handle);
    void SetSpeed(const AnimatorHandle& handle, float speed);
    PropHandle GetPropHandle(const AnimatorHandle& handle) const;
    /// Phase over cycle length of the channel with the longer cycle; 0 for none or a stale handle.
    float GetDominantChannelValue(const AnimatorHandle& handle) const;
    void ReleaseAnimator(const AnimatorHandle& handle);
    bool IsAnimatorOf(const AnimatorHandle& handle) const;

    /// Active animators (head first).
    uint32_t GetActiveCount() const;

    // PropOwner: a prop released by anybody lets its animator go.
    void OnReleased(Prop* prop, uint32_t serial, uint32_t context) override;

    /// The animation record of a packed model id among the loaded tables, or null.
    static const uint8_t* FindAnimation(uint32_t modelId);

private:
    PropAnimator* Resolve(const AnimatorHandle& handle) const;
    PropAnimator* TakeAnimator();
    AnimatorHandle Bind(PropAnimator& animator, const uint8_t* record, const PropHandle& prop, bool owns);
    void Release(PropAnimator& animator, bool releaseProp);
    void ReleaseAll();
    void Advance(PropAnimator& animator, WorldProps& props, float viewerX, float viewerZ, float radiusSquared);
    static void Unlink(PropAnimator& animator);
    static void LinkAfter(PropAnimator& node, PropAnimator& after);

    PropAnimator m_animators[kAnimatorCount];
    PropAnimator m_freeList;
    PropAnimator m_activeList;
};

TAMSOL_SERVICE_TYPE(EWorldService_PropAnimators, PropAnimators);
