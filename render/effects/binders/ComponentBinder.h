#pragma once

#include "platform/graphics/DeviceEffect.h"

#include <cstdint>
#include <string_view>

class DeviceTexture;
struct GeometryRecord;
struct Matrix44;
struct RenderMaterial;
struct RenderPacket;
struct Vector4;

/// The block a kind of binder bound last and the effect it bound it to: shared by every binder
/// of that kind, compared by identity, so an unchanged block is not sent again. The effect takes
/// part because binders of one kind serve several effects.
struct BinderBlockCache
{
    const void* m_block = nullptr;
    const DeviceEffect* m_effect = nullptr;

    bool IsSame(const void* block, const DeviceEffect* effect) const { return block == m_block && effect == m_effect; }
    void Remember(const void* block, const DeviceEffect* effect)
    {
        m_block = block;
        m_effect = effect;
    }
    void Invalidate() { *this = {}; }
};

/// Feeds one group of shader parameters of a simple effect from a packet's parameter blocks (and
/// some from its material). The binder looks its handles up once per effect; a name the effect
/// lacks leaves a null handle and that value is never set. Matrices are handed over transposed,
/// as the shaders read them, unless a binder says otherwise.
class ComponentBinder
{
public:
    virtual ~ComponentBinder() = default;

    /// Stores the effect and looks the binder's names up, in its table's order. False when a name
    /// the binder cannot work without is missing.
    virtual bool BindParameters(DeviceEffect* effect) = 0;
    virtual void BindPacket(const RenderPacket& packet) = 0;
    virtual void BindMaterial(const RenderPacket& /*packet*/, const RenderMaterial* /*material*/,
                              const GeometryRecord& /*geometry*/)
    {
    }

protected:
    /// The handle of a parameter of the stored effect; null without one.
    EffectHandle Lookup(std::string_view name) const;

    // Each setter does nothing for a null handle.
    void SetFloat(EffectHandle handle, float value) const;
    void SetBool(EffectHandle handle, bool value) const;
    void SetVector(EffectHandle handle, const Vector4& value) const;
    /// Sets the transpose of the matrix.
    void SetMatrixTransposed(EffectHandle handle, const Matrix44& matrix) const;
    /// Sets the matrix as it is.
    void SetMatrix(EffectHandle handle, const Matrix44& matrix) const;
    void SetTexture(EffectHandle handle, DeviceTexture* texture) const;

    DeviceEffect* m_effect = nullptr;
};
