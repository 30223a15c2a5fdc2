/*
 * Turns burning nitro into view values and flame draws. Step, meant for each world step, drives a
 * state machine whose widening, scale and shake the getters hand out: the view widens, then
 * narrows while shaking, holds, and eases back when nitro ends. Apart from that, TakePoints stores
 * the flames' world positions for two steps, and Draw places a model between them.
 */
#include "control/camera/modes/NitroCameraEffect.h"

#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "world/chunks/LookupTables.h"
#include "world/static/PropModelTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegrees = kPi / 180.0f;
constexpr float kShakeBase = 0.85f;
// The shake's length is (scale − 0.85) × 0.667: 0.1 at scale 1, fading towards 0.033 at the
// narrowest scale of 0.9.
constexpr float kShakeScale = 6.6666665f * 0.1f;

/// The flame model's handle, or DrawRequest::kNoHandle when the level's look-up table has none.
uint32_t FlameModelHandle()
{
    // The look-up table is known by its chunk interface.
    const auto* const table =
        static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
    const int32_t id = table != nullptr ? table->Find(NitroCameraEffect::kFlameModelKey) : -1;
    return id < 0 ? DrawRequest::kNoHandle : PropModelTable::ExpandModelId(uint32_t(id));
}
} // namespace

void NitroCameraEffect::TakePoints(const Matrix44& vehicle, const Vector4* points, int32_t count)
{
    const int32_t taken = std::clamp(count, 0, kMaxFlamePoints);
    for (int32_t i = 0; i < taken; ++i)
    {
        FlamePoint& point = m_points[i];
        Vector4 local = points[i];
        local.w = 1.0f;
        point.m_matrix = vehicle;
        point.m_matrix.m_rows[3] = vehicle.TransformPoint(local);
        // m_pointCount still holds the last step's count here, which is why it is set after the
        // loop. Going from two points to four, the two new ones start with equal positions and
        // don't streak in from stale ones.
        point.m_previous = i < m_pointCount ? point.m_current : point.m_matrix.m_rows[3];
        point.m_current = point.m_matrix.m_rows[3];
    }
    m_pointCount = taken;
}

void NitroCameraEffect::Draw(RenderView& view, float fraction) const
{
    if (m_pointCount == 0)
        return;
    const uint32_t handle = FlameModelHandle();
    if (handle == DrawRequest::kNoHandle)
        return;
    for (int32_t i = 0; i < m_pointCount; ++i)
    {
        const FlamePoint& point = m_points[i];
        DrawRequest request{};
        request.m_world = point.m_matrix;
        request.m_world.m_rows[3] = point.m_previous.Add3(point.m_current.Subtract(point.m_previous).Scale3(fraction));
        request.m_world.m_rows[3].w = 1.0f;
        request.m_handle = handle;
        request.m_occluderMask = 0xFFFFFFFFu;
        request.m_instanceDepth = kFlameSortDepth;
        request.m_flags = kFlameDrawFlags;
        view.DrawModel(request);
    }
}

void NitroCameraEffect::Step(bool nitro, float speed, bool speedEffectsOn)
{
    m_speedEffectsOn = speedEffectsOn;
    if (!nitro || !speedEffectsOn)
    {
        Release();
        return;
    }
    Burn(speed);
}

void NitroCameraEffect::Release()
{
    m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (m_state == EState_Rest)
        return;
    m_state = EState_Releasing;
    m_widening = std::max(0.0f, m_widening - kReleaseWidenStep);
    m_scale = std::min(1.0f, m_scale + kNarrowStep);
    // The max and min above land exactly on 0 and 1, so testing for equality works; from the full
    // effect both take about 48 steps.
    if (m_widening == 0.0f && m_scale == 1.0f)
        m_state = EState_Rest;
}

void NitroCameraEffect::Burn(float speed)
{
    // A burn that interrupts a release goes on from the present widening and scale, so the view
    // doesn't jump.
    if (m_state == EState_Rest || m_state == EState_Releasing)
    {
        m_state = EState_Widening;
        m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    switch (m_state)
    {
    case EState_Widening:
        // At or below the least speed the widening waits at its present value; the later states no
        // longer look at the speed.
        if (speed > kLeastSpeed)
        {
            m_widening += kWidenStep;
            if (m_widening >= kWidest)
            {
                m_widening = kWidest;
                for (float& angle : m_angles)
                    angle = float(m_random.Next() % 360u);
                m_state = EState_Shaking;
            }
        }
        break;
    case EState_Shaking:
    {
        m_angles[0] += 3.0f;
        m_angles[1] -= 3.0f;
        m_angles[2] += 2.0f;
        Vector4 shake{std::sin(m_angles[0] * kDegrees), std::sin(m_angles[1] * kDegrees),
                      std::sin(m_angles[2] * kDegrees), 0.0f};
        // The sines give just the direction; dividing by their length leaves the size to the
        // scale. The test avoids dividing by zero.
        const float length = shake.Length3();
        m_shake = length > 0.0f ? shake.Scale3((m_scale - kShakeBase) * kShakeScale / length)
                                : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        m_scale -= kNarrowStep;
        if (m_scale <= kNarrowest)
        {
            m_scale = kNarrowest;
            m_state = EState_Holding;
        }
        break;
    }
    default:
        m_shake = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        break;
    }
}
