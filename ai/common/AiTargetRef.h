#pragma once

#include "core/maths/PositionedObject.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// What a target reference names.
enum EAiTargetKind : int32_t
{
    EAiTargetKind_Entity = 0,
    EAiTargetKind_Object = 1,
    EAiTargetKind_Point = 2,
    EAiTargetKind_None = 3,
};

/// The part both target references share: an entity, a positioned object or a stored point, and
/// the answers for each (a point stands still and has no heading: 4.0).
struct AiTargetBase
{
    static constexpr float kNoHeading = 4.0f;

    PositionedObject* m_entity = nullptr;
    PositionedObject* m_object = nullptr;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_kind = EAiTargetKind_None;

    void SetEntity(PositionedObject* entity);
    void SetObject(PositionedObject* object);
    void SetPoint(const Vector4& point);
    void Clear();

    Vector4 GetPosition() const;
    float GetHeading() const;
    Vector4 GetForward() const;
    float GetSpeed() const;
    Vector4 GetVelocity() const;

private:
    const PositionedObject* Named() const;
};

/// Something to look at, keep away from or drive to; avoid targets use strength and rangeSq.
struct AiTargetRef : AiTargetBase
{
    float m_strength = 0.0f;
    float m_rangeSq = 0.0f;
};

/// Flag bits of a pursuit target.
enum EPursuitTargetFlag : uint8_t
{
    EPursuitTargetFlag_Chase = 1u << 0,
    EPursuitTargetFlag_CloseIn = 1u << 1,
    EPursuitTargetFlag_CloseInEntity = 1u << 2,
    EPursuitTargetFlag_RamAtRest = 1u << 3,
    EPursuitTargetFlag_TacticWhenFast = 1u << 4,
    EPursuitTargetFlag_Tactics = 1u << 5,
    EPursuitTargetFlag_ForceCloseIn = 1u << 6,
};

/// A target with the settings of a pursuit.
struct AiPursuitTargetRef : AiTargetBase
{
    float m_distance = 60.0f;
    uint8_t m_flags = 0;
};
