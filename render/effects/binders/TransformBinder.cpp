/*
 * Sends a packet's object transform, and the matrices and camera position derived from it and the
 * view, to the effect. The vertex scale goes out for each packet, while the rest is skipped when
 * the same block went to the same effect last. That record is shared by the instances of this
 * binder and is cleared by InvalidateCache.
 */
#include "render/effects/binders/TransformBinder.h"

#include "render/effects/binders/BinderViewSource.h"
#include "render/effects/RenderPacket.h"

namespace
{
BinderBlockCache g_lastTransform;
} // namespace

bool TransformBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_objectToWorld = Lookup("g_ObjectToWorld");
    m_objectToScreen = Lookup("g_ObjectToScreen");
    m_vertexScale = Lookup("g_VertexScaleFactor");
    m_depthBias = Lookup("g_fZBiasAndBiasAmount");
    m_cameraPosition = Lookup("s_CamPos");
    return m_objectToWorld.IsValid() && m_objectToScreen.IsValid();
}

void TransformBinder::BindPacket(const RenderPacket& packet)
{
    // The scale belongs to the packet and not to the block, so it is set before the cache check:
    // two packets can share a block and differ in scale.
    SetVector(m_vertexScale, {packet.m_vertexScale[0], packet.m_vertexScale[1], packet.m_vertexScale[2],
                              packet.m_vertexScale[3]});
    const TransformBlock* const block = packet.Get<EPacketComponent_Transform>();
    if (block == nullptr || g_lastTransform.IsSame(block, m_effect))
        return;
    g_lastTransform.Remember(block, m_effect);

    Matrix44 objectToWorld = block->m_objectToWorld;
    if (block->m_offsetScale != 0.0f)
    {
        // Row 3 holds the translation. An offset of (2, 0, 0) with scale 0.5 moves x by 1, in the
        // local copy only.
        Vector4& translation = objectToWorld.m_rows[3];
        translation.x += block->m_positionOffset.x * block->m_offsetScale;
        translation.y += block->m_positionOffset.y * block->m_offsetScale;
        translation.z += block->m_positionOffset.z * block->m_offsetScale;
    }
    const BinderViewSource& view = BinderViewSource::Get();
    SetMatrixTransposed(m_objectToWorld, objectToWorld);
    // Object-to-world comes first in the product, and the transpose is taken of the finished
    // result. Using the shifted matrix keeps both parameters in agreement.
    SetMatrixTransposed(m_objectToScreen, Matrix44::Multiply(objectToWorld, view.GetWorldToScreen(packet.m_viewIndex)));
    SetVector(m_depthBias, {0.0f, 0.0f, 0.0f, 0.0f});
    SetVector(m_cameraPosition, view.GetCameraToWorld(packet.m_viewIndex).m_rows[3]);
}

void TransformBinder::InvalidateCache()
{
    g_lastTransform.Invalidate();
}
