/*
 * Keeps the lamp quads nearest the camera and turns them into lit ground quads at each Draw. Add
 * stores quads until the list is full, then lets a nearer one replace the farthest; distances use
 * the camera stored by the previous Draw, so the choice lags by one draw. Draw empties the list
 * afterwards, whether or not a batch exists.
 */
#include "effects/manager/LampQuadList.h"

#include "render/core/RenderView.h"

void LampQuadList::Initialise()
{
    m_count = 0;
    m_accepting = false;
    m_farthestIndex = 0;
    m_farthestDistance = kUnknownDistance;
    m_batch.Create(kDescriptor, kCapacity);
}

void LampQuadList::BeginView()
{
    if (m_batch.Exists())
        m_batch.GetBatch().Empty();
}

float LampQuadList::DistanceSquared(const LampQuad& quad) const
{
    const Vector4 d = quad.m_centre.Subtract(m_camera.m_rows[3]);
    return d.Dot3(d);
}

void LampQuadList::Add(const LampQuad& quad)
{
    if (!m_accepting)
        return;
    if (m_count < kCapacity)
    {
        m_quads[m_count++] = quad;
        return;
    }
    const float distance = DistanceSquared(quad);
    // Once a scan has cached the largest kept distance, a quad no nearer is refused without a new
    // scan. A NaN distance is refused here as well.
    if (!(m_farthestDistance > distance))
        return;
    int32_t farthest = kCapacity - 1;
    float largest = DistanceSquared(m_quads[farthest]);
    for (int32_t i = kCapacity - 2; i >= 0; --i)
    {
        const float d = DistanceSquared(m_quads[i]);
        if (d > largest)
        {
            largest = d;
            farthest = i;
        }
    }
    if (largest > distance)
    {
        // The replaced quad may have set the cached distance, so the cache is cleared. With a
        // largest kept value of 400, a quad at 900 is refused and 400 cached; 500 is then refused
        // at once, while 100 scans again and replaces.
        m_quads[farthest] = quad;
        m_farthestIndex = 0;
        m_farthestDistance = kUnknownDistance;
        return;
    }
    m_farthestIndex = farthest;
    m_farthestDistance = largest;
}

void LampQuadList::BuildCorners(const LampQuad& quad, DynamicVertex (&corners)[4]) const
{
    // Four widths to each side of the centre, but only one way along axis B: the centre is the
    // middle of the base edge, not of the quad.
    const Vector4 s = quad.m_axisA.Scale3(4.0f * quad.m_width);
    const Vector4 b = quad.m_axisB.Scale3(quad.m_length);
    const float c = quad.m_brightness * m_brightnessScale;
    const Vector4 lit{c, c, c, 0.5f};
    const Vector4 unlit{0.0f, 0.0f, 0.0f, 0.0f};
    const auto colour = [&](uint8_t side, uint8_t edge) { return side != 0 && edge != 0 ? lit : unlit; };
    corners[0] = MakeDynamicVertex(quad.m_centre.Add3(s).Add3(b), quad.m_normal, 1.0f, 0.0f,
                                   colour(quad.m_sideAPlus, quad.m_farEdge));
    corners[1] = MakeDynamicVertex(quad.m_centre.Subtract(s).Add3(b), quad.m_normal, 0.0f, 0.0f,
                                   colour(quad.m_sideAMinus, quad.m_farEdge));
    corners[2] = MakeDynamicVertex(quad.m_centre.Add3(s), quad.m_normal, 1.0f, 1.0f,
                                   colour(quad.m_sideAPlus, quad.m_baseEdge));
    corners[3] = MakeDynamicVertex(quad.m_centre.Subtract(s), quad.m_normal, 0.0f, 1.0f,
                                   colour(quad.m_sideAMinus, quad.m_baseEdge));
}

void LampQuadList::Draw(RenderView& view)
{
    m_camera = view.GetCameraMatrix();
    m_accepting = true;
    if (m_batch.Exists())
    {
        QuadBatch& batch = m_batch.GetBatch();
        for (int32_t i = m_count - 1; i >= 0; --i)
        {
            DynamicVertex corners[4];
            BuildCorners(m_quads[i], corners);
            batch.AddQuad(corners[0], corners[1], corners[2], corners[3]);
        }
        m_batch.Draw(view, 0);
    }
    m_count = 0;
    m_farthestIndex = 0;
    m_farthestDistance = kUnknownDistance;
}
