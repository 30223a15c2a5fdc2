#pragma once

#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/AimWindow.h"

#include <cstdint>

struct PhysicsBody;
struct TargetRef;
class VehicleBody;

/// What a character's gun locks on to: the best visible target in a cone ahead on foot or within a
/// seat's aim window, or the best new one either side of the current target. Candidates are the
/// proximity list's gathered references. Stateless between calls; main thread.
class AutoAim
{
public:
    static constexpr float kConeCosine = 0.75f;
    static constexpr float kOnFootReach = 30.0f;
    static constexpr float kSeatedReach = 50.0f;

    void SetOwnerList(int32_t list) { m_ownerList = list; }
    int32_t GetOwnerList() const { return m_ownerList; }

    bool SelectInCone(const Vector4& origin, const Vector4& direction, TargetRef& out) const;
    void SelectLeftRight(const Vector4& origin, const TargetRef& current, const Vector4& planePoint,
                         const Vector4& direction, TargetRef& first, TargetRef& second) const;
    bool SelectInWindow(const Vector4& origin, const Vector4& forward, const Vector4& up, const Vector4& referencePoint,
                        const Vector4& direction, const AimWindow& window, TargetRef& out,
                        const VehicleBody* aimerVehicle) const;
    void SelectLeftRightInWindow(const Vector4& origin, const TargetRef& current, const Vector4& forward,
                                 const Vector4& up, const Vector4& referencePoint, const Vector4& direction,
                                 const AimWindow& window, TargetRef& first, TargetRef& second,
                                 const VehicleBody* aimerVehicle) const;

    /// The target lies within the window's edges (and range) about the forward axis. A target at
    /// the origin, or straight along the up axis, has no direction and is not eligible.
    static bool IsInAimWindow(const Vector4& origin, const Vector4& forward, const Vector4& up, TargetRef& target,
                              const AimWindow& window);
    /// A ray from the origin to the target meets nothing, or a body when any body will do, or the
    /// accepted static item, or a body some game object owns.
    static bool HasLineOfSight(const Vector4& origin, const Vector4& target, PhysicsBody* ignored,
                               const void* acceptedStaticItem, bool anyBody);
    /// The cone score of a target at the point: (c - 0.75)^6 / distance, plus 1 for a priority
    /// target; negative when it lies outside the cone.
    static float Score(const Vector4& origin, const Vector4& direction, const Vector4& point, bool priority);

private:
    int32_t m_ownerList = 0;
};
