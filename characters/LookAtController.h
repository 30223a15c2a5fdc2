#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"

class ProximityListService;
struct TargetRef;

/// Turns a character's head toward a target reference or a fixed point: a look may be timed, eases
/// in over 0.25 s, may be held within a cone about the head's rest direction, and eases back out
/// over 0.275 s when it ends. The character advances it in its step and asks it for the head's
/// direction and rotation when drawn.
class LookAtController
{
public:
    /// The value of a time that is not running.
    static constexpr float kLookNone = -3.4028235e38f;
    /// A time counts as set from here on.
    static constexpr float kTimeEpsilon = 1.1920929e-7f;
    static constexpr float kBlendInSeconds = 0.25f;
    static constexpr float kBlendOutSeconds = 0.275f;
    static constexpr float kMinimumSquared = 0.00001f;

    LookAtController();
    ~LookAtController();
    LookAtController(const LookAtController&) = delete;
    LookAtController& operator=(const LookAtController&) = delete;

    /// Takes a registered reference from the proximity list when it has none yet (the list comes
    /// up after the characters are made, so the character asks at every spawn).
    void Acquire(ProximityListService* proximity);
    /// Resets and gives the registered reference back.
    void Release(ProximityListService* proximity);
    void Reset();

    void LookAtTarget(const TargetRef* target, const Quaternion& start, const Quaternion& rest, float duration,
                      bool coneMode, float coneLimit);
    void LookAtPoint(const Vector4& point, const Quaternion& start, const Quaternion& rest, float duration,
                     bool coneMode, float coneLimit);
    void EndLook(bool atOnce);
    bool IsLooking(bool countBlendOut) const;
    void Update(float step);

    /// The direction to look in, in the head bone's frame.
    Vector4 GetLookDirection(const Matrix44& head, const Vector4& eyeOffset, const Quaternion& rest,
                             const Quaternion& defaultOrientation);
    /// The head's rotation: it turns about the rest up axis only.
    const Matrix44& GetHeadMatrix(const Matrix44& head, const Vector4& eyeOffset, const Quaternion& rest,
                                  const Quaternion& defaultOrientation);

    TargetRef* GetTarget() const { return m_target; }
    bool HasReference() const { return m_target != nullptr; }
    float GetConeLimit() const { return m_coneLimit; }
    float GetDuration() const { return m_duration; }
    float GetBlendInTime() const { return m_blendInTime; }
    float GetBlendOutTime() const { return m_blendOutTime; }
    float GetLookTime() const { return m_lookTime; }
    const Vector4& GetLookVector() const { return m_lookVector; }

    /// A cone half-angle brought into [-π, π]; pi (no cone) when it is not finite.
    static float ReduceConeLimit(float limit);

private:
    static bool IsSet(float time) { return time >= kTimeEpsilon; }
    /// Stores the look's timers, orientations and cone once its target is set.
    void StartLook(const Quaternion& start, const Quaternion& rest, float duration, bool coneMode, float coneLimit);
    float BlendFraction(float blendLength) const;
    Vector4 LimitToCone(const Vector4& look) const;

    TargetRef* m_target = nullptr;
    bool m_coneMode = false;
    float m_duration = kLookNone;
    float m_blendInTime = kLookNone;
    float m_blendOutTime = kLookNone;
    Vector4 m_lookVector{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix44 m_headMatrix = Matrix44::Identity();
    Quaternion m_startOrientation = Quaternion::Identity();
    Quaternion m_restOrientation = Quaternion::Identity();
    Vector4 m_restForward{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_restUp{0.0f, 1.0f, 0.0f, 0.0f};
    float m_lookTime = kLookNone;
    float m_blendTime = kLookNone;
    float m_coneLimit = 3.14159265f;
    float m_coneCosine = -1.0f;
};
