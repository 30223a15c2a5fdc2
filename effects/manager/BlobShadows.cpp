/*
 * Gathers one view's ground shadows as quads in two batches and draws them. BeginView has to come
 * before a view's Add calls, since it empties the batches and zeroes the counts that Add checks;
 * Draw does not reset those counts.
 */
#include "effects/manager/BlobShadows.h"

void BlobShadows::Initialise()
{
    m_characters.Create(kCharacterDescriptor, kCharacterCapacity);
    m_vehicles.Create(kVehicleDescriptor, kVehicleCapacity);
    m_characterCount = 0;
    m_vehicleCount = 0;
}

void BlobShadows::BeginView()
{
    m_characterCount = 0;
    m_vehicleCount = 0;
    if (m_characters.Exists())
        m_characters.GetBatch().Empty();
    if (m_vehicles.Exists())
        m_vehicles.GetBatch().Empty();
}

void BlobShadows::Add(const BlobShadowDesc& shadow)
{
    const bool vehicle = shadow.m_kind != 0;
    OverlayQuadBatch& batch = vehicle ? m_vehicles : m_characters;
    uint32_t& count = vehicle ? m_vehicleCount : m_characterCount;
    // Shadows past the limit are dropped in order of arrival, whatever their distance: the
    // eleventh character of a view gets none.
    if (count >= (vehicle ? kVehicleCapacity : kCharacterCapacity))
        return;
    // The corners lie at centre ± a ± b, so a half length of 2 along a unit axis gives a quad 4
    // across.
    const Vector4 a = shadow.m_axisA.Scale3(shadow.m_halfLengthA);
    const Vector4 b = shadow.m_axisB.Scale3(shadow.m_halfLengthB);
    const Vector4 colour{1.0f, 1.0f, 1.0f, shadow.m_alpha};
    const Vector4& c = shadow.m_centre;
    if (batch.Exists())
        batch.GetBatch().AddQuad(MakeDynamicVertex(c.Add3(a).Add3(b), shadow.m_normal, 1.0f, 0.0f, colour),
                                 MakeDynamicVertex(c.Subtract(a).Add3(b), shadow.m_normal, 0.0f, 0.0f, colour),
                                 MakeDynamicVertex(c.Add3(a).Subtract(b), shadow.m_normal, 1.0f, 1.0f, colour),
                                 MakeDynamicVertex(c.Subtract(a).Subtract(b), shadow.m_normal, 0.0f, 1.0f, colour));
    ++count;
}

void BlobShadows::Draw(RenderView& view)
{
    m_characters.Draw(view, 0);
    m_vehicles.Draw(view, 0);
}

void BlobShadows::Release()
{
    m_characters.Release();
    m_vehicles.Release();
}
