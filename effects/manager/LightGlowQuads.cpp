/*
 * Builds glow quads parallel to the camera's plane in one batch, sized and faded by distance and
 * field of view. BeginView or BeginCamera must run before a view's adds: it stores the camera, the
 * sine and the cone limit that AddGlow reads, and empties the batch. Add, AddPlain and AddOriented
 * all end in AddGlow, which may drop a glow silently; Draw then draws the batch.
 */
#include "effects/manager/LightGlowQuads.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kRootTwo = 1.4142134f;
constexpr float kFadeRange = 150.0f;
} // namespace

void LightGlowQuads::Initialise()
{
    m_substance = 0;
    m_count = 0;
    m_batch.Create(kDescriptor, kCapacity);
}

void LightGlowQuads::BeginCamera(const Matrix44& camera, float fieldOfView)
{
    m_camera = camera;
    m_fieldOfView = fieldOfView;
    m_sinFieldOfView = std::sin(fieldOfView);
    // Cosine of the widest accepted angle off the view axis, loosened by 0.9 so that glows just
    // outside the edge still count: a field of view of 60 degrees gives 0.78, about 39 degrees
    // instead of 30.
    m_coneLimit = 0.9f * std::cos(fieldOfView * 0.5f);
    m_count = 0;
    if (m_batch.Exists())
        m_batch.GetBatch().Empty();
}

void LightGlowQuads::BeginView(RenderView& view)
{
    BeginCamera(view.GetCameraMatrix(), view.GetFieldOfView());
}

void LightGlowQuads::AddGlow(const Request& request)
{
    if (m_count >= kCapacity)
        return;
    Vector4 e = request.m_position.Subtract(m_camera.m_rows[3]);
    e.w = 0.0f;
    const float distance = e.Length3();
    // A glow at the camera itself has no direction to be seen along.
    if (!(distance > 0.0f))
        return;
    e = e.Divide3(distance);
    if (e.Dot3(m_camera.m_rows[2]) < m_coneLimit)
        return;
    float strength = 0.0f;
    float scale = 0.0f;
    if (request.m_directional)
    {
        // e runs from the camera to the glow, so a direction pointing back at the camera gives 0
        // and the glow is dropped below.
        const float facing = std::max(0.0f, request.m_direction.Dot3(e));
        // At distance 65 and a sine of 1, q is about 70.7 and t 0.53; t * t falls under the 0.4
        // floor, so scale is 1.25 times facing.
        const float q = std::fabs((distance - 15.0f) * m_sinFieldOfView * kRootTwo);
        const float t = std::max(0.0f, 1.0f - q / kFadeRange);
        strength = facing * 2.0f * std::clamp(q / 30.0f, 0.5f, 1.0f);
        scale = facing * std::max(0.4f, t * t) * 1.25f * 2.5f;
    }
    else
    {
        const float q = distance * m_sinFieldOfView * kRootTwo;
        const float t = std::max(0.0f, 1.0f - q / kFadeRange);
        strength = std::clamp(q / 75.0f, 0.5f, 1.0f);
        // Scale falls from 7 near the camera to a floor of 3, reached at a q of about 52.
        scale = 7.0f * std::max(0.42857143f, t * t);
    }
    if (!(scale > 0.0f) || !(strength > 0.0f))
        return;
    const float alpha = request.m_colour.w * std::min(strength, 1.0f);
    if (!(alpha > 0.1f))
        return;
    const float h = request.m_size * scale * 0.5f;
    const Vector4 centre = request.m_position.Add3(e.Scale3(request.m_push));
    const Vector4 x = m_camera.m_rows[0].Scale3(h);
    const Vector4 y = m_camera.m_rows[1].Scale3(h);
    const Vector4 colour{request.m_colour.x, request.m_colour.y, request.m_colour.z, alpha};
    // The two kinds use different halves of the texture range: directional glows take v from 0 to
    // 0.5, plain ones from 0.5 to 1.
    const float v0 = request.m_directional ? 0.0f : 0.5f;
    const float v1 = request.m_directional ? 0.5f : 1.0f;
    if (m_batch.Exists())
        m_batch.GetBatch().AddQuad(MakeDynamicVertex(centre.Subtract(x).Add3(y), e, 0.0f, v0, colour),
                                   MakeDynamicVertex(centre.Add3(x).Add3(y), e, 1.0f, v0, colour),
                                   MakeDynamicVertex(centre.Subtract(x).Subtract(y), e, 0.0f, v1, colour),
                                   MakeDynamicVertex(centre.Add3(x).Subtract(y), e, 1.0f, v1, colour));
    ++m_count;
}

void LightGlowQuads::Add(const Vector4& position, const Vector4& direction, float size, float push,
                         const Vector4& colour)
{
    AddGlow(Request{position, direction, colour, size, push, true});
}

void LightGlowQuads::AddPlain(const Vector4& position, float size, float push, const Vector4& colour)
{
    AddGlow(Request{position, {0.0f, 0.0f, 0.0f, 0.0f}, colour, size, push, false});
}

void LightGlowQuads::AddOriented(const Vector4& position1, const Vector4& position2, const Vector4& colour1,
                                 const Vector4& colour2, float blend, float innerSize, float middleSize,
                                 float outerSize, float outerAlpha, bool secondPresent)
{
    const float a = blend;
    const float k = 1.0f - a;
    // Cubic ease-out: a blend of 0.5 gives 0.875, and h 0.9375. position1 gains as blend rises to
    // 1 while position2 takes the complements, so the two middle alphas, 0.6875 and 0.3125 here,
    // add up to 1.
    const float eased = 1.0f - k * k * k;
    const float h = eased * 0.5f + 0.5f;
    const auto withAlpha = [](Vector4 colour, float alpha) {
        colour.w = alpha;
        return colour;
    };
    AddPlain(position1, eased * innerSize, 0.75f, withAlpha(colour1, colour1.w * h));
    // The middle and outer alphas replace the colour's own w; only the inner glow scales it.
    AddPlain(position1, middleSize, 0.75f, withAlpha(colour1, std::min(1.0f, (a + eased) * 0.5f)));
    AddPlain(position1, outerSize, 1.5f, withAlpha(colour1, a * outerAlpha));
    if (!secondPresent)
        return;
    AddPlain(position2, (1.0f - eased) * innerSize, 0.75f, withAlpha(colour2, colour2.w * (1.0f - h)));
    AddPlain(position2, middleSize, 0.75f, withAlpha(colour2, std::min(1.0f, ((1.0f - eased) + (1.0f - a)) * 0.5f)));
    AddPlain(position2, outerSize, 1.5f, withAlpha(colour2, (1.0f - a) * outerAlpha));
}

void LightGlowQuads::Draw(RenderView& view)
{
    m_batch.Draw(view, uint32_t(m_substance));
}

static const StaticRegistration s_registration{[] {
    // Stops the build if the registered type number and the interface's own constant drift apart.
    static_assert(int(EObjectType_LightGlowList) == LightGlowList::kObjectType);
    RegisterObjectType(&CreateOnHeap<LightGlowQuads, LightGlowList>, EObjectType_LightGlowList);
}};
