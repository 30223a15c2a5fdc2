/*
 * Animates six bracket markers and turns those showing into camera-facing triangles. Slots 0 to 3
 * are a ring of lock-on markers that zoom in, hold and fade out; slots 4 and 5 sit on the two
 * current lock targets. Update advances scale, spin and alpha once a tick, WriteVertices turns
 * them into vertices in the buffer's staging area, and Draw commits and draws what was written.
 * Targets are kept as raw pointers, so a target must outlive its use by a marker.
 */
#include "effects/marks/TargetMarkers.h"

#include "core/maths/Matrix44.h"
#include "effects/marks/MarkBuffers.h"
#include "render/core/RenderView.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/services/DynamicVertex.h"
#include "render/services/DynamicVertexBuffer.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
// Added to the progress each tick: 33 steps reach only 0.99, so a full zoom takes 34 ticks.
constexpr float kZoomStep = 0.03f;
// A fade from full progress lasts about 20 ticks, one from 0.5 about 10.
constexpr float kFadeStep = 0.05f;
// Radians a tick, about 377 ticks for a full turn.
constexpr float kSpinStep = 1.0f / 60.0f;
/// A third of a turn, as the brackets are set apart.
constexpr float kPieceAngle = 2.0946667f;
/// A bracket piece's corners before rotation; the first lies further out.
constexpr float kCorners[4][2] = {{-0.32f, 0.13f}, {0.32f, 0.13f}, {0.32f, 0.45f}, {-0.32f, 0.45f}};
// Moves the first corner from (-0.32, 0.13) to (-0.48, 0.195).
constexpr float kFirstCornerScale = 1.5f;
/// The corners of the two triangles of a piece and their texture coordinates.
constexpr int32_t kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};
constexpr float kPieceTexture[6][2] = {{1, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 1}, {0, 0}};
constexpr Vector4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// Linear from 8 at progress 0 to 1 at progress 1, so 0.5 gives 4.5. A fade runs the progress
// backwards, which makes the marker grow again as it vanishes.
float ZoomScale(float progress)
{
    return (1.0f - progress) * TargetMarkers::kStartScale + progress;
}

bool FollowsTarget(const TargetMarkers::Marker& marker)
{
    return marker.m_target != nullptr && marker.m_target->IsSet();
}
} // namespace

TargetMarkers::~TargetMarkers()
{
    Release();
}

void TargetMarkers::Initialise()
{
    // Gives back the buffer of an earlier call before the pointer is overwritten.
    Release();
    m_buffer = MarkBuffers::Take(EBufferTopology_TriangleList, kVertexCount, kTexture);
    std::fill(std::begin(m_markers), std::end(m_markers), Marker{});
    m_lastAdded = 0;
    m_nextLockOn = 0;
    m_colourFactor = 0.0f;
    m_enabled = true;
}

void TargetMarkers::Release()
{
    MarkBuffers::GiveBack(m_buffer);
}

// Dereferences the target unchecked, so callers test for null first. The stored copy is what a
// fading marker is drawn from once its target has gone.
void TargetMarkers::Follow(Marker& marker)
{
    marker.m_position = marker.m_target->GetSmoothedPosition();
    marker.m_size = marker.m_target->GetSmoothedSize();
}

// Takes the next slot of the ring whatever its state, so a fifth call replaces the first marker.
// With a null target the next Update turns the marker to fading and, as 0 - 0.05 is below 0, off
// in the same tick.
void TargetMarkers::AddMarker(TargetRef* target)
{
    Marker& marker = m_markers[m_nextLockOn];
    marker.m_state = EState_ZoomingIn;
    marker.m_progress = 0.0f;
    marker.m_spin = 0.0f;
    marker.m_scale = kStartScale;
    marker.m_alpha = 0.0f;
    marker.m_target = target;
    if (target != nullptr)
        Follow(marker);
    m_lastAdded = m_nextLockOn;
    m_nextLockOn = (m_nextLockOn + 1) % kLockOnMarkers;
    // Applies to all four lock-on markers, so older ones still showing return to their own alpha
    // too.
    m_fadeFactor = 1.0f;
}

void TargetMarkers::SetLockTargets(TargetRef* first, TargetRef* second)
{
    TargetRef* const targets[2] = {first, second};
    for (int32_t i = 0; i < 2; ++i)
    {
        Marker& marker = m_markers[kLockOnMarkers + i];
        marker.m_target = targets[i];
        // Relies on the two lock states being adjacent values: slot 4 gets state 4, slot 5 state
        // 5.
        marker.m_state = targets[i] != nullptr ? EState_FirstLockTarget + i : EState_Off;
    }
}

// Progress is kept, so a marker caught halfway through its zoom fades from that scale and alpha
// without a jump.
void TargetMarkers::FadeOutAll()
{
    for (int32_t i = 0; i < kLockOnMarkers; ++i)
        if (m_markers[i].m_state == EState_ZoomingIn || m_markers[i].m_state == EState_Held)
            m_markers[i].m_state = EState_FadingOut;
}

void TargetMarkers::Update()
{
    for (Marker& marker : m_markers)
    {
        // Must come before the switch: the zooming and held cases call Follow, which needs a
        // target. The fade then starts in this same tick.
        if ((marker.m_state == EState_ZoomingIn || marker.m_state == EState_Held) && !FollowsTarget(marker))
            marker.m_state = EState_FadingOut;
        switch (marker.m_state)
        {
        case EState_ZoomingIn:
            marker.m_progress += kZoomStep;
            if (marker.m_progress >= 1.0f)
            {
                marker.m_progress = 1.0f;
                marker.m_state = EState_Held;
            }
            marker.m_spin += kSpinStep;
            marker.m_scale = ZoomScale(marker.m_progress);
            marker.m_alpha = marker.m_progress;
            Follow(marker);
            break;
        case EState_Held:
            marker.m_spin += kSpinStep;
            marker.m_scale = 1.0f;
            marker.m_alpha = 1.0f;
            Follow(marker);
            break;
        case EState_FadingOut:
            marker.m_progress -= kFadeStep;
            if (marker.m_progress <= 0.0f)
            {
                marker.m_progress = 0.0f;
                marker.m_state = EState_Off;
            }
            marker.m_spin += kSpinStep;
            marker.m_alpha = marker.m_progress;
            marker.m_scale = ZoomScale(marker.m_progress);
            break;
        case EState_FirstLockTarget:
        case EState_SecondLockTarget:
            // The angles are half a turn apart, which puts the coloured piece on the left of the
            // first target and on the right of the second.
            marker.m_spin = marker.m_state == EState_FirstLockTarget ? kFirstLockSpin : kSecondLockSpin;
            marker.m_alpha = 1.0f;
            marker.m_scale = 1.0f;
            // The lock slots come last in the loop, so this overrides the scale the lock-on slot
            // was given earlier in the same tick. AddMarker sets it back to 8 when the slot is
            // reused.
            m_markers[m_nextLockOn].m_scale = kLockScale;
            break;
        default:
            break;
        }
    }
}

// The output needs room for 108 vertices, 18 for each of six markers. Markers that are off or
// skipped leave no gap.
uint32_t TargetMarkers::WriteVertices(const Matrix44& camera, DynamicVertex* out)
{
    const Vector4& right = camera.m_rows[0];
    const Vector4& up = camera.m_rows[1];
    const Vector4& forward = camera.m_rows[2];
    const Vector4& eye = camera.m_rows[3];
    DynamicVertex* cursor = out;
    for (int32_t index = 0; index < kMarkerCount; ++index)
    {
        Marker& marker = m_markers[index];
        if (marker.m_state == EState_Off)
            continue;
        Vector4 position = marker.m_position;
        float size = marker.m_size;
        // Lock-target slots are not followed in Update, so their position has to be read here. A
        // fading marker stays where it was last stored.
        if (marker.m_state != EState_FadingOut && FollowsTarget(marker))
        {
            position = marker.m_target->GetSmoothedPosition();
            size = marker.m_target->GetSmoothedSize();
        }
        const Vector4 toEye = eye.Subtract(position);
        const float distance = toEye.Length4();
        // A target at the camera gives no direction to place the marker along.
        if (!(distance >= kLeastDistance) || !std::isfinite(distance))
            continue;
        const Vector4 n = toEye.Scale(1.0f / distance);
        // Moves the centre towards the camera by the target's size, but no nearer than 4.5. At
        // distance 10 and size 2 it ends 8 away; at distance 5 the offset becomes 0.5, and at
        // distance 3 it is -1.5, behind the target.
        const float offset = distance - size < kNearest ? distance - kNearest : size;
        const Vector4 centre = position.Add(n.Scale(offset));

        const bool lockOn = index < kLockOnMarkers;
        const float alpha = lockOn && m_fadeFactor < 1.0f ? marker.m_alpha * m_fadeFactor : marker.m_alpha;
        const Vector4 first{1.0f, 1.0f - m_colourFactor, 0.0f, alpha};
        for (int32_t piece = 0; piece < 3; ++piece)
        {
            // On a lock target only piece 0 takes the yellow-to-red colour.
            const Vector4 colour = lockOn || piece == 0 ? first : Vector4{kGrey.x, kGrey.y, kGrey.z, alpha};
            const float angle = marker.m_spin + float(piece) * kPieceAngle;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            Vector4 corners[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                const float scale = marker.m_scale * (k == 0 ? kFirstCornerScale : 1.0f);
                const float x = kCorners[k][0] * c - kCorners[k][1] * s;
                const float y = kCorners[k][0] * s + kCorners[k][1] * c;
                corners[k] = centre.Add3(right.Scale3(x * scale)).Add3(up.Scale3(y * scale));
            }
            for (int32_t v = 0; v < 6; ++v)
            {
                const Vector4& corner = corners[kTriangleCorners[v]];
                *cursor++ = {{corner.x, corner.y, corner.z},
                             {forward.x, forward.y, forward.z},
                             kPieceTexture[v][0],
                             kPieceTexture[v][1],
                             colour};
            }
        }
    }
    return uint32_t(cursor - out);
}

void TargetMarkers::Draw(RenderView& view)
{
    if (!m_enabled || m_buffer == nullptr)
        return;
    const uint32_t count = WriteVertices(view.GetCameraMatrix(), m_buffer->GetStagingArea());
    if (count == 0)
        return;
    m_buffer->Commit(0, count);
    // The vertices are already in world space, hence the identity matrix.
    m_buffer->Draw(0, Matrix44::Identity(), view, 0);
}
